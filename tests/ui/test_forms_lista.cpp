// The list forms of dialog 112 driven through scripted dialogs over a viewer
// with a real data model: the selection after a command, the choosers, the
// maps manager's order and unloading, and one list worked with real clicks on
// the X server. The commands themselves run through the viewer's table
// (test_forms_lista_comandos.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/listas_visor.h"
#include "app/visor_base.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "graphics/gui_look.h"
#include "graphics/map_view.h"
#include "live/proceso_lento.h"
#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/list_view.h"
#include "platform/window_system.h"
#include "raster/abre_mapa.h"
#include "raster/indice_mapas.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/common/loaded_clock.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/ventana_real.h"
#include "ui/dialogo_proceso_lento.h"
#include "ui/form_lista.h"
#include "ui/forms_lista.h"

namespace {

using platform::Dialog;
using platform::ListView;

constexpr int kDialogo = 112;

class VisorListas : public TVisor_Tarvolin_Comun {
 public:
  VisorListas() : TVisor_Tarvolin_Comun(&vista_) {}
  void Quita_Elemento(TElementoGPS*) override {}
  void Actualiza_Interfaz() override {}
  void Dibuja() override {}
  int Mensaje(const DString&, const DString&, int) override { return platform::kIdOk; }
  TChartBase* Abre_Mapa(const char* ruta, int, bool, bool) override {
    DString error;
    std::unique_ptr<TMapa> mapa = ::Abre_Mapa(ruta, error);
    bool marca = false;
    if (!mapa || !Coleccion_Mapas.Anyade_Mapa(mapa.get(), 0, nullptr, marca)) return nullptr;
    return mapa.release();
  }
  bool Guarda_Espacio_Trabajo(const DString&) override { return true; }

 private:
  IDC_Tarvolin vista_;
};

// The viewer's handlers as the forms see them: commands recorded; 408 appends
// a waypoint to the current file and 452 deletes the element's waypoint, as
// the viewer's table does.
class ServiciosPrueba : public TServiciosLista {
 public:
  explicit ServiciosPrueba(VisorListas& v) : visor_(v) {}
  void Ejecuta_Comando(int id) override {
    planos.push_back(id);
    if (id == 408) Crea_Baliza();
  }
  void Comando_Elemento(int id, TElementoGPS* e) override {
    de_elemento.push_back({id, e});
    TBalizas* set = visor_.Retorna_Balizas_Actual();
    if (id == 452) set->Elimina_Baliza(set->Indice_Baliza(static_cast<TBaliza*>(e)));
    if (durante) durante();
  }
  platform::MenuRef Construye_Menu(const TVectorComandas&) override { return platform::Menu::Create(); }
  void Crea_Baliza() {
    TBalizas* set = visor_.Retorna_Balizas_Actual();
    auto* b = new TBaliza(set);
    b->nombre = "Nueva";
    set->Anyade_Baliza(b);
  }
  std::vector<int> planos;
  std::vector<std::pair<int, TElementoGPS*>> de_elemento;
  // Runs at the end of an element's command (a nested dialog's message loop).
  std::function<void()> durante;

 private:
  VisorListas& visor_;
};

std::vector<std::string> Filas(Dialog& d, int columna = 0) {
  std::vector<std::string> out;
  const ListView* l = d.Control<ListView>(TForm_Lista::kLista);
  for (int i = 0; i < l->ItemCount(); ++i) out.push_back(l->ItemText(i, columna));
  return out;
}

// Two taps on a row, as the stylus gives them: a double tap.
void Doble_Toque(Dialog& d, int fila) {
  const ListView* l = d.Control<ListView>(TForm_Lista::kLista);
  const platform::Rect r = l->SubItemRect(fila, 0);
  const platform::Point p = d.Windows().ClientToScreen(l->handle, {r.left + 20, (r.top + r.bottom) / 2});
  for (int i = 0; i < 2; ++i) {
    d.Windows().InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    d.Windows().InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
    d.Windows().RunUntilIdle();
  }
}

void Elige(Dialog& d, int fila) { d.Control<ListView>(TForm_Lista::kLista)->Select(fila); }
int Elegida(Dialog& d) { return d.Control<ListView>(TForm_Lista::kLista)->SelectedRow(); }

class FormsLista : public ::testing::Test {
 protected:
  FormsLista() : windows_({240, 320, 96}, display_) {
    InstallGuiLook();
    dlgtest::CargaEntorno();
  }
  ~FormsLista() override { dlgtest::Restaura_Botones(); }

  TRuta& Ruta(std::initializer_list<const char*> nombres) { return dlgtest::Ruta_Con(visor_.Coleccion_Rutas, nombres); }

  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_;
  VisorListas visor_;
  ServiciosPrueba servicios_{visor_};
};

TEST_F(FormsLista, EachListShowsItsColumnsAndButtons) {
  struct Caso {
    const char* que;
    std::function<void()> muestra;
    int columnas;
    bool ok, flechas, extra;
    const char* filas = "0";
  } casos[] = {
      {"tracks", [&] { Muestra_Lista_Tracks(visor_, servicios_); }, 3, false, false, false},
      {"waypoints", [&] { Muestra_Lista_Balizas(visor_, servicios_); }, 3, false, false, false},
      {"waypoint chooser", [&] { Elige_Baliza_Track(visor_, servicios_, *visor_.Retorna_Balizas_Actual()); }, 3, true,
       false, false},
      {"routes", [&] { Muestra_Lista_Rutas(visor_, servicios_); }, 2, false, false, false},
      {"route chooser", [&] { Elige_Ruta(visor_, servicios_); }, 2, true, false, false},
      {"loaded maps", [&] { Muestra_Lista_Mapas(visor_, servicios_); }, 2, false, false, false},
      {"maps manager", [&] { Muestra_Gestor_Mapas(visor_, servicios_); }, 3, false, true, true},
      {"reliefs", [&] { Muestra_Lista_DEMs(visor_, servicios_); }, 1, false, false, false},
      // The fleet always holds the own receiver's mobile.
      {"mobiles", [&] { Muestra_Lista_Moviles(visor_, servicios_); }, 4, false, false, false, "1"},
  };
  for (const Caso& c : casos) {
    guitest::DialogScript guion;
    guion.Act(kDialogo, [&](Dialog& d) {
      platform::WindowSystem& w = d.Windows();
      EXPECT_EQ(d.Control<ListView>(TForm_Lista::kLista)->ColumnCount(), c.columnas) << c.que;
      EXPECT_EQ(w.IsVisible(d.Item(platform::kIdOk)), c.ok) << c.que;
      EXPECT_EQ(w.IsVisible(d.Item(TForm_Lista::kSube)), c.flechas) << c.que;
      EXPECT_EQ(w.IsVisible(d.Item(TForm_Lista::kBotonExtra)), c.extra) << c.que;
      EXPECT_EQ(d.ItemText(TForm_Lista::kResumen), c.filas) << c.que;
      d.Press(platform::kIdCancel);
    });
    c.muestra();
  }
}

// Every command goes to the viewer, with the selected element or without one;
// the rows are filled again with the row the command added selected, else the
// selected element's row, else the same row (the next element after a delete).
TEST_F(FormsLista, CommandsGoToTheViewerAndTheRowTheyMadeIsSelected) {
  TBalizas* set = visor_.Retorna_Balizas_Actual();
  for (const char* n : {"Uno", "Dos"}) {
    auto* b = new TBaliza(set);
    b->nombre = n;
    set->Anyade_Baliza(b);
  }
  TBaliza* uno = set->Retorna_Baliza(0);
  guitest::DialogScript guion;
  guion.Act(kDialogo, [&](Dialog& d) {
    EXPECT_EQ(Filas(d), (std::vector<std::string>{"Uno", "Dos"}));
    EXPECT_EQ(d.ItemText(TForm_Lista::kResumen), "2");
    d.Command(408);  // no selection: the plain handler; the new waypoint shows, selected
    EXPECT_EQ(Filas(d), (std::vector<std::string>{"Uno", "Dos", "Nueva"}));
    EXPECT_EQ(Elegida(d), 2);
    EXPECT_EQ(d.ItemText(TForm_Lista::kResumen), "3");
    d.Command(123);  // with the element; the selection stays
    EXPECT_EQ(Elegida(d), 2);
    Elige(d, 0);
    d.Command(452);  // the selected waypoint goes: the next one is selected
    EXPECT_EQ(Filas(d), (std::vector<std::string>{"Dos", "Nueva"}));
    EXPECT_EQ(Elegida(d), 0);
    d.Press(platform::kIdCancel);
  });
  Muestra_Lista_Balizas(visor_, servicios_);
  ASSERT_EQ(servicios_.de_elemento.size(), 2u);
  EXPECT_EQ(servicios_.de_elemento[0].first, 123);
  EXPECT_EQ(servicios_.de_elemento[0].second, set->Retorna_Baliza(1));
  EXPECT_EQ(servicios_.de_elemento[1], (std::pair<int, TElementoGPS*>{452, uno}));
  EXPECT_EQ(servicios_.planos, std::vector<int>{408});
}

TEST_F(FormsLista, ADoubleTapChoosesInAChooserAndRunsTheDefaultCommandElsewhere) {
  TRuta& primera = Ruta({"A"});
  TRuta& segunda = Ruta({"B"});
  guitest::DialogScript guion;
  guion.Act(kDialogo, [&](Dialog& d) {
    EXPECT_TRUE(d.Windows().IsVisible(d.Item(platform::kIdOk)));
    Doble_Toque(d, 1);
  });
  EXPECT_EQ(Elige_Ruta(visor_, servicios_), &segunda);
  // The route list proper accepts nothing on a double tap: the default command
  // of the row's menu (the route's own 850) runs on the route.
  guion.Act(kDialogo, [&](Dialog& d) {
    EXPECT_FALSE(d.Windows().IsVisible(d.Item(platform::kIdOk)));
    Doble_Toque(d, 0);
    EXPECT_FALSE(d.Ended());
    d.Press(platform::kIdCancel);
  });
  Muestra_Lista_Rutas(visor_, servicios_);
  EXPECT_TRUE(servicios_.planos.empty());
  EXPECT_EQ(servicios_.de_elemento, (std::vector<std::pair<int, TElementoGPS*>>{{850, &primera}}));
  guion.Press(kDialogo, "", platform::kIdCancel);
  EXPECT_EQ(Elige_Ruta(visor_, servicios_), nullptr);
}

// A waypoint list that counts the cells it asks for.
class FormContado : public TForm_Lista {
 public:
  FormContado(TVisor_Tarvolin_Comun& v, TServiciosLista& s, TBalizas& set)
      : TForm_Lista(v, s, kTipoBaliza), set_(set) {
    campos = {701, 702, 707};
    Rellena();
  }
  void Rellena() override {
    filas.RemoveAll();
    for (int i = 0; i < set_.Num_Balizas(); ++i) filas.Insert(set_.Retorna_Baliza(i));
  }
  void Texto_Celda(int fila, int campo, TValCampo& valor) override {
    ++pedidas;
    TForm_Lista::Texto_Celda(fila, campo, valor);
  }
  int pedidas = 0;

 private:
  TBalizas& set_;
};

// 10,000 waypoints: opening and painting asks only the cells of the rows that
// show, as does a scroll; every row still reads its own texts; a waypoint
// deleted while the list paints is never read.
TEST_F(FormsLista, AListOfManyRowsAsksOnlyTheCellsThatShow) {
  TBalizas* set = visor_.Retorna_Balizas_Actual();
  for (int i = 0; i < 10000; ++i) {
    auto* b = new TBaliza(set);
    b->nombre.Format("W%05d", i);
    set->Anyade_Baliza(b, -1, false);
  }
  FormContado form(visor_, servicios_, *set);
  guitest::DialogScript guion;
  guion.Act(kDialogo, [&](Dialog& d) {
    ListView& l = *d.Control<ListView>(TForm_Lista::kLista);
    d.Windows().RunUntilIdle();
    const int celdas = 3 * (l.VisibleRows() + 1);
    EXPECT_GT(form.pedidas, 0);
    EXPECT_LE(form.pedidas, celdas);
    form.pedidas = 0;
    l.SetTopRow(5000);
    d.Windows().RunUntilIdle();
    EXPECT_GT(form.pedidas, 0);
    EXPECT_LE(form.pedidas, celdas);
    EXPECT_EQ(l.ItemText(5000), "W05000");
    EXPECT_EQ(l.ItemText(9999), "W09999");
    // The selected waypoint deleted, the list painting before its rows are
    // filled again, as under a nested dialog (a question, a message).
    servicios_.durante = [&d] {
      d.Windows().Invalidate(d.Item(TForm_Lista::kLista), nullptr);
      d.Windows().RunUntilIdle();
    };
    Elige(d, 5001);
    d.Command(452);
    EXPECT_EQ(set->Num_Balizas(), 9999);
    EXPECT_EQ(l.ItemCount(), 9999);
    EXPECT_EQ(l.ItemText(5001), "W05002");
    EXPECT_EQ(Elegida(d), 5001);
    d.Press(platform::kIdCancel);
  });
  EXPECT_EQ(form.ShowList(), 2);
}

// A calibrated map of 2 x 2 km with its picture (100 x 100 pixels), which the
// program's own map opener reads whole.
std::string Mapa(const std::string& nombre, double este) {
  char puntos[200];
  std::snprintf(puntos, sizeof puntos, "P0=0,0,31T,%.3f,4601000\r\nP1=100,100,31T,%.3f,4599000\r\n", este - 1000,
                este + 1000);
  dlgtest::Escribe_Bmp(testenv::ScratchDir() + nombre + ".bmp", 100, 100);
  const std::string ruta = testenv::ScratchDir() + "lista_" + nombre + ".imp";
  std::ofstream(ruta, std::ios::binary)
      << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
         "<Map>\r\nBitmap=" << nombre << ".bmp\r\nBitmapWidth=100\r\nBitmapHeight=100\r\nBitsPerPixel=24\r\n"
         "</Map>\r\n<Calibration>\r\n" << puntos << "</Calibration>\r\n";
  return ruta;
}

TEST_F(FormsLista, MapsManagerLoadsUnloadsAndMovesMapsInTheDrawOrder) {
  // Three maps open together (the setting's default closes the oldest past two).
  const int maximo = Config().Num_Max_Mapas.Value();
  Config().Num_Max_Mapas.Set(3);
  const std::string norte = Mapa("norte", 500000), sur = Mapa("sur", 500000), oeste = Mapa("oeste", 480000);
  for (const std::string& m : {norte, sur}) ASSERT_NE(visor_.Abre_Mapa(m.c_str(), 0, false, true), nullptr);
  // The index knows all three: the open ones are not offered again.
  visor_.Indice_Mapas = std::make_unique<TIndiceMapas>((testenv::ScratchDir() + "lista_indice.dat").c_str());
  for (const std::string& m : {norte, sur, oeste}) ASSERT_TRUE(visor_.Indice_Mapas->Anyade_Mapa(m.c_str()));
  auto orden = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < visor_.Coleccion_Mapas.Num_Orden(); ++i)
      out.push_back(visor_.Coleccion_Mapas.Orden(i)->Nombre().Text());
    return out;
  };
  auto imagenes = [](Dialog& d) {
    std::vector<int> out;
    const ListView* l = d.Control<ListView>(TForm_Lista::kLista);
    for (int i = 0; i < l->ItemCount(); ++i) out.push_back(l->ItemImage(i));
    return out;
  };
  // The screen pixels of a control's rectangle that have a colour.
  auto cuenta = [](Dialog& d, platform::WinHandle h, const platform::Rect& r, uint16_t color) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const platform::Point p = d.Windows().ClientToScreen(h, {x, y});
        n += d.Windows().ScreenSurface().At(p.x, p.y) == color;
      }
    return n;
  };
  const std::vector<std::string> antes = orden();
  ASSERT_EQ(antes.size(), 2u);
  Config().Recent_Maps.AddFirst(norte.c_str());  // the settings last for the user: a run before may have left oeste
  guitest::DialogScript guion;
  guion.Act(kDialogo, [&](Dialog& d) {
    EXPECT_EQ(imagenes(d), (std::vector<int>{1, 1, 0})) << "two loaded rows, then the index's";
    // Loaded rows show the loaded map's picture (with its green tick), the
    // offered one the grey sheet.
    const ListView* l = d.Control<ListView>(TForm_Lista::kLista);
    const uint16_t verde = platform::MakeRgb565(72, 168, 72);
    for (int fila = 0; fila < 3; ++fila) {
      platform::Rect celda = l->SubItemRect(fila, 0);
      celda.right = celda.left + 24;
      EXPECT_EQ(cuenta(d, l->handle, celda, verde) > 0, fila < 2) << fila;
    }
    // The arrow buttons are drawn: a triangle on a centre line in a black frame.
    for (const int id : {TForm_Lista::kSube, TForm_Lista::kBaja}) {
      const platform::Rect b = d.Windows().ClientRect(d.Item(id));
      EXPECT_GT(cuenta(d, d.Item(id), b, platform::MakeRgb565(0, 0, 0)), b.Width() * b.Height() / 5) << id;
    }
    EXPECT_TRUE(d.Windows().IsVisible(d.Item(TForm_Lista::kSube)));
    Elige(d, 0);
    d.Press(TForm_Lista::kSube);  // already first: nothing
    EXPECT_EQ(orden(), antes);
    EXPECT_EQ(Elegida(d), 0);
    d.Press(TForm_Lista::kBaja);
    EXPECT_EQ(orden(), (std::vector<std::string>{antes[1], antes[0]}));
    EXPECT_EQ(Elegida(d), 1);
    Elige(d, 1);
    d.Press(TForm_Lista::kBaja);  // onto an unloaded row: nothing
    EXPECT_EQ(orden(), (std::vector<std::string>{antes[1], antes[0]}));
    Elige(d, 2);
    d.Press(TForm_Lista::kSube);  // an unloaded row does not move
    EXPECT_EQ(orden().size(), 2u);
    d.Press(TForm_Lista::kBotonExtra);  // loads it
    EXPECT_EQ(orden().size(), 3u);
    ASSERT_TRUE(Config().Recent_Maps.Tiene_Entrada(0));
    EXPECT_STREQ(Config().Recent_Maps.Entrada(0).Text(), oeste.c_str()) << "a map loaded here is a recent file";
    EXPECT_EQ(imagenes(d), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Elegida(d), -1);
    Elige(d, 0);
    d.Press(TForm_Lista::kBotonExtra);  // unloads the first: it is offered again
    EXPECT_EQ(orden().size(), 2u);
    EXPECT_EQ(imagenes(d), (std::vector<int>{1, 1, 0}));
    d.Press(platform::kIdCancel);
  });
  Muestra_Gestor_Mapas(visor_, servicios_);
  Config().Num_Max_Mapas.Set(maximo);
}

// A map the index offers whose file has gone since does not load, and is no
// recent file: the row stays offered, and no progress box comes at any load
// (with the program's progress box installed, a loaded machine showed it naming
// the map, an idle one not).
TEST_F(FormsLista, AnOfferedMapThatCannotBeReadIsNoRecentFile) {
  const DialogoProcesoLento antes = Instala_Dialogo_Proceso_Lento(nullptr);
  Instala_Dialogos_Progreso();
  testenv::LoadedClock reloj;
  platform::ScopedClock con_carga(reloj);
  const std::string ido = Mapa("ido", 500000);
  visor_.Indice_Mapas = std::make_unique<TIndiceMapas>((testenv::ScratchDir() + "lista_ido.dat").c_str());
  ASSERT_TRUE(visor_.Indice_Mapas->Anyade_Mapa(ido.c_str()));
  std::remove(ido.c_str());
  Config().Recent_Maps.AddFirst("/antes.imp");
  guitest::DialogScript guion;
  guion.Act(kDialogo, [&](Dialog& d) {
    ASSERT_EQ(d.Control<ListView>(TForm_Lista::kLista)->ItemCount(), 1);
    Elige(d, 0);
    d.Press(TForm_Lista::kBotonExtra);
    EXPECT_EQ(d.Control<ListView>(TForm_Lista::kLista)->ItemImage(0), 0) << "still offered";
    d.Press(platform::kIdCancel);
  });
  Muestra_Gestor_Mapas(visor_, servicios_);
  EXPECT_EQ(visor_.Coleccion_Mapas.Busca_Mapa(ido.c_str()), nullptr);
  EXPECT_STREQ(Config().Recent_Maps.Entrada(0).Text(), "/antes.imp");
  Instala_Dialogo_Proceso_Lento(antes);
}

// One list on the real window: a route picked with the mouse on the X server.
TEST(FormsListaVentanaReal, ARouteIsChosenWithClicksOnTheRealWindow) {
  if (!uitest::ServidorX().Running()) MISSING_REFERENCE() << "no real-window test: " << uitest::ServidorX().Why();
  if (!platform::ProgramInPath("xdotool")) MISSING_REFERENCE() << "xdotool is not installed (package xdotool)";
  InstallGuiLook();
  dlgtest::CargaEntorno();
  std::string error;
  platform::SdlDisplay* display = uitest::PantallaReal(error);
  ASSERT_NE(display, nullptr) << error;
  platform::WindowSystem windows(uitest::kPantallaReal, *display);
  VisorListas visor;
  ServiciosPrueba servicios(visor);
  for (const char* n : {"Primera", "Segunda", "Tercera"}) {
    auto* r = new TRuta(&visor.Coleccion_Rutas);
    r->Pon_Nombre(n);
    visor.Coleccion_Rutas.Anyade_Ruta(r);
  }
  std::unique_ptr<uitest::Watchdog> watchdog;
  guitest::DialogScript guion;
  guion.Act(
      kDialogo,
      [&](Dialog& d) {
        const unsigned long xid = uitest::VentanaX();
        ASSERT_NE(xid, 0u) << "the window did not appear on the X server";
        watchdog = std::make_unique<uitest::Watchdog>(windows, d.Frame());
        const ListView* lista = d.Control<ListView>(TForm_Lista::kLista);
        const platform::Rect marco = windows.ScreenRect(lista->handle), fila = lista->SubItemRect(1, 0);
        const platform::Rect ok = windows.ScreenRect(d.Item(platform::kIdOk));
        const std::string ventana = std::to_string(xid);
        std::string out;
        // The second row, then OK; the dialog's own loop receives them.
        ASSERT_TRUE(guitest::RunCapture({"xdotool", "mousemove", "--window", ventana, std::to_string(marco.left + 20),
                                         std::to_string(marco.top + (fila.top + fila.bottom) / 2), "click", "1"},
                                        out));
        ASSERT_TRUE(guitest::RunCapture({"xdotool", "mousemove", "--window", ventana, std::to_string(ok.left + 10),
                                         std::to_string(ok.top + 10), "click", "1"},
                                        out));
      },
      "", true);
  TRuta* elegida = Elige_Ruta(visor, servicios);
  const bool disparado = watchdog && watchdog->Fired();
  watchdog.reset();
  EXPECT_FALSE(disparado) << "the clicks did not reach the list within 10 s";
  EXPECT_EQ(elegida, visor.Coleccion_Rutas.Ruta(1));
  dlgtest::Restaura_Botones();
}

}  // namespace
