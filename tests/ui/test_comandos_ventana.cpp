// Every command a user can reach has a handler: each id of the shipped command
// lists (the menu bar's menus, the three bars, the keys, the button panel and
// the context menus) and the menu bar's own buttons is sent through the main
// window's dispatch, and each id an element puts in its context menu through
// the map window's menu with that element current. Dialogs are cancelled,
// message boxes answered No and pop-up menus closed, so every command runs to
// its end on the headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/command_catalogue.h"
#include "app/command_files.h"
#include "app/command_ids.h"
#include "app/edicion_polilineas.h"
#include "app/menus_popup.h"
#include "app/reproduccion_track.h"
#include "app/visor_pocket.h"
#include "devices/datos_gps_actual.h"
#include "devices/lista_protocolos.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "elements/balizas.h"
#include "elements/polilinea_coords.h"
#include "elements/ruta.h"
#include "geodesy/distancias.h"
#include "geodesy/datum.h"
#include "live/movil_moving_map.h"
#include "platform/dialog.h"
#include "platform/file_set.h"
#include "platform/list_view.h"
#include "raster/indice_mapas.h"
#include "raster/mapa.h"
#include "raster/relieve.h"
#include "platform/popup_menu.h"
#include "platform/property_sheet.h"
#include "platform/toolbar.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/idioma.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/platform/gui_fixture.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/vector/dbf_util.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "tracks/vol_gps.h"
#include "vector/cjto_polilineas.h"
#include "vector/polilinea.h"
#include "ui/ayuda.h"
#include "ui/dialogo_grafica.h"
#include "ui/dialogo_panel_botones.h"
#include "ui/ficheros_elementos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/form_lista.h"
#include "ui/forms_lista.h"
#include "ui/ganchos_ventana.h"
#include "ui/mensajes.h"
#include "ui/pasos_ventana.h"
#include "ui/ventana_principal.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/visor_plugin_rasters.h"

// Named: the test sources are compiled in unity batches.
namespace test_comandos_ventana {

// Shipped ids that are no command of their own: the recent-files item only
// holds its submenu (whose items run as 510 on), and 111 is the place of a
// combo box on a bar.
const std::set<int> kNoSonComandos = {kCommandRecentFiles, kCmdComboBox};

// The catalogue's rows of one place.
std::set<int> Ids_Del_Catalogo(CommandPlace lugar) {
  std::set<int> ids;
  for (int id : CatalogueIds())
    if (CommandPlaceOf(id) == lugar) ids.insert(id);
  return ids;
}

// Ids the elements put in their menus that this program has no operation
// for; their state keeps them out of every menu shown.
const std::set<int> kSinOperacion = Ids_Del_Catalogo(CommandPlace::kWithoutOperation);

// Every command id of a list and its submenus, separators left out.
void Ids_Lista(const TVectorComandas& lista, std::set<int>& ids) {
  for (int i = 0; i < lista.Count(); ++i) {
    const TComanda& c = lista[i];
    if (c.submenu != nullptr) Ids_Lista(*c.submenu, ids);
    if (c.id == TComanda::kSeparador || c.id == TComanda::kSubmenu || kNoSonComandos.count(c.id) > 0) continue;
    ids.insert(c.id);
  }
}

using Fabrica = std::function<TElementoGPS*()>;

int Responde_No(uint32_t, const DString&, const DString&, unsigned) { return platform::kIdNo; }

class ComandosVentana : public uitest::VentanaPrincipalPrueba {
 protected:
  void SetUp() override {
    Instala_Manejador_Mensajes(Responde_No, 0);
    Instala_Pregunta_Guardar_Dialogos();
    ListaProtocolos().FillProtocolList();
    previo_ = platform::SetDialogDriver([this](platform::Dialog& d) {
      dialogos_.push_back(d.Id());
      descripciones_.push_back(d.Describe());
      d.End(platform::kIdCancel);
    });
    Config().Extra_Toolbar.Set(true);
    Config().Cargar_Ultimos_Objetos.Set(false);
    Config().Ver_Mapa_Miniatura.Set(false);
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
    // A pop-up menu a command opens is closed as a user leaving it would.
    display_.SetIdleHook([this] {
      if (!Cierra_Popup()) clock_.Advance(50);
    });
    Settle();
  }
  void TearDown() override {
    display_.SetIdleHook(nullptr);
    Destruye_Ventana();
    platform::SetDialogDriver(std::move(previo_));
  }
  // Keeps the items of each menu the map window builds, separators left out.
  void Anota_Items_Menu(std::vector<int>& items) {
    principal_->Mapa().menu_construido = [&items](const platform::MenuRef& m) {
      items.clear();
      for (size_t i = 0; i < m->Count(); ++i)
        if (!m->Item(i).Separator()) items.push_back(m->Item(i).id);
    };
  }
  // The open pop-up menu's item `id` chosen with the keys, as a user would;
  // a menu without it is closed. Whether it was there.
  bool Elige_Con_Teclas(const std::vector<int>& items, int id) {
    const auto en = std::find(items.begin(), items.end(), id);
    if (en == items.end()) {
      Cierra_Popup();
      return false;
    }
    for (auto k = items.begin(); k <= en; ++k) {
      windows_.InjectKey(platform::kKeyDown, true);
      windows_.InjectKey(platform::kKeyDown, false);
    }
    windows_.InjectKey(platform::kKeyReturn, true);
    windows_.InjectKey(platform::kKeyReturn, false);
    return true;
  }
  TPuntoCoord Posicion(int x, int y) {
    TPuntoCoord p;
    EXPECT_TRUE(visor_->vista.ScreenToWorld(PointI(x, y), p));
    return p;
  }

  // Each kind of element, made anew in the model (an action may delete or
  // close it).
  std::vector<std::pair<const char*, Fabrica>> Fabricas() {
    return {
        {"waypoint", [&]() -> TElementoGPS* {
           TBalizas* set = visor_->Retorna_Balizas_Actual();
           return set->Crea_Baliza(nullptr, Posicion(200, 200));
         }},
        {"waypoint file", [&]() -> TElementoGPS* {
           TBalizas* set = visor_->Retorna_Balizas_Actual();
           set->Crea_Baliza(nullptr, Posicion(200, 200));
           return set;
         }},
        {"waypoint files", [&]() -> TElementoGPS* { return &visor_->Coleccion_Balizas; }},
        {"route", [&]() -> TElementoGPS* {
           auto* ruta = new TRuta(&visor_->Coleccion_Rutas);
           for (int i = 0; i < 3; ++i) {
             auto* b = new TBaliza(ruta);
             b->posicion = Posicion(100 + 80 * i, 200 + 20 * i);
             ruta->Anyade_Baliza(b);
           }
           visor_->Coleccion_Rutas.Anyade_Ruta(ruta);
           return ruta;
         }},
        {"routes", [&]() -> TElementoGPS* { return &visor_->Coleccion_Rutas; }},
        {"track", [&]() -> TElementoGPS* {
           auto* t = new TVolGPS(&visor_->Coleccion_Tracks);
           for (int i = 0; i < 4; ++i) {
             TPuntVol* p = t->Nuevo_Punto();
             p->posicion = Posicion(100 + 60 * i, 300 - 30 * i);
             p->conectado = i == 0 ? 0 : 1;
           }
           visor_->Coleccion_Tracks.Anyade_Track(t);
           return t;
         }},
        {"tracks", [&]() -> TElementoGPS* { return &visor_->Coleccion_Tracks; }},
        {"map", [&]() -> TElementoGPS* { return visor_->Coleccion_Mapas.Mapa(0); }},
        {"maps", [&]() -> TElementoGPS* { return &visor_->Coleccion_Mapas; }},
        {"mobile", [&]() -> TElementoGPS* {
           visor_->Flota.Arranca_MovingMap();
           auto movil = visor_->Flota.Retorna_Movil_Actual();
           movil->nombre = "own";
           return movil.get();
         }},
        {"relief", [&]() -> TElementoGPS* {
           auto* relieve = new TRelieve(nullptr);
           relieve->Pon_Nombre((testenv::ScratchDir() + "sweep.hdr").c_str());
           visor_->Coleccion_Relieves.Anyade_Relieve(relieve);
           return relieve;
         }},
        {"reliefs", [&]() -> TElementoGPS* { return &visor_->Coleccion_Relieves; }},
        {"attachment", [&]() -> TElementoGPS* {
           TBaliza* b = visor_->Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Posicion(200, 200));
           if (b->adjuntos == nullptr) b->adjuntos = new TVecFitxCont(b);
           return b->adjuntos->Anyade((testenv::ScratchDir() + "sweep.txt").c_str());
         }},
    };
  }

  // A track of three points a minute apart along screen row 200, climbing
  // 100, 120, 140 m when given altitudes, added and made the current element.
  TVolGPS* Track_Actual(bool con_altitudes) {
    auto* track = new TVolGPS(&visor_->Coleccion_Tracks);
    for (int i = 0; i < 3; ++i) {
      TPuntVol* p = track->Nuevo_Punto();
      p->posicion = Posicion(100 + 60 * i, 200);
      if (con_altitudes) p->Pon_Altura(100.0f + 20.0f * static_cast<float>(i));
      p->Pon_Segundos(1719792000.0 + 60.0 * i);
      p->conectado = i == 0 ? 0 : 1;
    }
    track->Recalculate();
    visor_->Coleccion_Tracks.Anyade_Track(track);
    visor_->elemento_actual = visor_->elemento_seleccionado = track;
    return track;
  }

  // The fields the element's properties (command `id`, dialog 143) show, by
  // name; OK closes them.
  std::map<std::string, std::string> Campos_Propiedades(int id) {
    std::map<std::string, std::string> campos;
    guitest::DialogScript guion;
    guion.Act(143, [&](platform::Dialog& d) {
      const auto* lista = d.Control<platform::ListView>(1045);
      for (int r = 0; r < lista->ItemCount(); ++r) campos[lista->ItemText(r, 0)] = lista->ItemText(r, 1);
      d.Press(platform::kIdOk);
    });
    EXPECT_TRUE(principal_->Mapa().Comando_Menu(id));
    return campos;
  }

  // The commands change settings, which the tests run after these must not inherit.
  testenv::AjustesGuardados ajustes_;
  uitest::IdiomaCargado idioma_;
  platform::DialogDriver previo_;
  std::vector<int> dialogos_;
  std::vector<std::string> descripciones_;
};

// The lists the program ships: every command file it binds at start-up that
// is there, by the name of the source list it was written from.
std::map<std::string, std::set<int>> Listas_Enviadas() {
  std::map<std::string, std::set<int>> listas;
  for (const GlobalCommandList& g : kGlobalCommandLists) {
    TVectorComandas lista(g.nombre, g.pocket);
    DString error;
    if (!Carga_Comandas(lista, error)) continue;
    Ids_Lista(lista, listas[std::filesystem::path(lista.fichero.Text()).stem().string()]);
  }
  return listas;
}

TEST_F(ComandosVentana, EveryIdOfTheShippedListsAndTheMenuBarHasAHandler) {
  const std::map<std::string, std::set<int>> listas = Listas_Enviadas();
  // Each source list was written into a file the program reads.
  int fuentes = 0;
  for (const auto& f : std::filesystem::directory_iterator(testenv::SourceDir() + "/tools/command_lists")) {
    ++fuentes;
    EXPECT_EQ(listas.count(f.path().stem().string()), 1u) << f.path() << " is not among the program's lists";
  }
  EXPECT_GE(fuentes, 10);
  std::set<int> ids = {TBarrasComandos::kZoomSale, TBarrasComandos::kZoomEntra, TBarrasComandos::kFuente0,
                       TBarrasComandos::kFuente1,  TBarrasComandos::kBarraExtra, TBarrasComandos::kAcercaDe};
  for (const auto& [nombre, de_lista] : listas) ids.insert(de_lista.begin(), de_lista.end());
  // The exits end the window: they go last, each checked on its own.
  const std::vector<int> salidas = {kCmdSalir, TBarrasComandos::kSalir};
  for (int s : salidas) ids.erase(s);
  Abre_Mapa();
  std::vector<int> sin_manejador;
  for (int id : ids) {
    if (kSinOperacion.count(id) > 0) continue;
    try {
      if (!principal_->Comando(id, DString())) sin_manejador.push_back(id);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "command " << id << " threw " << typeid(e).name() << ": " << e.what();
    } catch (...) {
      ADD_FAILURE() << "command " << id << " threw";
    }
    windows_.RunUntilIdle();
    // A command that closed everything leaves the map to the next one.
    if (visor_->Coleccion_Mapas.Num_Mapas() == 0) Abre_Mapa();
  }
  EXPECT_TRUE(sin_manejador.empty()) << "no handler: " << testing::PrintToString(sin_manejador);
  // The sources the commands started stop and what they made (a waypoint at
  // the position, ...) is let go: the exits would ask about both.
  visor_->Flota.Vacia_Flota();
  visor_->Cierra(false);
  for (int s : salidas) {
    if (!windows_.IsWindow(principal_->Ventana())) ASSERT_TRUE(principal_->Crea());
    EXPECT_TRUE(principal_->Comando(s, DString())) << s;
    EXPECT_FALSE(windows_.IsWindow(principal_->Ventana())) << s;
  }
}

// What an element of each kind puts in its context menus: the menu the map's
// hold shows, and the variants the lists and other places ask for.
std::set<int> Ids_Menu_Elemento(TElementoGPS& e) {
  std::set<int> ids;
  for (int flags : {0, 1, 2, 3, 0x100, 0x101}) {
    TVectorComandas lista;
    e.Construye_Menu(lista, flags);
    Ids_Lista(lista, ids);
  }
  return ids;
}

TEST_F(ComandosVentana, EveryIdAnElementPutsInItsMenusHasAHandler) {
  Abre_Mapa();
  const std::vector<std::pair<const char*, Fabrica>> elementos = Fabricas();
  std::vector<std::string> sin_manejador;
  for (const auto& [nombre, fabrica] : elementos) {
    std::set<int> ids = Ids_Menu_Elemento(*fabrica());
    ASSERT_FALSE(ids.empty()) << nombre;
    for (int id : ids) {
      if (kSinOperacion.count(id) > 0) continue;
      visor_->Cierra(false);
      if (visor_->Coleccion_Mapas.Num_Mapas() == 0) Abre_Mapa();
      TElementoGPS* e = fabrica();
      visor_->elemento_actual = visor_->elemento_seleccionado = e;
      visor_->punto_actual = 1;
      try {
        if (!principal_->Mapa().Comando_Menu(id)) sin_manejador.push_back(std::string(nombre) + " " + std::to_string(id));
      } catch (...) {
        ADD_FAILURE() << nombre << ": action " << id << " threw";
      }
      windows_.RunUntilIdle();
    }
  }
  visor_->Flota.Para_MovingMap();
  // The menu of an edited polyline set, without and with a line and a point
  // selected; its commands run through the map window's menu.
  TCjtoPolilineasCoords set;
  for (int tipo : {kPolLinea, kPolPunto}) {
    auto* p = new TPolilineaVectorial(&set);
    p->tipo = static_cast<uint8_t>(tipo);
    set.Anyade_Polilinea(p);
  }
  std::set<int> de_polilineas;
  for (int sel : {-1, 0, 1}) {
    set.polilinea_sel = sel;
    TVectorComandas lista;
    Menu_Polilineas(lista, sel >= 0, set);
    Ids_Lista(lista, de_polilineas);
  }
  for (int id : de_polilineas) {
    if (kSinOperacion.count(id) > 0) continue;
    visor_->elemento_actual = visor_->elemento_seleccionado = nullptr;
    if (!principal_->Mapa().Comando_Menu(id)) sin_manejador.push_back("polyline set " + std::to_string(id));
    windows_.RunUntilIdle();
  }
  visor_->elemento_actual = visor_->elemento_seleccionado = nullptr;
  EXPECT_TRUE(sin_manejador.empty()) << "no handler: " << testing::PrintToString(sin_manejador);
  for (int id : kSinOperacion) EXPECT_FALSE(principal_->Estados().CommandState(id).visible) << id << " is shown";
}

// A shipped list holds the recent-files item.
bool Ofrece_Recientes() {
  std::function<bool(const TVectorComandas&)> tiene = [&tiene](const TVectorComandas& lista) {
    for (int i = 0; i < lista.Count(); ++i)
      if (lista[i].id == kCommandRecentFiles || (lista[i].submenu != nullptr && tiene(*lista[i].submenu))) return true;
    return false;
  };
  for (const GlobalCommandList& g : kGlobalCommandLists) {
    TVectorComandas lista(g.nombre, g.pocket);
    DString error;
    if (Carga_Comandas(lista, error) && tiene(lista)) return true;
  }
  return false;
}

// Every id a module handles is offered where a user finds it: on a shipped
// list (the menu bar's menus, a bar, the keys, the button panel, the context
// menu lists), in the menu of an element of each kind, the map's hold menu,
// the polyline editing menu or a list form's menu.
TEST_F(ComandosVentana, EveryHandledIdIsOfferedWhereAUserFindsIt) {
  Abre_Mapa();
  std::set<int> ofrecidos;
  for (const auto& [nombre, ids] : Listas_Enviadas()) ofrecidos.insert(ids.begin(), ids.end());
  std::vector<std::pair<const char*, Fabrica>> fabricas = Fabricas();
  fabricas.emplace_back("waypoint with a picture", [&]() -> TElementoGPS* {
    TBaliza* b = visor_->Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Posicion(200, 200));
    if (b->adjuntos == nullptr) b->adjuntos = new TVecFitxCont(b);
    b->adjuntos->Anyade((testenv::ScratchDir() + "sweep.jpg").c_str());
    return b;
  });
  fabricas.emplace_back("waypoint with a link", [&]() -> TElementoGPS* {
    TBaliza* b = visor_->Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Posicion(220, 220));
    b->enlace = "https://example.org/";
    return b;
  });
  fabricas.emplace_back("modified map", [&]() -> TElementoGPS* {
    TChartBase* m = visor_->Coleccion_Mapas.Mapa(0);
    m->Marca_Modificado();
    return m;
  });
  for (const auto& [nombre, fabrica] : fabricas) {
    TElementoGPS* e = fabrica();
    const std::set<int> ids = Ids_Menu_Elemento(*e);
    ofrecidos.insert(ids.begin(), ids.end());
    for (int variante : {0, 1}) {
      TVectorComandas lista;
      visor_->TVisor_Tarvolin_Comun::Menu_Contextual(lista, variante, false, e);
      Ids_Lista(lista, ofrecidos);
    }
  }
  visor_->Flota.Para_MovingMap();
  for (int variante : {0, 1}) {
    TVectorComandas lista;
    visor_->TVisor_Tarvolin_Comun::Menu_Contextual(lista, variante, false, nullptr);
    Ids_Lista(lista, ofrecidos);
  }
  // The handheld hold menu, on the map and on the zoom buttons' corner.
  for (const PointI toque : {PointI(100, 100), PointI(visor_->vista.GetRect().right - 64, 4)}) {
    visor_->ultimo_toque = toque;
    TVectorComandas lista;
    visor_->Menu_Contextual(lista);
    Ids_Lista(lista, ofrecidos);
  }
  TCjtoPolilineasCoords set;
  for (int tipo : {kPolLinea, kPolPunto}) {
    auto* p = new TPolilineaVectorial(&set);
    p->tipo = static_cast<uint8_t>(tipo);
    set.Anyade_Polilinea(p);
  }
  for (int sel : {-1, 0, 1}) {
    set.polilinea_sel = sel;
    TVectorComandas lista;
    Menu_Polilineas(lista, sel >= 0, set);
    Ids_Lista(lista, ofrecidos);
  }
  for (std::span<const int> menu : {std::span<const int>(menus_lista::kTracks), std::span<const int>(menus_lista::kBalizas),
                                    std::span<const int>(menus_lista::kEdicionRuta), std::span<const int>(menus_lista::kRutas),
                                    std::span<const int>(menus_lista::kMapas), std::span<const int>(menus_lista::kRelieves),
                                    std::span<const int>(menus_lista::kMoviles)})
    ofrecidos.insert(menu.begin(), menu.end());
  // A recent-files item holds the files' ids.
  if (Ofrece_Recientes())
    for (int id = TMenusPopup::kPrimerReciente; id < TMenusPopup::kPrimerReciente + 10; ++id) ofrecidos.insert(id);
  // A handled id the walk does not find has its catalogue row say where a
  // user finds it, or why nowhere; a row that says so of an id the walk
  // finds is stale.
  std::string sin_lugar, de_mas;
  for (const TVisor_TarvolinPocket::TComando& c : TVisor_TarvolinPocket::Filas_Comandos()) {
    const bool fuera = CommandPlaceOf(c.id) == CommandPlace::kElsewhere;
    if (ofrecidos.count(c.id) == 0 && !fuera) sin_lugar += std::to_string(c.id) + " ";
    if (ofrecidos.count(c.id) > 0 && fuera) de_mas += std::to_string(c.id) + " ";
  }
  EXPECT_TRUE(sin_lugar.empty()) << "offered nowhere: " << sin_lugar;
  EXPECT_TRUE(de_mas.empty()) << "offered, yet the catalogue says elsewhere: " << de_mas;
}

// The menu bar's GPS menu, built as the menu bar builds it.
platform::MenuRef Menu_GPS(const TEstadoComandos& estados) {
  TVectorComandas menu("MenuPPC.qvp", true);
  DString error;
  EXPECT_TRUE(Carga_Comandas(menu, error)) << error.Text();
  for (int i = 0; i < menu.Count(); ++i) {
    DString titulo = menu[i].texto;
    Idioma().ExpandReference(titulo);
    titulo.RemoveAmpersand();
    if (menu[i].submenu != nullptr && std::string(titulo.Text()) == "GPS")
      return MenusPopup().BuildPopupMenu(*menu[i].submenu, estados, false);
  }
  ADD_FAILURE() << "no GPS menu";
  return platform::Menu::Create();
}

// Sending the position to the live-tracking server and following a broadcast
// channel are on the GPS menu, captioned, and checked while they are on; the
// sending goes on and off with its item.
TEST_F(ComandosVentana, LiveTrackingAndBroadcastChannelsAreOnTheGpsMenuWithTheirCheckState) {
  Abre_Mapa();
  Config().GPRS_Sending_Enabled.Set(false);
  platform::MenuRef menu = Menu_GPS(principal_->Estados());
  for (int id : {260, 258}) {
    const platform::MenuItem* item = menu->FindById(id);
    ASSERT_NE(item, nullptr) << id << " is not on the GPS menu";
    EXPECT_FALSE(item->Checked()) << id;
    EXPECT_FALSE(item->Grayed()) << id;
    EXPECT_EQ(item->text.find("!!!!"), std::string::npos) << id;
  }
  EXPECT_EQ(menu->FindById(260)->text, "Send my position (live tracking)");
  EXPECT_EQ(menu->FindById(258)->text, "Follow a broadcast channel...");
  // With the server named in the options (none is built in).
  const DString web = Config().GPRS_Web_Host.Get();
  Config().GPRS_Web_Host.Set("127.0.0.1:1");
  ASSERT_TRUE(principal_->Comando(260, DString()));
  EXPECT_TRUE(Config().GPRS_Sending_Enabled);
  EXPECT_TRUE(Menu_GPS(principal_->Estados())->FindById(260)->Checked());
  ASSERT_TRUE(principal_->Comando(260, DString()));
  EXPECT_FALSE(Config().GPRS_Sending_Enabled);
  EXPECT_FALSE(Menu_GPS(principal_->Estados())->FindById(260)->Checked());
  Config().GPRS_Web_Host.Set(web);
}

// The command table: every id has one row, the window's rows say which of the
// viewer's ids they take instead (and the catalogue's rows say so), and each
// row's id has its caption and image
// in the catalogue; the ids the catalogue lists as having no operation really
// have no row, and those it says are offered elsewhere have one.
TEST_F(ComandosVentana, EachCommandIdHasOneRowAndItsCatalogueEntry) {
  std::map<int, std::vector<std::string>> modulos;
  for (const TVisor_TarvolinPocket::TComando& c : TVisor_TarvolinPocket::Filas_Comandos())
    modulos[c.id].push_back(c.modulo);
  for (const auto& [id, de] : modulos)
    EXPECT_EQ(de.size(), 1u) << "command " << id << " has a row in " << testing::PrintToString(de);
  std::set<int> de_ventana;
  for (const TVentanaPrincipal::TFila& f : TVentanaPrincipal::Filas()) {
    EXPECT_TRUE(de_ventana.insert(f.id).second) << "the window has command " << f.id << " twice";
    if (CommandInCatalogue(f.id))
      EXPECT_TRUE(CommandRunByWindow(f.id)) << "the window runs command " << f.id << " and its row says not";
    EXPECT_EQ(f.sustituye_al_visor, modulos.count(f.id) > 0)
        << "command " << f.id << (f.sustituye_al_visor ? " is not the viewer's" : " is the viewer's too");
  }
  std::set<int> ids;
  for (const auto& [id, de] : modulos) ids.insert(id);
  // The menu bar's own buttons are no catalogue ids.
  for (int id : de_ventana)
    if (id < TBarrasComandos::kSalir) ids.insert(id);
  for (int id : ids) {
    // The recent files have a row for their range, captioned with the files' names.
    EXPECT_EQ(CommandInCatalogue(id), !CommandInRange(id)) << "command " << id << " in the catalogue";
    // The rows name their id as the catalogue does.
    if (modulos.count(id) > 0) EXPECT_NE(CommandName(id), nullptr) << "command " << id << " has no name in the catalogue";
  }
  for (int id : CatalogueIds())
    if (CommandRunByWindow(id)) EXPECT_EQ(de_ventana.count(id), 1u) << "the row of " << id << " says the window runs it";
  for (int id : kSinOperacion) EXPECT_EQ(ids.count(id), 0u) << id << " has an operation";
  for (int id : Ids_Del_Catalogo(CommandPlace::kElsewhere))
    EXPECT_EQ(ids.count(id), 1u) << id << ": the catalogue says where it is offered, and it has no operation";
}

// A route's middle waypoint deleted from the map's menu goes with the road
// stored for the leg that led to it: the route's first leg runs straight to
// what was the third waypoint, drawn and counted so.
TEST_F(ComandosVentana, ARouteWaypointDeletedFromTheMapsMenuLeavesNoStaleLeg) {
  Abre_Mapa();
  auto* ruta = new TRuta(&visor_->Coleccion_Rutas);
  for (int x : {100, 200, 300}) {
    auto* b = new TBaliza(ruta);
    b->posicion = Posicion(x, 200);
    ruta->Anyade_Baliza(b);
  }
  // Each leg follows a road bending 100 pixels south.
  for (int i = 0; i < 2; ++i) {
    auto* camino = new TPolilineaCoords;
    for (int x : {100 + 100 * i, 150 + 100 * i, 200 + 100 * i}) camino->Inserta_Punto(Posicion(x, x % 100 == 50 ? 300 : 200));
    ruta->Asigna_Polilinea_Tramo(camino, i);
  }
  visor_->Coleccion_Rutas.Anyade_Ruta(ruta);
  const double recta = ::Distancia(ruta->Retorna_Baliza(0)->posicion, ruta->Retorna_Baliza(2)->posicion, 1);
  const double ab = ::Distancia(ruta->Retorna_Baliza(0)->posicion, ruta->Retorna_Baliza(1)->posicion, 1);
  ASSERT_GT(ruta->Longitud_Tramo(0), 1.2 * ab) << "the leg follows its road";
  TBaliza* medio = ruta->Retorna_Baliza(1);
  visor_->elemento_actual = visor_->elemento_seleccionado = medio;
  ASSERT_TRUE(principal_->Mapa().Comando_Menu(452));
  windows_.RunUntilIdle();
  ASSERT_EQ(ruta->Num_Balizas(), 2);
  EXPECT_EQ(ruta->Retorna_Baliza(0)->Polilinea_Tramo(), nullptr);
  EXPECT_NEAR(ruta->Longitud_Tramo(0), recta, 1e-6 * recta);
  EXPECT_TRUE(ruta->Esta_Modificado());
  EXPECT_EQ(visor_->Elemento_Actual(), nullptr);
}

// A route whose legs follow roads is navigated to its end as the user starts
// it: a route made from a track by the track's menu (754, six waypoints asked)
// and a route whose legs carry roads, each followed from its first waypoint by
// the route's menu (853, the first row chosen); the own mobile, given a fix
// every 100 m along the way and on past the end, aims at each waypoint in turn
// and stops navigating by itself once past the last one.
TEST_F(ComandosVentana, ARoadOrTrackRouteFollowedFromItsMenuEndsPastItsLastWaypoint) {
  Abre_Mapa();
  platform::SetDialogDriver(nullptr);
  visor_->Flota.Arranca_MovingMap();
  const auto movil = visor_->Flota.Retorna_Movil_Actual();
  ASSERT_TRUE(movil);
  // About 100 m apart, eastward along a wave of 20 km; the last 1 km runs
  // straight on past the way's end.
  std::vector<TPuntoCoord> camino;
  for (int i = 0; i <= 200; ++i) {
    TPuntoCoord p;
    p.lat = 42.0 + 0.02 * std::sin(i / 30.0);
    p.lon = 1.0 + i * 0.0012;
    camino.push_back(p);
  }
  double segundos = 1719792000.0;
  const auto Conduce = [&](TRuta* ruta, const std::vector<TPuntoCoord>& puntos) {
    visor_->elemento_actual = visor_->elemento_seleccionado = ruta;
    {
      guitest::DialogScript guion;
      guion.Act(112, [](platform::Dialog& d) {
        d.Control<platform::ListView>(TForm_Lista::kLista)->Select(0);
        d.Press(platform::kIdOk);
      });
      ASSERT_TRUE(principal_->Mapa().Comando_Menu(853));
    }
    ASSERT_EQ(movil->ruta, ruta);
    std::vector<std::string> destinos;
    std::vector<TPuntoCoord> fixes = puntos;
    const TPuntoCoord fin = puntos.back();
    for (int k = 1; k <= 10; ++k) {
      TPuntoCoord p = fin;
      p.lon += k * 0.0012;
      fixes.push_back(p);
    }
    size_t termina = fixes.size();
    for (size_t k = 0; k < fixes.size(); ++k) {
      TDatosGPSActual f;
      f.position = fixes[k];
      f.altitude = 500.0f;
      f.time.FromSeconds(segundos += 10.0);
      f.fix_valid = 1;
      f.status = kEstadoRecibiendo;
      f.satellites = 7;
      visor_->Nuevo_Punto_Moving_Map(0, f, false);
      if (!movil->Navegando()) {
        termina = k;
        break;
      }
      if (movil->destino != nullptr &&
          (destinos.empty() || destinos.back() != std::string(movil->destino->nombre.Text())))
        destinos.push_back(movil->destino->nombre.Text());
    }
    // Past the last waypoint (the way's end), not before it is within reach.
    EXPECT_GE(termina, puntos.size() - 5) << "ended early";
    EXPECT_LE(termina, puntos.size() + 1) << "never ended: still aiming at " << destinos.back();
    std::vector<std::string> esperados;
    for (int i = 1; i < ruta->Num_Balizas(); ++i) esperados.push_back(ruta->Retorna_Baliza(i)->nombre.Text());
    EXPECT_EQ(destinos, esperados);
    EXPECT_EQ(movil->ruta, nullptr);
  };

  auto* t = new TVolGPS(&visor_->Coleccion_Tracks);
  for (size_t i = 0; i < camino.size(); ++i) {
    TPuntVol* p = t->Nuevo_Punto();
    p->posicion = camino[i];
    p->conectado = i == 0 ? 0 : 1;
  }
  visor_->Coleccion_Tracks.Anyade_Track(t);
  visor_->elemento_actual = visor_->elemento_seleccionado = t;
  const int rutas = visor_->Coleccion_Rutas.Num_Rutas();
  {
    guitest::DialogScript guion;
    guion.Type(125, 1038, "6");
    ASSERT_TRUE(principal_->Mapa().Comando_Menu(754));
  }
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), rutas + 1);
  TRuta* de_track = visor_->Coleccion_Rutas.Ruta(rutas);
  ASSERT_GE(de_track->Num_Balizas(), 6);
  ASSERT_NE(de_track->Retorna_Baliza(0)->Polilinea_Tramo(), nullptr) << "its legs follow the track";
  ASSERT_NO_FATAL_FAILURE(Conduce(de_track, camino));

  // Four legs, each its own road of the way's points, 5 km further north: the
  // mobile, where the last drive left it, is near none of them when it starts.
  for (TPuntoCoord& p : camino) p.lat += 0.05;
  segundos += 600;
  auto* ruta = new TRuta(&visor_->Coleccion_Rutas);
  for (int i = 0; i <= 4; ++i) {
    auto* b = new TBaliza(ruta);
    b->posicion = camino[static_cast<size_t>(i * 50)];
    b->nombre = ("Road " + std::to_string(i)).c_str();
    ruta->Anyade_Baliza(b);
  }
  for (int i = 0; i < 4; ++i) {
    auto* road = new TPolilineaCoords;
    for (int k = i * 50; k <= i * 50 + 50; ++k) road->Inserta_Punto(camino[static_cast<size_t>(k)]);
    ruta->Asigna_Polilinea_Tramo(road, i);
  }
  visor_->Coleccion_Rutas.Anyade_Ruta(ruta);
  ASSERT_NO_FATAL_FAILURE(Conduce(ruta, camino));
}

// A waypoint the mobile navigates to, deleted from the map's menu, is no
// longer its target; a relief shown as a map, removed from its menu, leaves
// the maps' drawing order with it; both as when the list forms delete them.
TEST_F(ComandosVentana, ElementsDeletedFromTheirMenusLeaveNoReferenceBehind) {
  Abre_Mapa();
  TBaliza* baliza = visor_->Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Posicion(200, 200));
  ASSERT_NE(baliza, nullptr);
  visor_->Flota.Arranca_MovingMap();
  auto movil = visor_->Flota.Retorna_Movil_Actual();
  ASSERT_TRUE(movil);
  visor_->elemento_actual = visor_->elemento_seleccionado = baliza;
  ASSERT_TRUE(principal_->Mapa().Comando_Menu(453));
  ASSERT_EQ(movil->destino, baliza);
  visor_->elemento_actual = visor_->elemento_seleccionado = baliza;
  ASSERT_TRUE(principal_->Mapa().Comando_Menu(452));
  windows_.RunUntilIdle();
  EXPECT_EQ(movil->destino, nullptr);
  EXPECT_FALSE(movil->Navegando());

  Config().Dems_as_Maps.Set(true);
  const std::string hdr = testenv::ScratchDir() + "menu_relief.hdr";
  {
    std::FILE* f = std::fopen(hdr.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("BYTEORDER I\nNROWS 2\nNCOLS 2\n", f);
    std::fclose(f);
  }
  auto* relieve = new TMapa(nullptr);
  relieve->Pon_Nombre(hdr.c_str());
  ASSERT_TRUE(visor_->Coleccion_Relieves.Anyade_Relieve(relieve));
  visor_->Coleccion_Mapas.Actualiza_Relieves();
  auto En_Orden = [this](const TChartBase* m) {
    for (int i = 0; i < visor_->Coleccion_Mapas.Num_Orden(); ++i)
      if (visor_->Coleccion_Mapas.Orden(i) == m) return true;
    return false;
  };
  ASSERT_TRUE(En_Orden(relieve)) << "a relief shown as a map is a layer of the drawing order";
  visor_->elemento_actual = visor_->elemento_seleccionado = relieve;
  ASSERT_TRUE(principal_->Mapa().Comando_Menu(650));
  EXPECT_EQ(visor_->Coleccion_Relieves.propios.Count(), 0);
  // Looked for by address only: the relief is gone.
  EXPECT_FALSE(En_Orden(relieve));
  windows_.RunUntilIdle();
}

// Tap on a button of a bar, as a user does.
void Toca_Boton(platform::WindowSystem& ventanas, platform::WinHandle barra, int id) {
  auto* bar = platform::Toolbar::Of(ventanas, barra);
  ASSERT_NE(bar, nullptr);
  const int i = bar->IndexOf(id);
  ASSERT_GE(i, 0) << "no button " << id;
  const platform::Rect r = bar->ItemRect(i);
  const platform::Point p = ventanas.ClientToScreen(barra, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ventanas.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
  ventanas.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
  ventanas.RunUntilIdle();
}

// "Button" on the first bar opens the button panel of the shipped pages; the
// button chosen there (the View page's first, zoom in) runs.
TEST_F(ComandosVentana, TheBarsButtonOpensTheButtonPanelAndRunsTheChosenCommand) {
  Abre_Mapa();
  const double antes = visor_->vista.scale;
  platform::SetDialogDriver(nullptr);
  guitest::DialogScript guion;
  guion.Act(kDialogoPanelBotones, [](platform::Dialog& d) {
    for (uint32_t t : {platform::kKeyRight, platform::kKeyDown, platform::kKeyReturn}) {
      d.Windows().InjectKey(t, true);
      d.Windows().InjectKey(t, false);
      d.Windows().RunUntilIdle();
    }
  });
  Toca_Boton(windows_, principal_->Barras().Barra(0), kCmdPanelBotones);
  guion.Verify();
  EXPECT_NEAR(visor_->vista.scale / antes, 1.25, 1e-9);
}

// View > Crosshair cursor shows the cursor at the view's centre and hides it.
TEST_F(ComandosVentana, TheCrosshairCommandShowsAndHidesTheCursor) {
  Abre_Mapa();
  ASSERT_FALSE(visor_->cursor_cruz.valido);
  ASSERT_TRUE(principal_->Comando(130, DString()));
  EXPECT_TRUE(visor_->cursor_cruz.valido);
  EXPECT_EQ(visor_->cursor_cruz.punto, visor_->vista.GetRect().Centre());
  ASSERT_TRUE(principal_->Comando(130, DString()));
  EXPECT_FALSE(visor_->cursor_cruz.valido);
}

// A track's menu: the graph (dialog 130) and, for the point under the tap,
// its segment's dialog (165); a route's menu: its editing list (112); the
// routes' menu closes them all.
TEST_F(ComandosVentana, TrackAndRouteMenusOpenTheirDialogsAndCloseAllRoutes) {
  Abre_Mapa();
  auto* t = new TVolGPS(&visor_->Coleccion_Tracks);
  for (int i = 0; i < 4; ++i) {
    TPuntVol* p = t->Nuevo_Punto();
    p->posicion = Posicion(100 + 60 * i, 300);
    p->conectado = i == 0 ? 0 : 1;
  }
  visor_->Coleccion_Tracks.Anyade_Track(t);
  visor_->ultimo_toque = PointI(160, 300);  // the second point
  visor_->elemento_actual = visor_->elemento_seleccionado = t;
  platform::SetDialogDriver(nullptr);
  {
    guitest::DialogScript guion;
    guion.Press(kDialogoGrafica, "", platform::kIdOk).Press(165, "", platform::kIdCancel);
    EXPECT_TRUE(principal_->Mapa().Comando_Menu(755));
    EXPECT_TRUE(principal_->Mapa().Comando_Menu(767));
  }
  auto* ruta = new TRuta(&visor_->Coleccion_Rutas);
  for (int i = 0; i < 3; ++i) {
    auto* b = new TBaliza(ruta);
    b->posicion = Posicion(100 + 80 * i, 200);
    ruta->Anyade_Baliza(b);
  }
  visor_->Coleccion_Rutas.Anyade_Ruta(ruta);
  visor_->Coleccion_Rutas.Anyade_Ruta(new TRuta(&visor_->Coleccion_Rutas));
  visor_->elemento_actual = visor_->elemento_seleccionado = ruta;
  {
    guitest::DialogScript guion;
    guion.Act(112, [](platform::Dialog& d) { d.End(platform::kIdOk); });
    EXPECT_TRUE(principal_->Mapa().Comando_Menu(871));
  }
  visor_->elemento_actual = visor_->elemento_seleccionado = &visor_->Coleccion_Rutas;
  EXPECT_TRUE(principal_->Mapa().Comando_Menu(806));
  EXPECT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 0);
  EXPECT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1) << "the tracks stay";
}

// A route's "Properties..." (851) opens its fields, each named and its
// altitudes those of the waypoints that have one: for a route whose points
// mostly have none, no -9999 m and no altitude difference without both ends'
// altitudes; and no "-1 m" for a line width in metres never set.
TEST_F(ComandosVentana, ARoutesPropertiesNameEveryFieldAndCountOnlyTheAltitudesItHas) {
  Abre_Mapa();
  auto* ruta = new TRuta(&visor_->Coleccion_Rutas);
  const float alturas[] = {TBaliza::kSinAltitud, 75.1f, TBaliza::kSinAltitud, 120.0f};
  for (int i = 0; i < 4; ++i) {
    auto* b = new TBaliza(ruta);
    b->posicion = Posicion(100 + 60 * i, 200 + 20 * i);
    b->posicion.altitud = alturas[i];
    ruta->Anyade_Baliza(b);
  }
  visor_->Coleccion_Rutas.Anyade_Ruta(ruta);
  visor_->elemento_actual = visor_->elemento_seleccionado = ruta;
  DString rotulo;
  CommandCaption(851, rotulo);
  EXPECT_EQ(std::string(rotulo.Text()), "Properties...");
  platform::SetDialogDriver(nullptr);
  std::map<std::string, std::string> campos = Campos_Propiedades(851);
  ASSERT_FALSE(campos.empty());
  EXPECT_EQ(campos.count("Error"), 0u);
  EXPECT_EQ(campos["Number of waypoints"], "4");
  EXPECT_EQ(campos["Maximum altitude"], "120 m");
  EXPECT_EQ(campos["Minimum altitude"], "75.1 m");
  EXPECT_EQ(campos["Altitude difference"], "");
  // A width on the ground never given is no value, not "-1 m".
  ASSERT_EQ(campos.count("Line width in metres"), 1u);
  EXPECT_EQ(campos["Line width in metres"], "");
  for (const auto& [nombre, valor] : campos) EXPECT_EQ(valor.find("9999"), std::string::npos) << nombre;
}

// A track's properties (751, the first item of its hold menu) show a line
// width in metres never set as no value, as a route's do, not "-1 m"; one set
// shows in metres.
TEST_F(ComandosVentana, ATracksPropertiesShowAnUnsetWidthInMetresAsNoValue) {
  Abre_Mapa();
  TVolGPS* track = Track_Actual(false);
  platform::SetDialogDriver(nullptr);
  const auto Ancho = [&] {
    std::map<std::string, std::string> campos = Campos_Propiedades(751);
    EXPECT_EQ(campos.count("Line width (metres)"), 1u);
    return campos["Line width (metres)"];
  };
  EXPECT_EQ(Ancho(), "");
  track->ancho_metros = 12.0;
  EXPECT_EQ(Ancho(), "12.00 m");
}

// A track's properties (751) show no altitude figures for a track whose
// points have no altitude ("Has altitudes: No"), as a route's do, where they
// showed "0 m"; a track with altitudes shows them, and the unnamed row of the
// track data stays as it is.
TEST_F(ComandosVentana, ATracksPropertiesShowNoAltitudeFiguresForATrackWithoutAltitudes) {
  Abre_Mapa();
  platform::SetDialogDriver(nullptr);
  const auto Propiedades = [&](bool con_altitudes) {
    Track_Actual(con_altitudes);
    return Campos_Propiedades(751);
  };
  // The altitude rows and what a track climbing 100, 120, 140 m shows in them.
  const std::pair<const char*, const char*> filas[] = {
      {"Maximum altitude", "140 m"}, {"Minimum altitude", "100 m"}, {"Start altitude", "100 m"},
      {"End altitude", "140 m"},     {"Altitude difference", "40 m"}, {"Altitude range", "40 m"},
      {"Total climb", "40 m"},       {"Height gained", "40 m"},       {"Total descent", "0 m"},
      {"Maximum climb", nullptr},    {"Maximum sink", nullptr},       {"Maximum slope", nullptr},
      {"Minimum slope", nullptr}};
  std::map<std::string, std::string> sin = Propiedades(false);
  EXPECT_EQ(sin["Has altitudes"], "No");
  std::map<std::string, std::string> con = Propiedades(true);
  EXPECT_EQ(con["Has altitudes"], "Yes");
  for (const auto& [campo, valor] : filas) {
    SCOPED_TRACE(campo);
    ASSERT_EQ(sin.count(campo), 1u);
    EXPECT_EQ(sin[campo], "");
    if (valor != nullptr) EXPECT_EQ(con[campo], valor);
    else EXPECT_NE(con[campo], "");
  }
  EXPECT_EQ(sin.count("Error"), 1u) << "the track data's unnamed row";
}

// A line of a shapefile in degrees (no projection file, as shapelib's tools
// write it) held while its map is edited (318): the line's own menu opens, where
// the map's editing menu opened as if no line were there (the search asked the
// map's empty projection); "Properties of the line here..." (1638) finds it too.
TEST_F(ComandosVentana, ALineOfAShapefileInDegreesIsFoundByAHoldWhileItsMapIsEdited) {
  for (const char* tool : {"shpcreate", "shpadd", "dbfcreate", "dbfadd"})
    if (!testenv::HaveTool(tool)) MISSING_REFERENCE() << "shapelib's tools";
  Abre_Mapa();
  Instala_Mapas_Vectoriales();
  // Close enough to tell a line within the 10 m a tap is searched in.
  visor_->vista.ZoomAt(0.01, nullptr, true);
  Settle();
  const std::string base = testenv::ScratchDir() + "lineas";
  const TPuntoCoord a = Posicion(150, 250), b = Posicion(350, 250);
  char puntos[128];
  std::snprintf(puntos, sizeof puntos, "%.8f %.8f %.8f %.8f", a.lon, a.lat, b.lon, b.lat);
  for (const std::string& orden : {"shpcreate '" + base + "' arc", "shpadd '" + base + "' " + puntos,
                                   "dbfcreate '" + base + "' -n id 5 0", "dbfadd '" + base + "' 1"})
    ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
  ASSERT_NE(visor_->Abridor().Abre_Fichero((base + ".shp").c_str(), TAbridorFicheros::kModoAbrir), nullptr);
  ASSERT_TRUE(principal_->Comando(kCmdEditaMapaVectorial, DString()));
  ASSERT_NE(visor_->polilineas_editadas, nullptr) << "not editing";
  PointI pa, pb;
  ASSERT_TRUE(visor_->vista.WorldToScreen(a, pa));
  ASSERT_TRUE(visor_->vista.WorldToScreen(b, pb));
  const platform::Point medio{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
  std::set<int> items;
  principal_->Mapa().menu_construido = [&](const platform::MenuRef& m) {
    for (size_t i = 0; i < m->Count(); ++i) items.insert(m->Item(i).id);
  };
  Mantiene_En_Mapa(medio);
  ASSERT_NE(visor_->elemento_seleccionado, nullptr);
  EXPECT_EQ(visor_->elemento_seleccionado->Tipo(), kTipoPolilinea);
  EXPECT_EQ(items.count(kCmdDuplicaPolilinea), 1u) << "not the line's menu";
  EXPECT_EQ(items.count(kCmdNuevaArea), 0u) << "the map's editing menu";
  visor_->elemento_actual = nullptr;
  EXPECT_TRUE(principal_->Mapa().Comando_Menu(kCmdPropiedadesBajoToque));
  ASSERT_NE(visor_->elemento_actual, nullptr);
  EXPECT_EQ(visor_->elemento_actual->Tipo(), kTipoPolilinea);
}

// The answer the edited-shapefile tests give every question: Yes to deleting
// a line, then the chosen answer to the exit's question about the edits.
int g_respuesta = platform::kIdYes;
std::vector<std::string> g_preguntas;
int Responde(uint32_t, const DString& texto, const DString&, unsigned) {
  g_preguntas.push_back(texto.Text());
  return g_respuesta;
}

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A shapefile made by shapelib's tools (no projection file), edited through
// the map's editing mode as a user does: holds on the map and items of their
// menus chosen with the keys, taps, then the exit and its question about the
// edits answered as given. Nothing reaches the files before that question
// (the table lost a deleted line's row at once, and gained a blank one for a
// new line, while the shapes stayed).
class ShapefileEditado : public ComandosVentana {
 protected:
  // The sample map, close enough to tell shapes apart within a tap's reach.
  void Prepara_Vista() {
    for (const char* tool : {"shpcreate", "shpadd", "dbfcreate", "dbfadd", "dbfdump", "ogrinfo", "shpdump"})
      if (!testenv::HaveTool(tool)) MISSING_REFERENCE() << "shapelib's tools or ogrinfo";
    ASSERT_NO_FATAL_FAILURE(Abre_Mapa());
    Instala_Mapas_Vectoriales();
    visor_->vista.ZoomAt(0.01, nullptr, true);
    Settle();
  }
  // The shapefile `base_` of `tipo` ("arc", "point", "polygon") with a NAME
  // column, a shape of the given places for each name (changed by `cambia`),
  // opened as a user opens it and its editing begun.
  void Abre_Y_Edita(const char* tipo, const std::vector<std::pair<std::vector<TPuntoCoord>, const char*>>& formas,
                    const std::function<void()>& cambia = nullptr) {
    for (const char* ext : {".shp", ".shx", ".dbf"}) std::remove((base_ + ext).c_str());
    std::vector<std::string> ordenes = {"shpcreate '" + base_ + "' " + tipo, "dbfcreate '" + base_ + "' -s NAME 30"};
    for (const auto& [puntos, nombre] : formas) {
      std::string orden = "shpadd '" + base_ + "'";
      for (const TPuntoCoord& p : puntos) {
        char texto[64];
        std::snprintf(texto, sizeof texto, " %.8f %.8f", p.lon, p.lat);
        orden += texto;
      }
      ordenes.push_back(orden);
      ordenes.push_back("dbfadd '" + base_ + "' " + nombre);
    }
    for (const std::string& orden : ordenes) ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
    if (cambia) cambia();
    Lee_Antes();
    ASSERT_NE(visor_->Abridor().Abre_Fichero((base_ + ".shp").c_str(), TAbridorFicheros::kModoAbrir), nullptr);
    ASSERT_TRUE(principal_->Comando(kCmdEditaMapaVectorial, DString()));
    ASSERT_NE(visor_->polilineas_editadas, nullptr) << "not editing";
    Instala_Manejador_Mensajes(Responde, 0);
    g_respuesta = platform::kIdYes;
    Anota_Items_Menu(items_);
  }
  void Lee_Antes() {
    for (const char* ext : {".shp", ".shx", ".dbf"}) antes_[ext] = Bytes(base_ + ext);
  }
  // A hold at `p` (the screen's place of a world position), then the item
  // chosen with the keys.
  void Elige(const PointI& p, int id) {
    bool elegido = false;
    Mantiene_En_Mapa({p.x, p.y}, [&] { elegido = Elige_Con_Teclas(items_, id); });
    ASSERT_TRUE(elegido) << "no item " << id << " in the menu of the hold: " << testing::PrintToString(items_);
  }
  PointI Pantalla(const TPuntoCoord& p) {
    PointI en;
    EXPECT_TRUE(visor_->vista.WorldToScreen(p, en));
    return en;
  }
  // A tap on the map at `p`.
  void Toca(const PointI& p) {
    const platform::Point en = windows_.ClientToScreen(principal_->Mapa().Ventana(), {p.x, p.y});
    windows_.InjectStylus(platform::InputKind::kStylusDown, en.x, en.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, en.x, en.y);
    windows_.RunUntilIdle();
  }
  // The edits in memory only until the exit, whose question is answered
  // `respuesta`: the window goes.
  void Sale(int respuesta) {
    for (const char* ext : {".shp", ".shx", ".dbf"})
      EXPECT_TRUE(Bytes(base_ + ext) == antes_[ext]) << ext << " written before a save";
    g_respuesta = respuesta;
    g_preguntas.clear();
    EXPECT_TRUE(principal_->Comando(kCmdSalir, DString()));
    EXPECT_FALSE(windows_.IsWindow(principal_->Ventana()))
        << testing::PrintToString(g_preguntas) << testing::PrintToString(descripciones_);
    principal_->Mapa().menu_construido = nullptr;
    Instala_Manejador_Mensajes(Responde_No, 0);
    EXPECT_FALSE(std::filesystem::exists(base_ + ".dbf.BAK"));
  }
  // Two lines named A and B; a hold on line A, "Delete the line" from its
  // menu and Yes, then a hold on an empty place and "New line" from the
  // map's menu; then the exit.
  void Edita_Y_Sale(int respuesta) {
    ASSERT_NO_FATAL_FAILURE(Prepara_Vista());
    a0_ = Posicion(150, 200);
    a1_ = Posicion(350, 200);
    b0_ = Posicion(150, 320);
    b1_ = Posicion(350, 320);
    ASSERT_NO_FATAL_FAILURE(Abre_Y_Edita("arc", {{{a0_, a1_}, "A"}, {{b0_, b1_}, "B"}}));
    const PointI pa0 = Pantalla(a0_), pa1 = Pantalla(a1_);
    ASSERT_NO_FATAL_FAILURE(Elige({(pa0.x + pa1.x) / 2, (pa0.y + pa1.y) / 2}, kCmdBorraPolilinea));
    ASSERT_NO_FATAL_FAILURE(Elige({(pa0.x + pa1.x) / 2, pa0.y + 60}, kCmdNuevaLinea));
    auto* cjto = dynamic_cast<TCjtoPolilineasCoords*>(visor_->polilineas_editadas);
    ASSERT_NE(cjto, nullptr);
    ASSERT_EQ(cjto->Num_Polilineas(), 2) << "not one line deleted and one added";
    ASSERT_NO_FATAL_FAILURE(Sale(respuesta));
  }
  // The features ogrinfo reads: each one's NAME and geometry.
  std::vector<std::pair<std::string, std::string>> Rasgos(const std::string& shp) {
    std::vector<std::pair<std::string, std::string>> rasgos;
    std::istringstream ogr(dbftest::Salida("ogrinfo -ro -al -q '" + shp + "'"));
    std::string linea;
    while (std::getline(ogr, linea)) {
      const size_t igual = linea.find("NAME (String) = ");
      if (linea.find("OGRFeature(") != std::string::npos) rasgos.emplace_back();
      else if (rasgos.empty()) continue;
      else if (igual != std::string::npos) rasgos.back().first = linea.substr(igual + 16);
      else if (linea.find_first_not_of(' ') != std::string::npos && linea.find('(') != std::string::npos)
        rasgos.back().second = linea.substr(linea.find_first_not_of(' '));
    }
    return rasgos;
  }

  const std::string base_ = testenv::ScratchDir() + "roads";
  std::vector<int> items_;
  TPuntoCoord a0_, a1_, b0_, b1_;
  std::map<std::string, std::string> antes_;
};

// No at the exit's question leaves .shp, .shx and .dbf byte for byte as they were.
TEST_F(ShapefileEditado, EditsNotSavedLeaveTheThreeFilesAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(Edita_Y_Sale(platform::kIdNo));
  for (const char* ext : {".shp", ".shx", ".dbf"})
    EXPECT_TRUE(Bytes(base_ + ext) == antes_[ext]) << ext << " changed though not saved";
}

// Yes writes the three together: GDAL and shapelib read B on B's line, and the
// new line with a blank name after it.
TEST_F(ShapefileEditado, EditsSavedKeepEachNameOnItsShape) {
  ASSERT_NO_FATAL_FAILURE(Edita_Y_Sale(platform::kIdYes));
  const dbftest::Volcado dump = dbftest::Dbfdump(base_ + ".dbf");
  ASSERT_EQ(dump.registros.size(), 2u);
  EXPECT_EQ(dump.registros[0], std::vector<std::string>{"B"});
  const std::string ogr = dbftest::Salida("ogrinfo -ro -al -q '" + base_ + ".shp'");
  const size_t b = ogr.find("NAME (String) = B");
  ASSERT_NE(b, std::string::npos) << ogr;
  const size_t linea = ogr.find("LINESTRING", b);
  ASSERT_NE(linea, std::string::npos) << ogr;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(ogr.c_str() + linea, "LINESTRING (%lf %lf,%lf %lf)", &x0, &y0, &x1, &y1), 4) << ogr;
  EXPECT_NEAR(x0, b0_.lon, 1e-7);
  EXPECT_NEAR(y0, b0_.lat, 1e-7);
  EXPECT_NEAR(x1, b1_.lon, 1e-7);
  EXPECT_NEAR(y1, b1_.lat, 1e-7);
  EXPECT_NE(ogr.find("OGRFeature(roads):1"), std::string::npos) << ogr;
  EXPECT_EQ(ogr.find("OGRFeature(roads):2"), std::string::npos) << ogr;
}

// What a user draws is saved as drawn, and valid for shapelib's own check
// (shpdump -validate): "New point object" from the hold menu on a point
// shapefile stands at the hold (it was saved as a null shape, nothing drawn);
// "New area" and four taps on a polygon shapefile, drawn anticlockwise, is
// saved with its ring clockwise as shapefiles have outer rings (it was saved
// the other way round); "Duplicate the line" alone is an edit the exit asks
// about, and the copy is saved (the exit asked nothing and the copy was lost).
// (One case a test: the exit ends the window's message loop.)
struct Dibujo {
  const char* tipo;
  int orden;
};
void PrintTo(const Dibujo& d, std::ostream* os) { *os << d.tipo; }
class ShapefileDibujado : public ShapefileEditado, public testing::WithParamInterface<Dibujo> {};
INSTANTIATE_TEST_SUITE_P(Casos, ShapefileDibujado,
                         testing::Values(Dibujo{"point", kCmdNuevoPunto}, Dibujo{"polygon", kCmdNuevaArea},
                                         Dibujo{"arc", kCmdDuplicaPolilinea}),
                         [](const testing::TestParamInfo<Dibujo>& i) { return std::string(i.param.tipo); });
TEST_P(ShapefileDibujado, WhatIsDrawnIsSavedWhereItWasDrawnAndValid) {
  const Dibujo& caso = GetParam();
  {
    ASSERT_NO_FATAL_FAILURE(Prepara_Vista());
    // The file's one shape, named A, at the top; the new one drawn below it.
    const TPuntoCoord a0 = Posicion(150, 200), a1 = Posicion(250, 200), a2 = Posicion(250, 170);
    std::vector<TPuntoCoord> a = {a0};
    if (caso.orden == kCmdNuevaArea) a = {a0, a2, a1, a0};
    if (caso.orden == kCmdDuplicaPolilinea) a = {a0, a1};
    ASSERT_NO_FATAL_FAILURE(Abre_Y_Edita(caso.tipo, {{a, "A"}}));
    std::vector<TPuntoCoord> dibujados;
    if (caso.orden == kCmdNuevoPunto) {
      dibujados = {Posicion(300, 350)};
      ASSERT_NO_FATAL_FAILURE(Elige({300, 350}, kCmdNuevoPunto));
    } else if (caso.orden == kCmdNuevaArea) {
      ASSERT_NO_FATAL_FAILURE(Elige({250, 300}, kCmdNuevaArea));
      // Each tap goes where the ring lies nearest: the program keeps these
      // corners anticlockwise.
      for (const PointI& p : {PointI(150, 250), PointI(350, 250), PointI(350, 400), PointI(150, 400)}) {
        Toca(p);
        dibujados.push_back(Posicion(p.x, p.y));
      }
    } else {
      const PointI p0 = Pantalla(a0), p1 = Pantalla(a1);
      ASSERT_NO_FATAL_FAILURE(Elige({(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, kCmdDuplicaPolilinea));
      dibujados = {a0, a1};
    }
    ASSERT_NO_FATAL_FAILURE(Sale(platform::kIdYes));
    EXPECT_EQ(g_preguntas.size(), 1u) << "no question about the edits";
    const std::string dump = dbftest::Salida("shpdump -validate '" + base_ + ".shp'");
    EXPECT_NE(dump.find("0 object has invalid ring orderings"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("wrong direction"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("NullShape"), std::string::npos) << dump;
    const auto rasgos = Rasgos(base_ + ".shp");
    ASSERT_EQ(rasgos.size(), 2u) << dump;
    EXPECT_EQ(rasgos[0].first, "A");
    // The new shape's places, as ogrinfo gives them, in the file's order.
    std::vector<std::pair<double, double>> leidos;
    const std::string& geometria = rasgos[1].second;
    for (size_t k = geometria.find_first_of("0123456789-"); k != std::string::npos;) {
      char* fin = nullptr;
      const double x = std::strtod(geometria.c_str() + k, &fin);
      const double y = std::strtod(fin, &fin);
      leidos.emplace_back(x, y);
      k = geometria.find_first_of("0123456789-", static_cast<size_t>(fin - geometria.c_str()));
    }
    if (caso.orden == kCmdNuevaArea) {
      // Closed, and clockwise (shpdump's check): the drawn corners from the first.
      EXPECT_EQ(geometria.rfind("POLYGON ((", 0), 0u) << geometria;
      ASSERT_EQ(leidos.size(), 5u) << geometria;
      const auto Cerca = [](const std::pair<double, double>& l, const TPuntoCoord& d) {
        return std::fabs(l.first - d.lon) < 1e-7 && std::fabs(l.second - d.lat) < 1e-7;
      };
      EXPECT_TRUE(Cerca(leidos[0], dibujados[0]) && Cerca(leidos[4], dibujados[0])) << geometria;
      for (const TPuntoCoord& d : dibujados)
        EXPECT_TRUE(std::any_of(leidos.begin(), leidos.end(), [&](const auto& l) { return Cerca(l, d); }))
            << d.lon << " " << d.lat << " not in " << geometria;
      return;
    }
    EXPECT_EQ(geometria.rfind(caso.orden == kCmdNuevoPunto ? "POINT (" : "LINESTRING (", 0), 0u) << geometria;
    ASSERT_EQ(leidos.size(), dibujados.size()) << geometria;
    for (size_t k = 0; k < leidos.size(); ++k) {
      EXPECT_NEAR(leidos[k].first, dibujados[k].lon, 1e-7) << k << ": " << geometria;
      EXPECT_NEAR(leidos[k].second, dibujados[k].lat, 1e-7) << k << ": " << geometria;
    }
  }
}

// A point shapefile whose index states another kind of shapes in its header
// (0x62, none at all, or lines), a point deleted and the edit saved: the file
// stays a point file with the other places on their names, valid for
// shpdump. The save took the index's kind: it wrote one-point lines, or
// aborted the whole program inside shapelib for a kind it does not know.
class ShapefileIndiceAjeno : public ShapefileEditado, public testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Tipos, ShapefileIndiceAjeno, testing::Values(0x62, 0x03));
TEST_P(ShapefileIndiceAjeno, APointFileWhoseIndexStatesAnotherKindIsSavedAsPoints) {
  const int tipo = GetParam();
  {
    ASSERT_NO_FATAL_FAILURE(Prepara_Vista());
    const TPuntoCoord a = Posicion(150, 150), b = Posicion(250, 250), c = Posicion(350, 350);
    ASSERT_NO_FATAL_FAILURE(Abre_Y_Edita("point", {{{a}, "A"}, {{b}, "B"}, {{c}, "C"}}, [&] {
      std::fstream shx(base_ + ".shx", std::ios::in | std::ios::out | std::ios::binary);
      shx.seekp(32);
      shx.put(static_cast<char>(tipo));
    }));
    ASSERT_NO_FATAL_FAILURE(Elige(Pantalla(b), kCmdBorraPolilinea));
    ASSERT_NO_FATAL_FAILURE(Sale(platform::kIdYes));
    const std::string dump = dbftest::Salida("shpdump -validate '" + base_ + ".shp'");
    EXPECT_NE(dump.find("Shapefile Type: Point   # of Shapes: 2"), std::string::npos) << dump;
    EXPECT_EQ(Bytes(base_ + ".shx").substr(32, 1), std::string(1, '\1'));
    const auto rasgos = Rasgos(base_ + ".shp");
    ASSERT_EQ(rasgos.size(), 2u) << dump;
    for (size_t k = 0; k < 2; ++k) {
      const TPuntoCoord& p = k == 0 ? a : c;
      EXPECT_EQ(rasgos[k].first, k == 0 ? "A" : "C");
      double x = 0, y = 0;
      ASSERT_EQ(std::sscanf(rasgos[k].second.c_str(), "POINT (%lf %lf)", &x, &y), 2) << rasgos[k].second;
      EXPECT_NEAR(x, p.lon, 1e-7);
      EXPECT_NEAR(y, p.lat, 1e-7);
    }
  }
}

// The save of Edita_Y_Sale interrupted at each of its steps: the files taken
// as a crash there leaves them (the temporaries written and flushed, the
// marker of the set being replaced written, then each of the three renames
// made), each copy opened as a user opens a map, and read by ogrinfo: the
// set is whole, the old one before the marker and the new one after it, and
// nothing of the save is left beside it. The renames came one by one with no
// marker, so a crash after the first left the new shapes with the old table
// (A's name on B's line), and the temporaries stayed for good.
TEST_F(ShapefileEditado, ASaveInterruptedAtAnyStepIsFoundWholeAtTheNextOpening) {
  const std::string raiz = testenv::ScratchDir() + "interrumpido/";
  std::filesystem::remove_all(raiz);
  // The files of the set and whatever the save put beside them.
  const auto Copia = [](const std::string& de, const std::string& a) {
    std::filesystem::create_directories(a);
    for (const auto& e : std::filesystem::directory_iterator(de))
      if (e.is_regular_file() && e.path().filename().string().find("roads") != std::string::npos)
        std::filesystem::copy_file(e.path(), a + e.path().filename().string());
  };
  std::vector<std::string> pasos;
  platform::SetFileSetStepHook([&](int paso) {
    pasos.push_back(raiz + "paso" + std::to_string(paso) + "/");
    Copia(testenv::ScratchDir(), pasos.back());
  });
  ASSERT_NO_FATAL_FAILURE(Edita_Y_Sale(platform::kIdYes));
  platform::SetFileSetStepHook(nullptr);
  // Flushed, marked, three renames.
  ASSERT_EQ(pasos.size(), 5u);
  std::filesystem::create_directories(raiz + "antes");
  for (const auto& [ext, bytes] : antes_) std::ofstream(raiz + "antes/roads" + ext, std::ios::binary) << bytes;
  const auto viejo = Rasgos(raiz + "antes/roads.shp"), nuevo = Rasgos(base_ + ".shp");
  ASSERT_EQ(viejo.size(), 2u);
  ASSERT_EQ(nuevo.size(), 2u);
  ASSERT_NE(viejo, nuevo);
  ASSERT_NO_FATAL_FAILURE(Destruye_Ventana());
  ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
  ASSERT_NO_FATAL_FAILURE(Abre_Mapa());
  for (size_t k = 0; k < pasos.size(); ++k) {
    SCOPED_TRACE(pasos[k]);
    EXPECT_NE(visor_->Abridor().Abre_Fichero((pasos[k] + "roads.shp").c_str(), TAbridorFicheros::kModoAbrir), nullptr);
    std::set<std::string> ficheros;
    for (const auto& e : std::filesystem::directory_iterator(pasos[k])) ficheros.insert(e.path().filename().string());
    EXPECT_EQ(ficheros, (std::set<std::string>{"roads.dbf", "roads.shp", "roads.shx"}));
    EXPECT_EQ(Rasgos(pasos[k] + "roads.shp"), k == 0 ? viejo : nuevo);
    const dbftest::Volcado dump = dbftest::Dbfdump(pasos[k] + "roads.dbf");
    EXPECT_EQ(dump.registros.size(), 2u);
  }
}

// A save that cannot be written (a folder in the way of its table's or its
// shapes' temporary file) says so naming the user's file, not the hidden
// temporary it named, and leaves the three files as they were.
class ShapefileEstorbo : public ShapefileEditado, public testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Estorbos, ShapefileEstorbo, testing::Values(".~roads.shp", "roads.dbf.$$$"),
                         [](const testing::TestParamInfo<const char*>& i) { return i.index == 0 ? "shp" : "dbf"; });
TEST_P(ShapefileEstorbo, ASaveThatFailsNamesTheUsersFileAndLeavesTheFilesAsTheyWere) {
  const char* estorbo = GetParam();
  {
    ASSERT_NO_FATAL_FAILURE(Prepara_Vista());
    const TPuntoCoord a = Posicion(150, 200), b = Posicion(250, 200);
    ASSERT_NO_FATAL_FAILURE(Abre_Y_Edita("arc", {{{a, b}, "A"}}));
    const PointI pa = Pantalla(a), pb = Pantalla(b);
    ASSERT_NO_FATAL_FAILURE(Elige({(pa.x + pb.x) / 2, (pa.y + pb.y) / 2}, kCmdDuplicaPolilinea));
    const std::string carpeta = testenv::ScratchDir() + estorbo;
    std::filesystem::create_directories(carpeta + "/dentro");
    g_preguntas.clear();
    principal_->Comando(kCmdSalir, DString());
    std::filesystem::remove_all(carpeta);
    ASSERT_GE(g_preguntas.size(), 2u) << testing::PrintToString(g_preguntas);
    const std::string& error = g_preguntas[1];
    EXPECT_NE(error.find(std::string("roads.") + (estorbo[0] == '.' ? "shp" : "dbf")), std::string::npos) << error;
    EXPECT_EQ(error.find(".~"), std::string::npos) << error;
    EXPECT_EQ(error.find("$$$"), std::string::npos) << error;
    for (const char* ext : {".shp", ".shx", ".dbf"})
      EXPECT_TRUE(Bytes(base_ + ext) == antes_[ext]) << ext << " changed by a save that failed";
    for (const char* resto : {".~roads.shp", ".~roads.shx", "roads.dbf.$$$", ".~roads.shp.saving"})
      EXPECT_FALSE(std::filesystem::exists(testenv::ScratchDir() + resto)) << resto;
    Instala_Manejador_Mensajes(Responde_No, 0);
    principal_->Mapa().menu_construido = nullptr;
  }
}

// A shapefile whose lines carry measures (M values, which the map does not
// keep) could not be saved whole: Map > Edit vector map says so and does not
// start, where before its edits went on and its table was written at once.
TEST_F(ShapefileEditado, AShapefileWithMeasuresSaysItCannotBeEditedBeforeAnyEdit) {
  for (const char* tool : {"shpcreate", "shpadd", "dbfcreate", "dbfadd"})
    if (!testenv::HaveTool(tool)) MISSING_REFERENCE() << "shapelib's tools";
  Abre_Mapa();
  Instala_Mapas_Vectoriales();
  const std::string base = testenv::ScratchDir() + "medidas";
  for (const char* ext : {".shp", ".shx", ".dbf"}) std::remove((base + ext).c_str());
  const TPuntoCoord a = Posicion(150, 200), b = Posicion(350, 200);
  char puntos[160];
  std::snprintf(puntos, sizeof puntos, "%.8f %.8f 0 %.8f %.8f 1250.5", a.lon, a.lat, b.lon, b.lat);
  for (const std::string& orden : {"shpcreate '" + base + "' arcm", "shpadd '" + base + "' -m " + std::string(puntos),
                                   "dbfcreate '" + base + "' -s NAME 30", "dbfadd '" + base + "' A"})
    ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
  ASSERT_NE(visor_->Abridor().Abre_Fichero((base + ".shp").c_str(), TAbridorFicheros::kModoAbrir), nullptr);
  Instala_Manejador_Mensajes(Responde, 0);
  g_preguntas.clear();
  EXPECT_TRUE(principal_->Comando(kCmdEditaMapaVectorial, DString()));
  Instala_Manejador_Mensajes(Responde_No, 0);
  EXPECT_EQ(visor_->polilineas_editadas, nullptr) << "editing began";
  ASSERT_EQ(g_preguntas.size(), 1u);
  EXPECT_NE(g_preguntas[0].find("measures"), std::string::npos) << g_preguntas[0];
}

// "Replay from here" in a track's hold menu replays that track from the
// point held, also when another track was opened before it: the own mobile
// takes the held point's place and moves on along the same track.
TEST_F(ComandosVentana, ReplayFromHereReplaysTheHeldTrackNotTheFirstOne) {
  Abre_Mapa();
  constexpr double kT0 = 1719792000.0;
  const auto Track = [&](int y, double t0) {
    auto* t = new TVolGPS(&visor_->Coleccion_Tracks);
    for (int i = 0; i < 5; ++i) {
      TPuntVol* p = t->Nuevo_Punto();
      p->posicion = Posicion(100 + 60 * i, y);
      p->posicion.altitud = static_cast<float>(y);
      p->Pon_Altitud_GPS(static_cast<float>(y));
      p->Pon_Segundos(t0 + 60.0 * i);
      p->conectado = i == 0 ? 0 : 1;
    }
    t->Recalculate();
    visor_->Coleccion_Tracks.Anyade_Track(t);
    return t;
  };
  Track(120, kT0);                              // opened first, a day earlier
  TVolGPS* sostenido = Track(300, kT0 + 86400.0);
  std::vector<int> items;
  Anota_Items_Menu(items);
  // Held on the third point; the item chosen with the keys.
  Mantiene_En_Mapa({220, 300}, [&] {
    if (visor_->elemento_seleccionado != sostenido) Cierra_Popup();
    else Elige_Con_Teclas(items, kCmdReproduceDesdePunto);
  });
  ASSERT_EQ(visor_->elemento_seleccionado, sostenido);
  ASSERT_EQ(visor_->reproduccion.Estado_Reproduccion(), TReproduccionTrack::kReproduciendo) << "not replaying";
  const auto movil = visor_->Flota.Retorna_Movil_Actual();
  ASSERT_TRUE(movil);
  std::vector<TPuntoCoord> posiciones;
  for (int k = 0; k < 60; ++k) {
    clock_.Advance(200);
    windows_.RunUntilIdle();
    TPuntoCoord p;
    movil->Retorna_Ultima_Posicion(p);
    if (p.Valida()) posiciones.push_back(p);
  }
  ASSERT_GE(posiciones.size(), 2u);
  // On the held track (the first lies 180 pixels, some 0.005 degrees, to the
  // north), from its third point on, eastward.
  const TPuntoCoord tercero = sostenido->puntos[2].posicion;
  EXPECT_NEAR(posiciones.front().lat, tercero.lat, 1e-3);
  EXPECT_NEAR(posiciones.front().lon, tercero.lon, 1e-3);
  EXPECT_GT(posiciones.back().lon, posiciones.front().lon) << "no motion";
  EXPECT_NEAR(posiciones.back().lat, tercero.lat, 1e-3);
  visor_->reproduccion.Para();
}

// Waypoints > New waypoint (408) puts the waypoint into the waypoint file
// opened last, the one the view went to and the create mode's banner names,
// not into one opened before it; its file's other points stay beside it.
TEST_F(ComandosVentana, ANewWaypointGoesToTheWaypointFileOpenedLast) {
  Abre_Mapa();
  const auto Fichero = [&](const char* nombre, int x, int y) {
    const std::string ruta = testenv::ScratchDir() + nombre;
    const TPuntoCoord p = Posicion(x, y);
    std::ofstream(ruta) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<wpt lat=\""
                        << p.lat << "\" lon=\"" << p.lon << "\"><name>" << nombre << "</name></wpt>\n</gpx>\n";
    visor_->Abridor().Abre_Fichero(ruta.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
    const int i = visor_->Coleccion_Balizas.Busca(ruta.c_str());
    EXPECT_GE(i, 0) << ruta;
    return i >= 0 ? visor_->Coleccion_Balizas.Balizas(i) : nullptr;
  };
  TBalizas* antes = Fichero("earlier.gpx", 100, 100);
  TBalizas* ultimo = Fichero("last.gpx", 300, 300);
  ASSERT_TRUE(antes != nullptr && ultimo != nullptr);
  EXPECT_EQ(visor_->Retorna_Balizas_Actual(), ultimo);
  platform::SetDialogDriver(nullptr);
  guitest::DialogScript guion;
  guion.Press(platform::kPropertySheetId, "", platform::kIdOk);
  ASSERT_TRUE(principal_->Comando(408, DString()));
  guion.Verify();
  EXPECT_EQ(antes->Num_Balizas(), 1);
  EXPECT_EQ(ultimo->Num_Balizas(), 2);
}

// Map > Available maps here (352) with no indexed map there: the list, under
// its caption without the menu's '&', says why, and OK (the title's ok sends
// the same command) closes it, opening no map, as Escape does.
TEST_F(ComandosVentana, AvailableMapsHereSaysWhyItIsEmptyAndOkClosesIt) {
  Abre_Mapa();
  visor_->ultimo_toque = PointI(200, 200);
  platform::SetDialogDriver(nullptr);
  const int mapas = visor_->Coleccion_Mapas.Num_Mapas();
  std::string resumen;
  {
    guitest::DialogScript guion;
    guion.Act(112, [&](platform::Dialog& d) {
      resumen = d.ItemText(TForm_Lista::kResumen);
      EXPECT_EQ(d.Caption(), "Available maps here");
      EXPECT_TRUE(d.HasDoneButton());
      d.Press(platform::kIdOk);
    });
    ASSERT_TRUE(principal_->Mapa().Comando_Menu(352));
  }
  const bool indexados = visor_->Indice_Mapas != nullptr && visor_->Indice_Mapas->Num_Mapas() > 0;
  EXPECT_EQ(resumen, indexados ? "No indexed map covers this place" : "No maps indexed (Options, Map folders)");
  EXPECT_EQ(visor_->Coleccion_Mapas.Num_Mapas(), mapas);
}

// New waypoint (408) never puts the waypoint into a file whose waypoints all lie
// elsewhere: with the file opened last on another continent, it goes to the open
// file with a waypoint on screen; with none on screen, to a new file. Its sheet
// names the file it goes to.
TEST_F(ComandosVentana, ANewWaypointGoesToTheFileOnScreenOrANewOneNeverAFarOne) {
  Abre_Mapa();
  const auto Fichero = [&](const char* nombre, double lat, double lon) {
    const std::string ruta = testenv::ScratchDir() + nombre;
    std::ofstream(ruta) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<wpt lat=\""
                        << lat << "\" lon=\"" << lon << "\"><name>" << nombre << "</name></wpt>\n</gpx>\n";
    visor_->Abridor().Abre_Fichero(ruta.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
    const int i = visor_->Coleccion_Balizas.Busca(ruta.c_str());
    EXPECT_GE(i, 0) << ruta;
    return i >= 0 ? visor_->Coleccion_Balizas.Balizas(i) : nullptr;
  };
  const auto Nueva = [&](const char* titulo) {
    platform::SetDialogDriver(nullptr);
    guitest::DialogScript guion;
    guion.Act(platform::kPropertySheetId, [&](platform::Dialog& d) {
      EXPECT_EQ(d.Caption(), titulo);
      d.Press(platform::kIdOk);
    });
    ASSERT_TRUE(principal_->Comando(408, DString()));
    guion.Verify();
  };
  // The view may go to a file opened; the user comes back to the map.
  const TPuntoCoord aqui = Posicion(200, 200);
  TBalizas* lejos = Fichero("far.gpx", -33.86, 151.21);
  ASSERT_NE(lejos, nullptr);
  visor_->Centra_En_Posicion(aqui);
  Nueva("New waypoint: a new file");
  EXPECT_EQ(lejos->Num_Balizas(), 1);
  TBalizas* nuevo = visor_->Retorna_Balizas_Actual();
  EXPECT_NE(nuevo, lejos);
  EXPECT_EQ(nuevo->Num_Balizas(), 1);
  // A file with a waypoint on screen, then another far one opened last.
  TBalizas* cerca = Fichero("near.gpx", aqui.lat, aqui.lon);
  TBalizas* otro = Fichero("far2.gpx", 64.1, -21.9);
  ASSERT_TRUE(cerca != nullptr && otro != nullptr);
  visor_->Centra_En_Posicion(aqui);
  Nueva("New waypoint: near.gpx");
  EXPECT_EQ(cerca->Num_Balizas(), 2);
  EXPECT_EQ(otro->Num_Balizas(), 1);
  EXPECT_EQ(lejos->Num_Balizas(), 1);
}

// The zoom the map's label shows is the one the zoom commands name: "Zoom
// 200%" shows a pixel of the map as two of the screen and reads 200 (it read
// 50); the label speaks of the map under the view, and of none when the view
// lies off every map.
TEST_F(ComandosVentana, TheZoomLabelReadsAsTheZoomCommandsAndOnlyOverAMap) {
  Abre_Mapa();
  const struct {
    int comando;
    double porcentaje;
  } casos[] = {{119, 200}, {120, 100}, {124, 75}, {121, 50}, {122, 25}};
  for (const auto& c : casos) {
    ASSERT_TRUE(principal_->Comando(c.comando, DString())) << c.comando;
    double zoom = 0;
    const TChartBase* mapa = visor_->Mapa_Bajo_Vista(zoom);
    EXPECT_EQ(mapa, visor_->Coleccion_Mapas.Mapa(0)) << c.comando;
    EXPECT_NEAR(zoom, c.porcentaje, c.porcentaje * 0.01) << c.comando;
  }
  // Zooming in raises the figure.
  double antes = 0, despues = 0;
  visor_->Mapa_Bajo_Vista(antes);
  ASSERT_TRUE(principal_->Comando(kCmdZoomEntra, DString()));
  visor_->Mapa_Bajo_Vista(despues);
  EXPECT_GT(despues, antes);
  // A place east of the map's degree.
  TPuntoCoord fuera = Posicion(200, 200);
  fuera.lon += 3.0;
  visor_->Centra_En_Posicion(fuera);
  double zoom = 1;
  EXPECT_EQ(visor_->Mapa_Bajo_Vista(zoom), nullptr);
  EXPECT_EQ(zoom, 0.0);
}

// A waypoint's picture attachment opens in the picture viewer (dialog 173).
TEST_F(ComandosVentana, AWaypointsPictureOpensInThePictureViewer) {
  Abre_Mapa();
  TBaliza* b = visor_->Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Posicion(200, 200));
  b->adjuntos = new TVecFitxCont(b);
  const std::string imagen = testenv::FixtureDir() + "raster/dem_shaded.png";
  ASSERT_NE(b->adjuntos->Anyade(imagen.c_str()), nullptr);
  visor_->elemento_actual = visor_->elemento_seleccionado = b;
  platform::SetDialogDriver(nullptr);
  guitest::DialogScript guion;
  guion.Act(173, [](platform::Dialog& d) { d.End(platform::kIdOk); });
  EXPECT_TRUE(principal_->Mapa().Comando_Menu(150));
}

// Creating waypoints by tapping is in the Waypoints menu and the map's hold
// menu under its own caption; a new waypoint is proposed at the view's centre
// under the file's next free name.
TEST_F(ComandosVentana, WaypointCreationIsOfferedCaptionedAndANewWaypointIsProposedAtTheCentre) {
  Abre_Mapa();
  TVectorComandas menu("MenuPPC.qvp", true);
  DString error;
  ASSERT_TRUE(Carga_Comandas(menu, error)) << error.Text();
  std::set<int> balizas;
  for (int i = 0; i < menu.Count(); ++i) {
    DString titulo = menu[i].texto;  // a language reference since the titles follow the language
    Idioma().ExpandReference(titulo);
    titulo.RemoveAmpersand();
    if (menu[i].submenu != nullptr && std::string(titulo.Text()) == "Waypoints") Ids_Lista(*menu[i].submenu, balizas);
  }
  EXPECT_EQ(balizas.count(1904), 1u);
  TVectorComandas sostenido;
  visor_->ultimo_toque = PointI(200, 200);
  visor_->Selecciona_Punto(visor_->ultimo_toque);
  visor_->Menu_Contextual(sostenido);
  std::set<int> ids;
  Ids_Lista(sostenido, ids);
  EXPECT_EQ(ids.count(1904), 1u);
  DString rotulo;
  CommandCaption(1904, rotulo);
  EXPECT_EQ(std::string(rotulo.Text()), "Create waypoints by tapping");
  // The mode goes on and off with the same item.
  ASSERT_TRUE(principal_->Comando(1904, DString()));
  EXPECT_EQ(visor_->modo_edicion, TVisor_TarvolinPocket::kModoCreaBalizas);
  ASSERT_TRUE(principal_->Comando(1904, DString()));
  EXPECT_EQ(visor_->modo_edicion, TVisor_TarvolinPocket::kModoNormal);

  platform::SetDialogDriver(nullptr);
  guitest::DialogScript guion;
  std::string nombre;
  guion.Act(platform::kPropertySheetId, [&](platform::Dialog& hoja) {
    platform::Dialog* pagina = platform::SheetPage(hoja, 0);
    nombre = pagina->ItemText(1041);
    hoja.Press(platform::kIdOk);
  });
  const int antes = visor_->Retorna_Balizas_Actual()->Num_Balizas();
  ASSERT_TRUE(principal_->Comando(408, DString()));
  guion.Verify();
  TBalizas* set = visor_->Retorna_Balizas_Actual();
  ASSERT_EQ(set->Num_Balizas(), antes + 1);
  TPuntoCoord centro;
  ASSERT_TRUE(visor_->Posicion_Centro(centro));
  EXPECT_NEAR(set->Retorna_Baliza(antes)->posicion.lat, centro.lat, 1e-6);
  EXPECT_NEAR(set->Retorna_Baliza(antes)->posicion.lon, centro.lon, 1e-6);
  // The name proposed is the file's default one, free in the file.
  EXPECT_EQ(nombre.rfind("wpt", 0), 0u) << nombre;
  for (int i = 0; i < antes; ++i) EXPECT_NE(std::string(set->Retorna_Baliza(i)->nombre.Text()), nombre);
  EXPECT_EQ(std::string(set->Retorna_Baliza(antes)->nombre.Text()), nombre);
}

// A fake desktop opener first on the PATH (or, given no code, a PATH where
// none is found): it notes its arguments, stays until released (as an opener
// that runs the program in its place does) or 20 s have passed, notes that it
// ended and ends with the code given.
class AbridorFalso {
 public:
  explicit AbridorFalso(std::optional<int> codigo)
      : carpeta_(testenv::ScratchDir() + "abridor" + (codigo ? std::to_string(*codigo) : "_ninguno") + "/") {
    std::filesystem::remove_all(carpeta_);
    std::filesystem::create_directories(carpeta_);
    const char* path = std::getenv("PATH");
    path_ = path != nullptr ? path : "";
    if (!codigo) {
      ::setenv("PATH", carpeta_.c_str(), 1);
      return;
    }
    const std::string guion = carpeta_ + "xdg-open";
    std::FILE* f = std::fopen(guion.c_str(), "w");
    std::fprintf(f,
                 "#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%1$sargs'\ni=0\n"
                 "while [ ! -e '%1$ssuelta' ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n"
                 ": > '%1$sterminado'\nexit %2$d\n",
                 carpeta_.c_str(), *codigo);
    std::fclose(f);
    std::filesystem::permissions(guion, std::filesystem::perms::owner_all);
    ::setenv("PATH", (carpeta_ + ":" + path_).c_str(), 1);
  }
  ~AbridorFalso() {
    Suelta();
    ::setenv("PATH", path_.c_str(), 1);
  }
  std::string Argumentos() const { return testenv::FileText(carpeta_ + "args"); }
  void Suelta() const { std::ofstream(carpeta_ + "suelta").put('\n'); }
  bool Terminado() const { return std::filesystem::exists(carpeta_ + "terminado"); }

 private:
  std::string carpeta_, path_;
};

// Help hands the shipped page to the desktop's opener and does not wait for
// it, whatever it takes. Where the opener fails (no desktop), the page shows in
// the program's own text dialog once it has ended; where there is no opener, at
// once.
TEST_F(ComandosVentana, HelpOpensTheShippedPageWithTheDesktopOrInItsOwnDialog) {
  const std::string pagina = Fichero_Ayuda();
  ASSERT_FALSE(pagina.empty());
  const std::string texto = testenv::FileText(pagina);
  for (const char* tema : {"CONNECTING A RECEIVER", "REPLAYING A FLIGHT", "WHERE ITS FILES LIVE", "THE MENU BAR"})
    EXPECT_NE(texto.find(tema), std::string::npos) << tema;
  for (const int codigo : {0, 3}) {
    SCOPED_TRACE(codigo);
    AbridorFalso abridor(codigo);
    dialogos_.clear();
    descripciones_.clear();
    ASSERT_TRUE(principal_->Comando(kCmdAyuda, DString()));
    // The command is back while the opener still runs.
    ASSERT_FALSE(abridor.Terminado());
    ASSERT_TRUE(testenv::WaitUntil([&] { return abridor.Argumentos() == pagina + "\n"; })) << abridor.Argumentos();
    Settle();
    EXPECT_TRUE(dialogos_.empty());
    abridor.Suelta();
    ASSERT_TRUE(testenv::WaitUntil([&] { return abridor.Terminado(); }));
    if (codigo == 0) continue;
    ASSERT_TRUE(testenv::WaitUntil([&] {
      Settle();
      return !dialogos_.empty();
    }));
    ASSERT_EQ(dialogos_, std::vector<int>{kDialogoAyuda});
    EXPECT_NE(descripciones_.at(0).find("CONNECTING A RECEIVER"), std::string::npos);
  }
  AbridorFalso sin_abridor(std::nullopt);
  dialogos_.clear();
  ASSERT_TRUE(principal_->Comando(kCmdAyuda, DString()));
  EXPECT_EQ(dialogos_, std::vector<int>{kDialogoAyuda});
}

// The help dialog wraps lines to its width itself: the page's own breaks
// inside a paragraph or a list point go, the others (blank lines, headings and
// their underlines, a line of its own indent, each list point) stay.
TEST(AyudaTexto, TheDialogGetsParagraphsToWrapOnce) {
  EXPECT_EQ(Parrafos_Ayuda("A first line\ncontinues here.\n\nTITLE\n-----\n\nFile\n  Open a file\n  of any kind.\n"
                           "  - a point\n    going on;\n  - another\nLast\r\nline.\r\n"),
            "A first line continues here.\n\nTITLE\n-----\n\nFile\n  Open a file of any kind.\n"
            "  - a point going on;\n  - another\nLast line.");
  const std::string pagina = Parrafos_Ayuda(testenv::FileText(Fichero_Ayuda()));
  EXPECT_NE(pagina.find("and tracks, and the position of a GPS receiver moving over them."), std::string::npos)
      << pagina.substr(0, 600);
}

}  // namespace test_comandos_ventana
