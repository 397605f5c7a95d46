// The handheld viewer: the whole map-window picture against its golden files
// at 96 and 192 DPI, the labels' user-activity and zoom-change rules on the
// test clock, the shared commands and the pause of GPS source 0 around a
// device transfer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/comandos_comunes.h"
#include "app/espacio_trabajo.h"
#include "app/estado_comandos.h"
#include "app/visor_pocket.h"
#include "app/visor_pocket_estado.h"
#include "elements/balizas.h"
#include "graphics/font.h"
#include "graphics/memory_dc.h"
#include "graphics/rgb565.h"
#include "platform/ui_queue.h"
#include "raster/abre_mapa.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/live/movil_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::kNorte;
using visortest::Utm;

class PocketPrueba : public TVisor_TarvolinPocket {
 public:
  using TVisor_TarvolinPocket::TVisor_TarvolinPocket;
  void Reanuda_MovingMap() override { ++reanudaciones; }
  void Actualiza_Interfaz() override { ++interfaz; }
  int reanudaciones = 0;
  int interfaz = 0;
};

// The colours as the 16-bit surface keeps them.
TColorIG En565(TColorIG c) { return ColourFrom565(Rgb565(c)); }
const TColorIG kTeal = En565(TColorIG(0, 85, 85));
const TColorIG kAmarillo = En565(TColorIG(255, 255, 140));

class VisorPocket : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    std::string why;
    if (!TFont::FontsAvailable(&why)) MISSING_REFERENCE() << why;
  }

  // A viewer on a screen of `dpi` whose map view is 240 x 320 points.
  std::unique_ptr<PocketPrueba> Visor(int dpi) {
    platform::ScreenModel pantalla;
    pantalla.dpi = dpi;
    pantalla.width = 240 * dpi / 96;
    pantalla.height = 320 * dpi / 96;
    auto v = std::make_unique<PocketPrueba>(pantalla);
    v->vista.SetFixedRect(RectI(0, 0, pantalla.width, pantalla.height));
    v->vista.SetViewRect();
    return v;
  }
  // The test map (no image: the background shows) with the view on its
  // centre at its own scale times `zoom`.
  static void Mapa(PocketPrueba& v, double zoom) {
    DString error;
    std::unique_ptr<TMapa> mapa = ::Abre_Mapa(visortest::Mapa_Utm("Sierra", 500000, kNorte, 0.01).c_str(), error);
    ASSERT_TRUE(mapa) << error.Text();
    bool marca = false;
    ASSERT_TRUE(v.Coleccion_Mapas.Anyade_Mapa(mapa.release(), 0, nullptr, marca));
    v.Proyeccion_Vista_Mapa();
    v.vista.rotation = 0.0;
    v.vista.UpdateTransform();
    v.vista.CentreAt(Utm(500000, kNorte), 0.01 * zoom * v.pantalla.dpi / 96);
    v.vista.SetViewRect();
  }
  // A track after the moving map's own (which the mobile draws).
  static void Track(PocketPrueba& v) {
    auto* t = new TVolGPS(&v.Coleccion_Tracks);
    t->Pon_Color(0xC00000);
    double s = 1717236000.0;
    for (const auto& [e, n] : {std::pair{480000.0, -9000.0}, {490000.0, 2000.0}, {505000.0, -3000.0},
                               {512000.0, 8000.0}}) {
      auto* p = new TPuntVol;
      p->posicion = Utm(e, kNorte + n);
      p->Pon_Segundos(s += 60);
      t->Anyade_Punto(p, false);
    }
    t->Recalculate();
    v.Coleccion_Tracks.Anyade_Track(t);
  }
  // A waypoint file and an active mobile around the centre.
  static void Escena(PocketPrueba& v) {
    TBalizas* set = v.Retorna_Balizas_Actual();
    auto* b = new TBaliza(set);
    b->nombre = "Refugio";
    b->posicion = Utm(494000, kNorte + 6000);
    b->radio = 0;
    set->Anyade_Baliza(b, -1, false);
    v.Flota.Arranca_MovingMap();
    const TPuntoCoord p = Utm(503000, kNorte - 4000);
    v.Flota.Anyade_Punto(0, moviltest::Fix(p.lat, p.lon, 1717236000.0));
  }
  const TDibIG& Dibuja(PocketPrueba& v) {
    int w = 0, h = 0;
    v.vista.GetSize(w, h);
    EXPECT_TRUE(destino_.Create(w, h));
    EXPECT_EQ(v.vista.BeginBackBuffer(destino_.GetDC()), 1);
    v.Dibuja();
    v.vista.EndBackBuffer();
    return destino_.Bitmap();
  }
  // Pixels of colour `c` in the rectangle.
  static int Cuenta(const TDibIG& b, const RectI& r, const TColorIG& c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += golden::ScreenPixel(b, x, y) == c;
    return n;
  }
  void Avanza(double segundos) { reloj_.Advance(static_cast<int64_t>(segundos * 1000.0)); }

  MemoryDC destino_;
};

TEST_F(VisorPocket, GoldenPictureAt96And192Dpi) {
  for (const int dpi : {96, 192}) {
    auto v = Visor(dpi);
    Mapa(*v, 1.0);
    Escena(*v);
    Track(*v);
    v->modo_edicion = TVisor_TarvolinPocket::kModoCreaBalizas;
    const TDibIG& b = Dibuja(*v);
    EXPECT_TRUE(golden::MatchesGolden(b, "app/pocket_" + std::to_string(dpi))) << dpi;
    // The status cell keeps its 36 x 42 pixels on both screens: with the
    // moving map on, its top third (14 rows) is blue, on 36 columns.
    const int w = 240 * dpi / 96;
    const TColorIG azul = golden::ScreenPixel(b, w - 1, 0);
    EXPECT_EQ(Cuenta(b, RectI(w - 40, 0, w, 20), azul), 36 * 14) << dpi;
  }
}

// A tilted view: the sky above the horizon, fading into the map over 16 rows
// (32 on a 192-DPI screen).
TEST_F(VisorPocket, TiltedViewHasTheSkyBand) {
  for (const int dpi : {96, 192}) {
    auto v = Visor(dpi);
    Mapa(*v, 1.0);
    Track(*v);
    v->vista.SetPerspective(true);
    v->vista.tilt = 0.8;
    ASSERT_TRUE(v->vista.UpdateTransform());
    const int h = v->vista.HorizonRow();
    ASSERT_GT(h, 20) << dpi;
    const TDibIG& b = Dibuja(*v);
    if (dpi == 96) EXPECT_TRUE(golden::MatchesGolden(b, "app/pocket_96_tilted"));
    const TColorIG cielo = En565(TColorIG(153, 204, 255));
    EXPECT_EQ(golden::ScreenPixel(b, 10, h - 1), cielo) << dpi;
    EXPECT_EQ(golden::ScreenPixel(b, 10, 0), cielo) << dpi;
    // The blend fades row by row: the first line is nearly the sky, the
    // band ends 15 or 31 rows below the horizon.
    const int n = dpi == 192 ? 32 : 16;
    const TColorIG fondo = golden::ScreenPixel(b, 10, h + n + 5);
    EXPECT_NE(golden::ScreenPixel(b, 10, h), fondo) << dpi;
    EXPECT_NE(golden::ScreenPixel(b, 10, h + n - 2), golden::ScreenPixel(b, 10, h)) << dpi;
    EXPECT_EQ(golden::ScreenPixel(b, 10, h + n - 1), fondo) << dpi;
  }
}

TEST_F(VisorPocket, WithNothingToShowOnlyTheStatusCellIsDrawn) {
  auto v = Visor(96);
  const TDibIG& b = Dibuja(*v);
  EXPECT_EQ(Cuenta(b, RectI(0, 0, 240, 40), kTeal), 0);
  EXPECT_EQ(Cuenta(b, RectI(0, 0, 240, 40), kAmarillo), 0);
}

TEST_F(VisorPocket, ZoomPercentageIsBoldOnlyOnTheDrawRightAfterAChange) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  // The teal box's height tells the plain (11 px) from the bold (16 px) text.
  const RectI bajo(240 - 65, 11, 240 - 33, 16);
  EXPECT_EQ(Cuenta(Dibuja(*v), bajo, kTeal), 0) << "never bold on the first draw";
  EXPECT_EQ(Cuenta(Dibuja(*v), bajo, kTeal), 0);
  EXPECT_TRUE(v->Ejecuta_Comando(101, 0, ""));
  EXPECT_GT(Cuenta(Dibuja(*v), bajo, kTeal), 0) << "bold right after the zoom";
  EXPECT_EQ(Cuenta(Dibuja(*v), bajo, kTeal), 0) << "plain at the next draw";
}

// A zoom of five digits (a map pixel on 802.5 screen pixels) shows its number
// whole: the box holds as much white text as the same text drawn alone.
TEST_F(VisorPocket, ZoomBoxHoldsAFiveDigitNumberWhole) {
  for (const int dpi : {96, 192}) {
    auto v = Visor(dpi);
    // The helper's zoom is in points: a map pixel on 802.5 screen pixels.
    Mapa(*v, 802.5 * 96 / dpi);
    const TDibIG& b = Dibuja(*v);
    const int escala = dpi / 96, derecha = 240 * escala - 33 * escala;
    MemoryDC solo;
    ASSERT_TRUE(solo.Create(400 * escala, 20 * escala));
    ASSERT_EQ(v->vista.BeginBackBuffer(solo.GetDC()), 1);
    v->vista.SetBrush(TColorIG(0, 85, 85));
    v->vista.SetPen(TColorIG(0, 85, 85), 1, kPenSolid);
    v->vista.Rectangle(RectI(0, 0, 400 * escala, 20 * escala));
    v->vista.CreateFont("Arial", 13 * escala, 400);
    const int ancho = v->vista.GetTextExtent(" 80250% ").x;
    v->vista.SetBkMode(kBkOpaque);
    v->vista.SetTextColor(TColorIG::White);
    v->vista.SetBkColor(TColorIG(0, 85, 85));
    RectI caja(0, 0, 400 * escala, 11 * escala);
    v->vista.DrawText(" 80250% ", caja, kDtBottom | kDtCenter | kDtSingleLine);
    v->vista.RestoreFont();
    v->vista.EndBackBuffer();
    const TColorIG blanco = En565(TColorIG::White);
    ASSERT_GT(ancho, 32 * escala) << dpi;
    EXPECT_EQ(Cuenta(b, RectI(derecha - ancho, 0, derecha, 11 * escala), blanco),
              Cuenta(solo.Bitmap(), RectI(0, 0, 400 * escala, 11 * escala), blanco))
        << dpi;
    // The box reaches the text's left end.
    EXPECT_EQ(golden::ScreenPixel(b, derecha - ancho, 0), kTeal) << dpi;
  }
}

TEST_F(VisorPocket, LabelsGoThirtySecondsAfterTheLastCommandAtTheNextRealTimeMessage) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  const RectI barra(0, 0, 240, 12);
  EXPECT_GT(Cuenta(Dibuja(*v), barra, kAmarillo), 0);
  Avanza(20);
  EXPECT_TRUE(v->Ejecuta_Comando(107, 0, ""));
  Avanza(29);
  v->MsgTiempoReal(0, nullptr);
  EXPECT_GT(Cuenta(Dibuja(*v), barra, kAmarillo), 0) << "29 s after the command";
  Avanza(2);
  EXPECT_GT(Cuenta(Dibuja(*v), barra, kAmarillo), 0) << "only a real-time message hides it";
  v->MsgTiempoReal(0, nullptr);
  const TDibIG& b = Dibuja(*v);
  EXPECT_EQ(Cuenta(b, barra, kAmarillo), 0);
  EXPECT_EQ(Cuenta(b, barra, kTeal), 0);
  EXPECT_TRUE(v->Ejecuta_Comando(107, 0, ""));
  EXPECT_GT(Cuenta(Dibuja(*v), barra, kAmarillo), 0) << "a command brings it back";
  Config().Ver_Hints_Mapa.Set(!Config().Ver_Hints_Mapa);
  Config().Ver_Hints_Mapa.Set(!Config().Ver_Hints_Mapa);
}

// Each command of the table from the same settings: the setting it changes
// and its value after one and after two presses.
TEST_F(VisorPocket, SharedCommandsChangeTheirSettings) {
  TConfig& c = Config();
  struct Caso {
    int id;
    TintConfig* ajuste;
    int inicial, una, dos;
  };
  const Caso casos[] = {
      {216, &c.CenterMode_MovingMap, 1, 3, 0},  // back to 0, not to the earlier 1
      {217, &c.CenterMode_MovingMap, 3, 2, 0},
      {218, &c.CenterMode_MovingMap, 2, 1, 1},
      {219, &c.CenterMode_MovingMap, 2, 0, 0},
      {206, &c.CambioMapa_MovingMap, 3, 1, 0},
      {206, &c.CambioMapa_MovingMap, 0, 1, 0},
      {231, &c.CambioMapa_MovingMap, 1, 2, 0},
      {270, &c.Autozoom_MovingMap, 0, 1, 0},
      {276, &c.OffRoadOnRoadMode, 2, 0, 1},
  };
  auto v = Visor(96);
  for (const Caso& k : casos) {
    k.ajuste->Set(k.inicial);
    EXPECT_TRUE(v->Ejecuta_Comando(k.id, 0, ""));
    EXPECT_EQ(*k.ajuste, k.una) << k.id;
    EXPECT_TRUE(v->Ejecuta_Comando(k.id, 0, ""));
    EXPECT_EQ(*k.ajuste, k.dos) << k.id;
  }
  c.OffRoadOnRoadMode.Set(1);
  // The live sending goes on only with a server named.
  const DString web = c.GPRS_Web_Host.Get();
  c.GPRS_Web_Host.Set("127.0.0.1:1");
  TboolConfig* const conmutados[] = {&c.Ver_Hints_Mapa, &c.Vision_Nocturna, &c.Mostrar_Vectores_Vel_Accel,
                                     &c.Mostrar_Radio_Giro, &c.Usar_Linea_Proa, &c.Elastic_Line,
                                     &c.GPRS_Sending_Enabled, &c.Pintar_RecuadrosMapas,
                                     &c.Pintar_Grid_Todo__DEM};
  const int ids[] = {107, 129, 213, 220, 222, 226, 260, 329, 652};
  for (size_t i = 0; i < std::size(ids); ++i) {
    const bool antes = *conmutados[i];
    EXPECT_TRUE(v->Ejecuta_Comando(ids[i], 0, ""));
    EXPECT_EQ(*conmutados[i], !antes) << ids[i] << " " << conmutados[i]->Key().Text();
    EXPECT_TRUE(v->Ejecuta_Comando(ids[i], 0, ""));
    EXPECT_EQ(*conmutados[i], antes) << ids[i];
  }
  c.GPRS_Web_Host.Set(web);
}

TEST_F(VisorPocket, AnIdOutsideTheTableIsRefusedAndChangesNothing) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  const double escala = v->vista.GetScale();
  const int modo = Config().CenterMode_MovingMap;
  // Ids no list offers and no row takes: 127, 271 and 2501 on only hold a state.
  for (const int id : {0, 100, 127, 271, 999, 2501, 2508, 2511, 30000}) EXPECT_FALSE(v->Ejecuta_Comando(id, 0, "")) << id;
  EXPECT_EQ(v->vista.GetScale(), escala);
  EXPECT_EQ(Config().CenterMode_MovingMap, modo);
  EXPECT_EQ(v->interfaz, 0);
}

TEST_F(VisorPocket, ZoomAndRotationCommandsMoveTheView) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  const double escala = v->vista.GetScale();
  EXPECT_TRUE(v->Ejecuta_Comando(101, 0, ""));
  EXPECT_NEAR(v->vista.GetScale(), escala / 0.8, escala * 1e-9);
  EXPECT_TRUE(v->Ejecuta_Comando(102, 0, ""));
  EXPECT_NEAR(v->vista.GetScale(), escala, escala * 1e-9);
  EXPECT_TRUE(v->Ejecuta_Comando(145, 0, ""));
  EXPECT_NEAR(v->vista.rotation, 0.2617993877991494, 1e-12);
  EXPECT_TRUE(v->Ejecuta_Comando(146, 0, ""));
  EXPECT_NEAR(v->vista.rotation, 0.0, 1e-12);
  // The map's own scale (0.01 pixels a metre) times the command's factor.
  for (const auto& [id, factor] : {std::pair{119, 2.0}, {120, 1.0}, {121, 0.5}, {122, 0.25}, {124, 0.75}}) {
    EXPECT_TRUE(v->Ejecuta_Comando(id, 0, ""));
    EXPECT_NEAR(v->vista.GetScale(), 0.01 * factor, 1e-9) << id;
    // The data fields of zoom and scale read the same view.
    EXPECT_NEAR(v->Retorna_Zoom(), factor, 1e-9) << id;
    EXPECT_NEAR(v->Retorna_Escala(), 1.0 / factor, 1e-9) << id;
  }
  v->vista.rotation = 0.3;
  v->vista.UpdateTransform();
  EXPECT_TRUE(v->Ejecuta_Comando(106, 0, ""));
  EXPECT_EQ(v->vista.rotation, 0.0);
}

TEST_F(VisorPocket, OverviewGetsTheVisibleArea) {
  struct Vista_General : TVentanaVistaGeneral {
    void Muestra() override { ++abierta; }
    void Oculta() override {
      --abierta;
      Config().Ver_Mapa_Miniatura.Set(false);
    }
    bool Rectangulo_Cliente(RectI& r) override {
      r = RectI(0, 0, 100, 100);
      return true;
    }
    void Muestra_Area(const RectI& t, const RectI& r) override {
      todo = t;
      areas.push_back(r);
    }
    std::vector<RectI> areas;
    RectI todo;
    int abierta = 0;
  } general;
  auto v = Visor(96);
  Mapa(*v, 1.0);
  v->vista_general = &general;
  v->ApplyAction(0, nullptr);  // the view learns the extent of the data
  Config().Ver_Mapa_Miniatura.Set(false);
  v->Actualiza_Vista_General();
  EXPECT_TRUE(general.areas.empty());
  Config().Ver_Mapa_Miniatura.Set(true);
  v->Actualiza_Vista_General();
  ASSERT_EQ(general.areas.size(), 1u);
  const RectI& a = general.areas[0];
  // The view shows about a quarter by a third of the 100 km map.
  EXPECT_NEAR(a.Width(), 24, 2);
  EXPECT_NEAR(a.Height(), 32, 2);
  EXPECT_EQ(v->rectangulo_vista_general.right, 100);
  // The square map fills the square overview (but for rounding).
  EXPECT_EQ(general.todo.left, 0);
  EXPECT_EQ(general.todo.top, 0);
  EXPECT_EQ(general.todo.right, 100);
  EXPECT_NEAR(general.todo.bottom, 100, 2);

  // Command 109 closes it and opens it again, with the area at once.
  EXPECT_TRUE(v->Ejecuta_Comando(109, 0, ""));
  EXPECT_EQ(general.abierta, -1);
  EXPECT_FALSE(Config().Ver_Mapa_Miniatura);
  EXPECT_TRUE(v->Ejecuta_Comando(109, 0, ""));
  EXPECT_EQ(general.abierta, 0);
  EXPECT_TRUE(Config().Ver_Mapa_Miniatura);
  EXPECT_EQ(general.areas.size(), 2u);
}

TEST_F(VisorPocket, TrackUpOffLeavesTheViewTurnedUntilTheNextFix) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  Config().TrackUp_MovingMap.Set(true);
  v->vista.rotation = 0.7;
  EXPECT_TRUE(v->Ejecuta_Comando(221, 0, ""));
  EXPECT_FALSE(Config().TrackUp_MovingMap);
  // Slightly off north: the moving-map repaint of the next fix sees a turned
  // view and brings it back to 0.
  EXPECT_DOUBLE_EQ(v->vista.rotation, 0.01);
}

TEST_F(VisorPocket, NewWaypointFileBecomesTheCurrentOne) {
  auto v = Visor(96);
  TBalizas* antes = v->Retorna_Balizas_Actual();
  EXPECT_TRUE(v->Ejecuta_Comando(413, 0, ""));
  TBalizas* nuevo = v->Retorna_Balizas_Actual();
  EXPECT_NE(nuevo, antes);
  // Marked, so that it gets a name; an empty file is never offered for saving.
  EXPECT_TRUE(nuevo->Tiene_Flag(kFlagModificado));
  EXPECT_EQ(nuevo->Num_Balizas(), 0);
}

TEST_F(VisorPocket, ANamedWaypointNeedsAnActiveMobile) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  TBalizas* set = v->Retorna_Balizas_Actual();
  EXPECT_TRUE(v->Ejecuta_Comando(215, 0, "Fuente"));
  EXPECT_EQ(set->Num_Balizas(), 0);
  Escena(*v);
  const int antes = set->Num_Balizas();
  EXPECT_TRUE(v->Ejecuta_Comando(215, 0, "Fuente"));
  ASSERT_EQ(set->Num_Balizas(), antes + 1);
  EXPECT_STREQ(set->Retorna_Baliza(antes)->nombre.Text(), "Fuente");
}

// A device transfer that fails by an exception still restarts source 0.
TEST_F(VisorPocket, APausedSourceIsRestartedWhenTheTransferThrows) {
  auto v = Visor(96);
  Mapa(*v, 1.0);
  {
    TGPSPausado pausa(*v);  // no mobile: nothing to pause or restart
  }
  EXPECT_EQ(v->reanudaciones, 0);
  Escena(*v);
  ASSERT_TRUE(v->Flota.Hay_Moviles_Activos());
  EXPECT_THROW(
      {
        TGPSPausado pausa(*v);
        EXPECT_FALSE(v->Flota.Hay_Moviles_Activos());
        throw std::runtime_error("the device stopped answering");
      },
      std::runtime_error);
  EXPECT_EQ(v->reanudaciones, 1);
}

TEST_F(VisorPocket, DeferredStartRestoresTheWorkspaceOnceAndDeletesIt) {
  auto v = Visor(96);
  const DString fichero = Ruta_Espacio_Trabajo_Automatico();
  std::filesystem::create_directories(std::filesystem::path(fichero.Text()).parent_path());
  for (const char* linea : {"", "/reloadmenu"}) {
    { std::ofstream(fichero.Text()) << "[Perfil]\n"; }
    ASSERT_TRUE(std::ifstream(fichero.Text()).good()) << fichero.Text();
    v->Inicio_Diferido(linea);
    EXPECT_FALSE(std::ifstream(fichero.Text()).good()) << linea;
  }
  // A file on the command line is opened instead, also by an absolute path
  // (which starts with '/' as the options do): the workspace stays.
  { std::ofstream(fichero.Text()) << "[Perfil]\n"; }
  int interfaz = v->interfaz;
  v->Inicio_Diferido((testenv::ScratchDir() + "no_such_track.gpx").c_str());
  EXPECT_TRUE(std::ifstream(fichero.Text()).good());
  EXPECT_EQ(v->interfaz, interfaz + 1);
  interfaz = v->interfaz;
  Config().Cargar_Ultimos_Objetos.Set(false);
  v->Inicio_Diferido("");
  EXPECT_TRUE(std::ifstream(fichero.Text()).good()) << "left alone with the setting off";
  EXPECT_EQ(v->interfaz, interfaz);
  std::remove(fichero.Text());
}

TEST_F(VisorPocket, RefreshAndSourceErrorsArePostedToTheirWindows) {
  TVisor_TarvolinPocket v;
  auto cola = std::make_shared<platform::UiQueue>();
  constexpr platform::WinHandle kPrincipal = 3, kMapa = 4;
  cola->OpenWindow(kPrincipal);
  cola->OpenWindow(kMapa);
  v.Asigna_Ventana(cola, kPrincipal);
  v.Asigna_Ventana_Mapa(cola, kMapa);
  v.Actualiza_Interfaz();
  EXPECT_TRUE(cola->IsQueued(kMapa, kMsgActualizaInterfaz));
  EXPECT_FALSE(cola->IsQueued(kPrincipal, kMsgActualizaInterfaz));
  v.Avisa_Error_Fuente("port lost");
  EXPECT_TRUE(cola->IsQueued(kPrincipal, kMsgErrorFuente));
}

TEST_F(VisorPocket, CommandStatesReadTheViewer) {
  auto v = Visor(96);
  TEstadoComandosPocket estado(*v);
  EXPECT_TRUE(estado.Vista_Vacia());
  Mapa(*v, 1.0);
  EXPECT_FALSE(estado.Vista_Vacia());
  EXPECT_FALSE(estado.Editando_Puntos());
  v->modo_edicion = TVisor_TarvolinPocket::kModoEditaElemento;
  EXPECT_TRUE(estado.Editando_Puntos());
  EXPECT_TRUE(v->Editando_Puntos());
  v->pantalla_completa = 1;
  EXPECT_TRUE(estado.Menu_Vista_Vacia());
  v->vista.mode = TZoomScrolls::kModeZoomRect;
  EXPECT_EQ(estado.Modo_Interaccion(), TZoomScrolls::kModeZoomRect);
}

}  // namespace
