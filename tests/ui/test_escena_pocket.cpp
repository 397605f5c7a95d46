// The handheld viewer's picture of a real scene: the calibrated sheet o37-122
// with its image (read by the program's raster plug-in), a track, a route, a
// waypoint and the own mobile receiving. Drawn alone at 96 and 192 DPI against
// golden pictures, and hosted by the main window in the real SDL window under
// a private X server, where the X server shows the same pixels as the headless
// screen given the same start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/visor_pocket.h"
#include "devices/datos_gps_actual.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "graphics/font.h"
#include "graphics/memory_dc.h"
#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/display_sdl.h"
#include "platform/spawn.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/geodesy/test_coord_util.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/ventana_real.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "ui/ficheros_elementos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/ganchos_ventana.h"
#include "ui/mensajes.h"
#include "ui/ventana_principal.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace escena_pocket {

using geotest::Coord;

// The sheet's image has 42.48 m pixels: the view shows it at its own scale.
constexpr double kPixelesPorMetro = 1.0 / 42.48;

void Baliza(TBalizas& set, const char* nombre, const TPuntoCoord& p) {
  auto* b = new TBaliza(&set);
  b->nombre = nombre;
  b->posicion = p;
  b->radio = 0;
  set.Anyade_Baliza(b, -1, false);
}

// The sheet, a track over it, a route of three waypoints (one named in
// Cyrillic, as the sheet's own places are), a waypoint of the current file
// and the own mobile at its last fix; the view north up on the scene's centre
// at the sheet's scale (a screen pixel an image pixel).
void Monta_Escena(TVisor_TarvolinPocket& v) {
  const std::string hoja = testenv::SharedTestdata() + "mapsoft2/ms2render/o37-122.map";
  // Opened as a file the user picks is: with its image.
  ASSERT_NE(v.Abre_Mapa(hoja.c_str(), 1, true, false), nullptr);
  v.Proyeccion_Vista_Mapa();
  auto* ruta = new TRuta(&v.Coleccion_Rutas);
  ruta->Pon_Color(0xC000C0);
  const char* const molino = "\xD0\x9C\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0";
  for (const auto& [nombre, lon, lat] :
       {std::tuple{"Ford", 36.62, 56.45}, {molino, 36.70, 56.55}, {"Camp", 36.79, 56.54}})
    Baliza(*ruta, nombre, Coord(lon, lat));
  v.Coleccion_Rutas.Anyade_Ruta(ruta);
  Baliza(*v.Retorna_Balizas_Actual(), "Spring", Coord(36.66, 56.46));
  // The first track is the moving map's own, made at the first fix, which its
  // mobile draws.
  v.Flota.Arranca_MovingMap();
  double s = 1717236000.0;
  // Three fixes a minute apart heading east-south-east: the mobile's live
  // track and its heading.
  for (const auto& [lon, lat] : {std::pair{36.72, 56.495}, {36.73, 56.4925}, {36.74, 56.49}}) {
    TDatosGPSActual fix;
    fix.position = Coord(lon, lat);
    fix.altitude = 180.0f;
    fix.time.FromSeconds(s += 60);
    fix.fix_valid = 1;
    fix.status = kEstadoRecibiendo;
    fix.satellites = 7;
    v.Flota.Anyade_Punto(0, fix);
  }
  auto* track = new TVolGPS(&v.Coleccion_Tracks);
  track->Pon_Color(0x0000E0);
  double t = 1717200000.0;  // an earlier trip
  for (const auto& [lon, lat] : {std::pair{36.60, 56.56}, {36.64, 56.52}, {36.66, 56.53}, {36.71, 56.48},
                                 {36.76, 56.47}, {36.80, 56.43}}) {
    auto* p = new TPuntVol;
    p->posicion = Coord(lon, lat);
    p->Pon_Segundos(t += 300);
    track->Anyade_Punto(p, false);
  }
  track->Recalculate();
  v.Coleccion_Tracks.Anyade_Track(track);
  v.vista.rotation = 0.0;
  v.vista.UpdateTransform();
  v.vista.CentreAt(Coord(36.70, 56.50), kPixelesPorMetro);
  v.vista.SetViewRect();
}

// Message boxes are not expected: each is kept and answered Yes.
std::vector<std::string>* g_avisos = nullptr;
int Anota_Aviso(uint32_t, const DString& texto, const DString&, unsigned) {
  if (g_avisos != nullptr) g_avisos->push_back(texto.Text());
  return 6;
}

class EscenaPocket : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_SHARED_TESTDATA();
    std::string por_que;
    if (!TFont::FontsAvailable(&por_que)) MISSING_REFERENCE() << por_que;
    DString errores;
    ASSERT_TRUE(ListaDatums().Lee_Datums(errores)) << errores.Text();
    ListaPlugIns().Carga_PlugIns(errores);
    Instala_Lectores_PlugIn();
    g_avisos = &avisos_;
    Instala_Manejador_Mensajes(Anota_Aviso, 0);
    Config().Cargar_Ultimos_Objetos.Set(false);
    Config().Extra_Toolbar.Set(true);
    Config().Ver_Mapa_Miniatura.Set(false);
    // The mobile records its live track (an earlier test may have switched
    // that off), which is saved when its viewer goes: into the scratch folder.
    Config().GravarTrack_MovingMap.Set(true);
    Config().Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
  }
  void TearDown() override {
    Instala_Manejador_Mensajes(nullptr, 0);
    Instala_Retencion_Elementos(nullptr);
    g_avisos = nullptr;
    EXPECT_TRUE(avisos_.empty()) << avisos_.front();
  }

  // The main window hosting a viewer with the scene on `ventanas`, its map
  // window drawn twice (the percentage plain); the screen row by row.
  std::vector<uint16_t> Pinta_Ventana(platform::WindowSystem& ventanas, const std::function<void()>& bombea) {
    std::vector<uint16_t> pixeles;
    TGanchosVentana ganchos(ventanas);
    TVisor_TarvolinPocket visor(ventanas.Screen());
    Instala_Ficheros_Dialogos(visor);
    TVentanaPrincipal principal(ventanas, visor);
    EXPECT_TRUE(principal.Crea());
    bombea();
    Monta_Escena(visor);
    for (int vez = 0; vez < 2; ++vez) {
      ventanas.Invalidate(principal.Mapa().Ventana(), nullptr, false);
      bombea();
    }
    const platform::Pixels565 s = ventanas.ScreenSurface();
    for (int y = 0; y < s.height; ++y) pixeles.insert(pixeles.end(), s.Row(y), s.Row(y) + s.width);
    return pixeles;
  }

  platform::ManualClock reloj_;
  platform::ScopedClock instala_reloj_{reloj_};
  uitest::IdiomaCargado idioma_;
  std::vector<std::string> avisos_;
};

// The repaint alone, a map view of 240 x 320 points: the sheet's image under
// the track, the route, the waypoint and the mobile, the sheet's name, the
// plain zoom percentage and the status cell.
TEST_F(EscenaPocket, RepaintOfTheCalibratedSheetAt96And192Dpi) {
  for (const int dpi : {96, 192}) {
    platform::ScreenModel pantalla;
    pantalla.dpi = dpi;
    pantalla.width = 240 * dpi / 96;
    pantalla.height = 320 * dpi / 96;
    TVisor_TarvolinPocket v(pantalla);
    v.vista.SetFixedRect(RectI(0, 0, pantalla.width, pantalla.height));
    v.vista.SetViewRect();
    ASSERT_NO_FATAL_FAILURE(Monta_Escena(v));
    MemoryDC destino;
    for (int vez = 0; vez < 2; ++vez) {  // the second draw shows the percentage plain
      ASSERT_TRUE(destino.Create(pantalla.width, pantalla.height));
      ASSERT_EQ(v.vista.BeginBackBuffer(destino.GetDC()), 1);
      v.Dibuja();
      v.vista.EndBackBuffer();
    }
    EXPECT_TRUE(golden::MatchesGolden(destino.Bitmap(), "ui/pocket_o37_" + std::to_string(dpi))) << dpi;
  }
}

// The same scene in the main window: the X server shows, pixel for pixel, the
// screen of a headless start (compared in the window's 16-bit colours, which
// the X server widens and the picture narrows back without loss).
TEST_F(EscenaPocket, TheRealWindowShowsTheHeadlessPicture) {
  if (!uitest::ServidorX().Running()) MISSING_REFERENCE() << "no real-window test: " << uitest::ServidorX().Why();
  if (!platform::ProgramInPath("import")) MISSING_REFERENCE() << "ImageMagick's import is not installed";
  const platform::ScreenModel pantalla = uitest::kPantallaReal;
  std::vector<uint16_t> esperado;
  {
    platform::HeadlessDisplay sin_ventana;
    platform::WindowSystem ventanas(pantalla, sin_ventana);
    esperado = Pinta_Ventana(ventanas, [&] { ventanas.RunUntilIdle(); });
  }
  std::string error;
  platform::SdlDisplay* display = uitest::PantallaReal(error);
  ASSERT_NE(display, nullptr) << error;
  const unsigned long xid = uitest::VentanaX();
  ASSERT_NE(xid, 0u) << "the window did not appear on the X server";
  platform::WindowSystem ventanas(pantalla, *display);
  std::vector<uint16_t> mostrado;
  const std::vector<uint16_t> pantalla_sdl = Pinta_Ventana(ventanas, [&] {
    ventanas.RunUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ventanas.RunUntilIdle();
  });
  // What reached the X server.
  const std::string fichero = testenv::ScratchDir() + "escena_pocket.rgb";
  ASSERT_TRUE(testenv::WaitUntil([&] {
    return guitest::WindowPixels565(xid, pantalla.width, pantalla.height, fichero, mostrado) &&
           mostrado == pantalla_sdl;
  }));
  ASSERT_EQ(mostrado.size(), esperado.size());
  int distintos = 0;
  for (size_t i = 0; i < esperado.size(); ++i) distintos += esperado[i] != mostrado[i];
  EXPECT_EQ(distintos, 0);
  // The sheet's image is on the screen, not only the map window's background.
  EXPECT_GT(std::set<uint16_t>(mostrado.begin(), mostrado.end()).size(), 1000u);
}

}  // namespace escena_pocket
