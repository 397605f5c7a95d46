// The stylus on the handheld viewer and its own commands, on a scene of known
// pixels: a 240 x 320 view at 10 m a pixel with (500000, 4600000) of UTM
// zone 31 at (120, 160) over the coarse map; a waypoint file with one
// waypoint at (150, 160); a route of eight waypoints along y = 60 at
// x = 20, 50, ... 230; a track along y = 260 with a point every 10 pixels
// from x = 20 to 220.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ficheros_modelo.h"
#include "app/listas_visor.h"
#include "app/visor_pocket.h"
#include "devices/dialogo_transferencia.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/vector_comandas.h"
#include "raster/abre_mapa.h"
#include "raster/mapa.h"
#include "raster/relieve.h"
#include "core/units.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/live/movil_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::kNorte;
using visortest::Utm;

class PocketLapiz : public TVisor_TarvolinPocket {
 public:
  PocketLapiz() : TVisor_TarvolinPocket(Pantalla()) {
    vista.SetFixedRect(RectI(0, 0, 240, 320));
    vista.SetViewRect();
  }
  static platform::ScreenModel Pantalla() {
    platform::ScreenModel p;
    p.dpi = 96;
    p.width = 240;
    p.height = 320;
    return p;
  }
  void Reanuda_MovingMap() override { ++reanudaciones; }
  void Actualiza_Interfaz() override {}
  int Mensaje(const DString& texto, const DString&, int) override {
    mensajes.push_back(texto.Text());
    return platform::kIdYes;
  }
  int reanudaciones = 0;
  std::vector<std::string> mensajes;
};

// Answers every transfer with a fixed result, noting the orders.
class AnfitrionFijo : public TAnfitrionTransferencia {
 public:
  explicit AnfitrionFijo(int r) : resultado(r) {}
  int Ejecuta(TDialogoTransferencia& d) override {
    ordenes.push_back(d.Orden());
    return resultado;
  }
  int resultado;
  std::vector<OrdenGPS> ordenes;
};

// Text questions answered from a list ("<cancel>" cancels).
class TextosGuion : public TFicherosSinDialogos {
 public:
  bool Pide_Texto(const DString&, const DString&, DString& texto) override {
    if (textos.empty() || textos.front() == "<cancel>") return false;
    texto = textos.front().c_str();
    textos.pop_front();
    return true;
  }
  int Mensaje(const DString& texto, const DString&, unsigned) override {
    mensajes.emplace_back(texto.Text());
    return respuesta;
  }
  // A modified element is let go (saved or not): the answer `guarda`.
  bool Pregunta_Guardar(TElementoGPS*, bool) override { return guarda; }
  bool guarda = true;
  std::deque<std::string> textos;
  std::vector<std::string> mensajes;  // the questions and messages shown
  int respuesta = platform::kIdYes;
};

PointI Punto(double este, double norte) {
  return PointI(static_cast<int>(std::lround(120 + (este - 500000) / 10)),
                static_cast<int>(std::lround(160 - (norte - kNorte) / 10)));
}

class Lapiz : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    v_.Indice_Mapas = Indice();
    DString error;
    std::unique_ptr<TMapa> mapa = ::Abre_Mapa(grueso_.c_str(), error);
    ASSERT_TRUE(mapa) << error.Text();
    bool marca = false;
    ASSERT_TRUE(v_.Coleccion_Mapas.Anyade_Mapa(mapa.release(), 0, nullptr, marca));
    v_.Proyeccion_Vista_Mapa();
    v_.vista.rotation = 0.0;
    v_.vista.UpdateTransform();
    v_.vista.CentreAt(Utm(500000, kNorte), 0.1);
    v_.vista.SetViewRect();

    TBalizas* set = v_.Retorna_Balizas_Actual();
    baliza_ = new TBaliza(set);
    baliza_->nombre = "W";
    baliza_->posicion = Utm(500300, kNorte);
    set->Anyade_Baliza(baliza_, -1, false);

    ruta_ = new TRuta(&v_.Coleccion_Rutas);
    for (int i = 0; i < 8; ++i) {
      auto* b = new TBaliza(ruta_);
      b->posicion = Utm(499000 + 300.0 * i, kNorte + 1000);
      b->nombre = ("r" + std::to_string(i)).c_str();
      ruta_->Anyade_Baliza(b, -1, false);
    }
    v_.Coleccion_Rutas.Anyade_Ruta(ruta_);

    track_ = new TVolGPS(&v_.Coleccion_Tracks);
    double s = 1717236000.0;
    for (int i = 0; i <= 20; ++i) {
      auto* p = new TPuntVol;
      p->posicion = Utm(499000 + 100.0 * i, kNorte - 1000);
      p->Pon_Segundos(s += 10);
      track_->Anyade_Punto(p, false);
    }
    track_->Recalculate();
    v_.Coleccion_Tracks.Anyade_Track(track_);
  }
  void TearDown() override {
    Instala_Anfitrion_Transferencia(nullptr);
    PruebaVisor::TearDown();
  }
  // A press and a release, `dx` pixels apart in x.
  void Arrastra(const PointI& de, int dx) {
    v_.Pulsa_Lapiz(de.x, de.y, 1);
    v_.Mueve_Lapiz(de.x + dx, de.y);
    v_.Suelta_Lapiz(de.x + dx, de.y);
  }
  // The route edited in mode 4 with waypoint `actual` current.
  void Edita_Ruta(int actual) {
    v_.modo_edicion = TVisor_TarvolinPocket::kModoEditaElemento;
    v_.elemento_actual = ruta_;
    v_.punto_actual = actual;
    v_.subpunto_actual = 0;
  }

  PocketLapiz v_;
  TBaliza* baliza_ = nullptr;
  TRuta* ruta_ = nullptr;
  TVolGPS* track_ = nullptr;
};

// The hit test's order: what lies nearest in the list wins over what lies
// under the tap further down it.
TEST_F(Lapiz, HitTestOrder) {
  struct Caso {
    const char* que;
    PointI toque;
    TElementoGPS* esperado;
    int indice;
  };
  const PointI wpt = Punto(500300, kNorte);
  const PointI tramo = Punto(499000 + 300 * 2 + 150, kNorte + 1000);  // mid leg 2
  const PointI ruta3 = Punto(499000 + 300 * 3, kNorte + 1000);
  const PointI track = Punto(499000 + 100 * 5, kNorte - 1000);
  const Caso casos[] = {
      {"file waypoint", wpt, baliza_, -1},
      {"near the file waypoint", {wpt.x + 4, wpt.y + 3}, baliza_, -1},
      {"route waypoint", ruta3, ruta_->Retorna_Baliza(3), -1},
      {"route leg", tramo, ruta_, -1 - 2},
      {"track point, 2 px off", {track.x + 1, track.y + 1}, track_, 5},
      {"empty map", {200, 220}, v_.Coleccion_Mapas.Mapa(0), -1},
  };
  for (const Caso& c : casos) {
    int i = -9, j = -9;
    EXPECT_EQ(v_.Busca_Elemento_Punto(c.toque, i, j), c.esperado) << c.que;
    EXPECT_EQ(i, c.indice) << c.que;
  }
  // The current polyline's vertex comes first, before the waypoint on it; not
  // built here: no vector map in this scene.
}

TEST_F(Lapiz, DragOfARouteWaypointMovesItOnlyPastTenPixels) {
  Edita_Ruta(0);
  TBaliza* b = ruta_->Retorna_Baliza(3);
  const PointI de = Punto(499000 + 300 * 3, kNorte + 1000);
  const TPuntoCoord antes = b->posicion;

  Arrastra(de, 10);
  EXPECT_EQ(b->posicion.lat, antes.lat);
  EXPECT_EQ(b->posicion.lon, antes.lon);
  EXPECT_EQ(v_.punto_actual, 3) << "the pressed waypoint becomes the current one";
  EXPECT_EQ(v_.elemento_arrastrado, nullptr);

  Arrastra(de, 11);
  const vector2D q = [&] {
    vector2D p;
    v_.vista.WorldToScreenD(b->posicion, p);
    return p;
  }();
  EXPECT_NEAR(q.x, de.x + 11, 0.5);
  EXPECT_NEAR(q.y, de.y, 0.5);
  EXPECT_EQ(ruta_->Num_Balizas(), 8);
}

TEST_F(Lapiz, ARouteWaypointTapInModeFourSelectsWithoutMoving) {
  Edita_Ruta(0);
  const PointI de = Punto(499000 + 300 * 5, kNorte + 1000);
  const TPuntoCoord antes = ruta_->Retorna_Baliza(5)->posicion;
  v_.Pulsa_Lapiz(de.x, de.y, 1);
  v_.Suelta_Lapiz(de.x, de.y);
  EXPECT_EQ(v_.elemento_actual, ruta_) << "the edited route stays current";
  EXPECT_EQ(v_.punto_actual, 5);
  EXPECT_EQ(ruta_->Retorna_Baliza(5)->posicion.lat, antes.lat);
}

TEST_F(Lapiz, ARouteWaypointRemovedMovesTheCurrentIndexAsTheEditListDoes) {
  struct Caso {
    int actual, quitado, despues;
  };
  for (const Caso& c : {Caso{5, 2, 1}, Caso{5, 7, 5}, Caso{5, 5, 4}, Caso{0, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << "current " << c.actual << ", removed " << c.quitado);
    Edita_Ruta(c.actual);
    const int n = ruta_->Num_Balizas();
    TBaliza* b = ruta_->Retorna_Baliza(c.quitado);
    EXPECT_TRUE(v_.Quita(b));
    EXPECT_EQ(ruta_->Num_Balizas(), n - 1);
    EXPECT_EQ(v_.punto_actual, c.despues);
    EXPECT_TRUE(ruta_->Esta_Modificado());
    // Back to eight waypoints for the next case.
    auto* nueva = new TBaliza(ruta_);
    nueva->posicion = Utm(499000 + 300.0 * c.quitado, kNorte + 1000);
    ruta_->Anyade_Baliza(nueva, c.quitado, false);
  }
}

TEST_F(Lapiz, RemovalOfEachKindAndOfWhatIsNotLoaded) {
  v_.elemento_actual = v_.elemento_seleccionado = baliza_;
  TBalizas* set = v_.Retorna_Balizas_Actual();
  auto* otra = new TBaliza(set);
  otra->posicion = Utm(501000, kNorte);
  set->Anyade_Baliza(otra, -1, false);
  EXPECT_TRUE(v_.Quita(baliza_));
  ASSERT_EQ(set->Num_Balizas(), 1);
  EXPECT_EQ(set->Retorna_Baliza(0), otra);
  EXPECT_TRUE(set->Esta_Modificado());
  EXPECT_EQ(v_.elemento_actual, nullptr);
  EXPECT_EQ(v_.elemento_seleccionado, nullptr);

  EXPECT_TRUE(v_.Quita(track_));
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 0);
  EXPECT_TRUE(v_.Quita(ruta_));
  EXPECT_EQ(v_.Coleccion_Rutas.Num_Rutas(), 0);

  TRelieve suelto(nullptr);
  EXPECT_FALSE(v_.Quita(&suelto)) << "a relief that is not loaded";
}

TEST_F(Lapiz, ContextMenuOfTheZoomBoxAndOfAWaypointWhileARouteIsEdited) {
  TVectorComandas lista;
  v_.ultimo_toque = PointI(240 - 60, 8);  // in the zoom percentage box
  v_.elemento_actual = baliza_;
  v_.Menu_Contextual(lista);
  std::vector<int> ids;
  for (int i = 0; i < lista.Count(); ++i) ids.push_back(lista.At(i)->id);
  EXPECT_EQ(ids, (std::vector<int>{119, 120, 124, 121, 122}));

  Edita_Ruta(2);
  v_.elemento_seleccionado = baliza_;
  v_.ultimo_toque = Punto(500300, kNorte);
  v_.Menu_Contextual(lista);
  ASSERT_GT(lista.Count(), 0);
  EXPECT_EQ(lista.At(lista.Count() - 1)->id, 456);
}

// A download that fails leaves the open waypoint file as it was; one that
// succeeds becomes the current file under a counted name.
TEST_F(Lapiz, WaypointDownloadReplacesTheOpenFileOnlyOnSuccess) {
  Config().Multiples_WaypointFiles.Set(false);
  TBalizas* viejo = v_.Retorna_Balizas_Actual();
  AnfitrionFijo falla(0);
  Instala_Anfitrion_Transferencia(&falla);
  EXPECT_TRUE(v_.Ejecuta_Comando(1002, 0, ""));
  ASSERT_EQ(falla.ordenes.size(), 1u);
  EXPECT_EQ(falla.ordenes[0], kOrdenDescargaBalizas);
  EXPECT_EQ(v_.Retorna_Balizas_Actual(), viejo);
  ASSERT_EQ(viejo->Num_Balizas(), 1);
  EXPECT_EQ(viejo->Retorna_Baliza(0), baliza_);

  AnfitrionFijo bien(1);
  Instala_Anfitrion_Transferencia(&bien);
  EXPECT_TRUE(v_.Ejecuta_Comando(1002, 0, ""));
  TBalizas* nuevo = v_.Retorna_Balizas_Actual();
  EXPECT_NE(nuevo, viejo);
  EXPECT_EQ(std::string(nuevo->Nombre().Text()), std::string(LanguageText("Balizas", 11).Text()) + " 0");
  EXPECT_TRUE(nuevo->Tiene_Flag(kFlagSinFichero));
}

TEST_F(Lapiz, TrackDownloadLeavesNoTrackBehindWhenItFails) {
  AnfitrionFijo falla(0);
  Instala_Anfitrion_Transferencia(&falla);
  EXPECT_TRUE(v_.Ejecuta_Comando(1001, 0, ""));
  EXPECT_EQ(falla.ordenes.size(), 1u);
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 1);
  EXPECT_EQ(v_.Coleccion_Tracks.Track(0), track_);
  EXPECT_EQ(v_.tracks_recibidos.Count(), 0);
}

TEST_F(Lapiz, EditModeCommandsAndTheUserActiveStamp) {
  v_.usuario_activo = 0;
  EXPECT_FALSE(v_.Ejecuta_Comando(99999, 0, "")) << "an id of nobody";
  EXPECT_EQ(v_.usuario_activo, 1) << "stamped before the base handler";
  v_.modo_edicion = TVisor_TarvolinPocket::kModoCreaBalizas;
  EXPECT_TRUE(v_.Ejecuta_Comando(1905, 0, ""));
  EXPECT_EQ(v_.modo_edicion, TVisor_TarvolinPocket::kModoEditaPuntos);
  EXPECT_TRUE(v_.Ejecuta_Comando(1905, 0, ""));
  EXPECT_EQ(v_.modo_edicion, TVisor_TarvolinPocket::kModoNormal);
  EXPECT_TRUE(v_.Ejecuta_Comando(1610, 0, "")) << "without a current element: handled, nothing done";

  const bool log = Config().Log_NMEA;
  EXPECT_TRUE(v_.Ejecuta_Comando(233, 0, ""));
  EXPECT_NE(Config().Log_NMEA.load(), log);
  EXPECT_TRUE(v_.Ejecuta_Comando(233, 0, ""));
  EXPECT_EQ(Config().Log_NMEA.load(), log);
}

// Rings: the radius in the short-distance unit, at most 10 rings, and a
// count of 0 keeps the old count but still turns the rings on.
TEST_F(Lapiz, VariableRingsKeepAtMostTenRings) {
  TextosGuion guion;
  v_.Pon_Ficheros(&guion);
  auto& c = Config();
  struct Caso {
    const char* anillos;
    int esperado;
  };
  for (const Caso& caso : {Caso{"25", 10}, Caso{"0", 10}, Caso{"3", 3}, Caso{"-2", 3}}) {
    SCOPED_TRACE(caso.anillos);
    c.Usar_Anillo_Variable.Set(false);
    guion.textos = {std::to_string(ToDisplayUnits(700.0, kMagShortDistance)), caso.anillos};
    EXPECT_TRUE(v_.Ejecuta_Comando(211, 0, ""));
    EXPECT_TRUE(c.Usar_Anillo_Variable);
    EXPECT_NEAR(c.Radio_Anillo_Variable, 700.0, 1e-6);
    EXPECT_EQ(c.Numero_Anillos_Variable, caso.esperado);
  }
  EXPECT_TRUE(v_.Ejecuta_Comando(211, 0, ""));
  EXPECT_FALSE(c.Usar_Anillo_Variable) << "pressed while on: off, nothing asked";
  guion.textos = {"<cancel>"};
  EXPECT_TRUE(v_.Ejecuta_Comando(211, 0, ""));
  EXPECT_FALSE(c.Usar_Anillo_Variable) << "a cancelled radius leaves the rings off";
  c.Numero_Anillos_Variable.Set(1);
  c.Radio_Anillo_Variable.Set(5000.0);
  v_.Pon_Ficheros(nullptr);
}

// Track files: deleted only on Yes; renamed inside their folder, a name
// that leaves it or that is a link refused with nothing changed.
class FicherosTrack : public Lapiz {
 protected:
  void SetUp() override {
    Lapiz::SetUp();
    carpeta_ = testenv::ScratchDir() + "stylus_tracks/";
    std::filesystem::remove_all(carpeta_);
    std::filesystem::create_directories(carpeta_);
    DString error;
    ASSERT_TRUE(track_->Guarda_Como((carpeta_ + "vuelo.igc").c_str(), error, nullptr)) << error.Text();
    v_.Pon_Ficheros(&guion_);
  }
  void TearDown() override {
    v_.Pon_Ficheros(nullptr);
    Lapiz::TearDown();
  }
  bool Existe(const std::string& f) { return std::filesystem::exists(std::filesystem::symlink_status(carpeta_ + f)); }
  std::string carpeta_;
  TextosGuion guion_;
};

TEST_F(FicherosTrack, DeleteOnlyOnYes) {
  guion_.respuesta = platform::kIdNo;
  EXPECT_EQ(v_.Accion_Elemento(758, track_, 0), 1);
  EXPECT_TRUE(Existe("vuelo.igc"));
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 1);
  guion_.respuesta = platform::kIdYes;
  EXPECT_EQ(v_.Accion_Elemento(758, track_, 0), 1);
  EXPECT_FALSE(Existe("vuelo.igc"));
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 0);
}

TEST_F(FicherosTrack, RenameStaysInTheFolderAndRefusesALink) {
  const std::string fuera = testenv::ScratchDir() + "stylus_fuera.igc";
  std::filesystem::remove(fuera);
  std::filesystem::create_symlink(fuera, carpeta_ + "enlace.igc");
  for (const char* nombre : {"enlace.igc", "../stylus_fuera.igc", ".."}) {
    SCOPED_TRACE(nombre);
    guion_.textos = {nombre};
    EXPECT_EQ(v_.Accion_Elemento(759, track_, 0), 1);
    EXPECT_EQ(std::string(track_->Nombre().Text()), carpeta_ + "vuelo.igc");
    EXPECT_TRUE(Existe("vuelo.igc"));
    EXPECT_FALSE(std::filesystem::exists(fuera)) << "nothing written through the link or outside";
  }
  guion_.textos = {"nuevo.igc"};
  EXPECT_EQ(v_.Accion_Elemento(759, track_, 0), 1);
  EXPECT_EQ(std::string(track_->Nombre().Text()), carpeta_ + "nuevo.igc");
  EXPECT_TRUE(Existe("nuevo.igc"));
  EXPECT_FALSE(Existe("vuelo.igc"));
}

// A track going by a name, not a file, the working folder holding the user's
// own file of that name: the rename changes the name alone, and the deletion
// asks whether to close the track and closes it alone. Before, the rename
// wrote the track into the working folder under the new name and deleted the
// user's file, as did the deletion.
TEST_F(FicherosTrack, ATrackWithoutAFileNeverTouchesTheWorkingFolder) {
  testenv::WorkingFolder en(carpeta_);
  std::ofstream(carpeta_ + "paseo") << "the user's own\n";
  const auto Intactos = [&] {
    EXPECT_EQ(testenv::FileText(carpeta_ + "paseo"), "the user's own\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta_), std::filesystem::directory_iterator()), 2)
        << "only vuelo.igc and the user's file";
  };
  track_->Pon_Nombre("paseo");
  guion_.textos = {"otro"};
  EXPECT_EQ(v_.Accion_Elemento(759, track_, 0), 1);
  EXPECT_EQ(std::string(track_->Nombre().Text()), "otro");
  Intactos();
  track_->Pon_Nombre("paseo");
  guion_.mensajes.clear();
  EXPECT_EQ(v_.Accion_Elemento(758, track_, 0), 1);
  EXPECT_EQ(guion_.mensajes, std::vector<std::string>{FormatLanguageText(LanguageText("ZarerADE", 365).Text(), "paseo").Text()})
      << "the question of a track without a file, not the deletion's";
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 0);
  Intactos();
}

// The windows' options sheet as the viewer sees it: each run noted by its
// mode, with what the user changes in it.
class DialogosOpcionesLapiz : public TDialogosPocket {
 public:
  void Muestra_Lista(TLista) override {}
  bool Elige_Mapa_Disponible(const TPuntoCoord&, DString&) override { return false; }
  void Muestra_Capas(TElementoGPS&) override {}
  bool Editor_Campos(TElementoGPS*) override { return false; }
  bool Elige_Campos(TstringConfig&) override { return false; }
  void Satelites() override {}
  void Elige_Canal() override {}
  bool Pide_Ficheros(int, const DString&, bool, bool, std::vector<DString>&) override { return false; }
  bool Parametros_Proyeccion(const DString&, TProyeccion&, int&, const TPuntoCoord*) override { return false; }
  bool Desplazamiento_Mapa(TElementoGPS&, vector2D&) override { return false; }
  void Grafica_Track(TVolGPS&) override {}
  bool Tramo_Track(TVolGPS&, int) override { return false; }
  void Edicion_Ruta(TRuta&) override {}
  void Muestra_Imagen(const DString&) override {}
  void Opciones(int modo) override {
    modos.push_back(modo);
    if (cambia) cambia();
  }
  std::vector<int> modos;
  std::function<void()> cambia;
};

// A map chosen among those available at the view's centre (327) opens as an
// entry of the map index does: a recent file once read, and not when its file
// has gone since.
TEST_F(Lapiz, AMapChosenAmongThoseAvailableIsARecentFileOnlyOnceRead) {
  class EligeMapa : public DialogosOpcionesLapiz {
   public:
    bool Elige_Mapa_Disponible(const TPuntoCoord&, DString& f) override {
      f = fichero.c_str();
      return true;
    }
    std::string fichero;
  } dialogos;
  v_.dialogos = &dialogos;
  Config().Recent_Maps.AddFirst("/antes.imp");
  dialogos.fichero = testenv::ScratchDir() + "stylus_ido.imp";
  EXPECT_TRUE(v_.Ejecuta_Comando(327, 0, ""));
  EXPECT_STREQ(Config().Recent_Maps.Entrada(0).Text(), "/antes.imp");
  dialogos.fichero = grueso_;
  EXPECT_TRUE(v_.Ejecuta_Comando(327, 0, ""));
  EXPECT_STREQ(Config().Recent_Maps.Entrada(0).Text(), grueso_.c_str());
  v_.dialogos = nullptr;
}

// Commands 501 and 1013 run the windows' options sheet (all pages / the
// communication page); a running source is restarted afterwards so that new
// port settings apply, and a datum changed in the sheet converts what is open.
TEST_F(Lapiz, OptionsSheetAftermath) {
  DialogosOpcionesLapiz hoja;
  v_.dialogos = &hoja;
  EXPECT_TRUE(v_.Ejecuta_Comando(501, 0, ""));
  EXPECT_EQ(v_.reanudaciones, 0) << "no source was running";

  v_.Flota.Arranca_MovingMap();
  const TPuntoCoord p = Utm(500000, kNorte);
  v_.Flota.Anyade_Punto(0, moviltest::Fix(p.lat, p.lon, 1717236000.0));
  ASSERT_TRUE(v_.Flota.Hay_Moviles_Activos());
  const int datum = Config().Datum;
  const TPuntoCoord antes = baliza_->posicion;
  hoja.cambia = [&] { Config().Datum.Set(datum == 0 ? 1 : 0); };
  EXPECT_TRUE(v_.Ejecuta_Comando(1013, 0, ""));
  EXPECT_EQ(hoja.modos, (std::vector<int>{0, 1}));
  EXPECT_EQ(v_.reanudaciones, 1);
  EXPECT_NE(baliza_->posicion.lat, antes.lat) << "the open waypoints follow the new datum";
  Config().Datum.Set(datum);
  v_.dialogos = nullptr;
}

TEST_F(Lapiz, CloseEveryTrackAndTheAddressMode) {
  TextosGuion guion;
  v_.Pon_Ficheros(&guion);
  guion.guarda = false;
  EXPECT_TRUE(v_.Ejecuta_Comando(709, 0, ""));
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 1) << "cancelled at the save question";
  guion.guarda = true;
  EXPECT_TRUE(v_.Ejecuta_Comando(709, 0, ""));
  EXPECT_EQ(v_.Coleccion_Tracks.Num_Tracks(), 0);
  v_.Pon_Ficheros(nullptr);
  v_.vista.SetPerspective(true);
  v_.vista.rotation = 0.5;
  EXPECT_TRUE(v_.Ejecuta_Comando(275, 0, ""));
  EXPECT_EQ(v_.modo_edicion, TVisor_TarvolinPocket::kModoDireccion);
  EXPECT_FALSE(v_.vista.IsPerspective());
  // The view keeps its heading; the mode's item chosen again ends it.
  EXPECT_NEAR(v_.vista.rotation, 0.5, 1e-12);
  EXPECT_TRUE(v_.Ejecuta_Comando(275, 0, ""));
  EXPECT_EQ(v_.modo_edicion, TVisor_TarvolinPocket::kModoNormal);
}

// The maps manager's one row operation: a row flagged loaded is unloaded.
TEST_F(Lapiz, MapsManagerRowUnloadsALoadedMap) {
  TChartBase* mapa = v_.Coleccion_Mapas.Mapa(0);
  const int n = v_.Coleccion_Mapas.Num_Mapas();
  mapa->Pon_Flag(kCargado);
  Accion_Mapa_Lista(v_, mapa);
  EXPECT_EQ(v_.Coleccion_Mapas.Busca_Mapa(grueso_.c_str()), nullptr);
  EXPECT_LE(v_.Coleccion_Mapas.Num_Mapas(), n);
}

}  // namespace
