// The data model's drawing: a small scene of every kind it draws (background,
// map-index outline, route, tracks, points of interest, waypoint file) against
// its golden picture; the quick drawing without the outlines; the moving map's
// own track left to its mobile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/datos_tarvolin.h"
#include "graphics/font.h"
#include "graphics/memory_dc.h"
#include "services/config.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/graphics/map_view_util.h"
#include "tracks/punt_vol.h"

namespace {

class ModeloDibujo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

// The grey of the map-index outlines (the setting's default).
const TColorIG kMarco(0x50, 0x50, 0x50);

class DibujoModeloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!TFont::FontsAvailable(&why)) MISSING_REFERENCE() << why;
    elemtest::CargaEntorno();
    viewtest::PlaceUtmView(vista, RectI(0, 0, 240, 320));
    Config().Multiples_WaypointFiles.Set(true);
    Config().Color_Fondo_Mapa.Set(0xD8F0E8);
    Config().Pintar_RecuadrosMapas.Set(true);
    Config().Dir_Mapas_Marcos.Set("");
    Llena();
  }
  void TearDown() override { Config().Color_Fondo_Mapa.Set(0xFFFFFF); }

  TPuntoCoord En(double x, double y) {
    TPuntoCoord p;
    EXPECT_TRUE(vista.ScreenToWorldD(vector2D(x, y), p));
    return p;
  }
  TBaliza* Baliza(TBalizas& set, const char* nombre, double x, double y) {
    auto* b = new TBaliza(&set);
    b->nombre = nombre;
    b->posicion = En(x, y);
    b->radio = 0;
    set.Anyade_Baliza(b, -1, false);
    return b;
  }
  TVolGPS* Track(uint32_t color, std::initializer_list<std::pair<double, double>> puntos) {
    auto* t = new TVolGPS(&m.Coleccion_Tracks);
    t->Pon_Color(color);
    double s = 1719792000.0;
    for (const auto& [x, y] : puntos) {
      auto* p = new TPuntVol;
      p->posicion = En(x, y);
      p->Pon_Segundos(s += 60);
      t->Anyade_Punto(p, false);
    }
    t->Recalculate();
    m.Coleccion_Tracks.Anyade_Track(t);
    return t;
  }

  // A map sheet of the index (1000 m square on the view's centre, UTM 31)
  // whose outline is a 100-pixel square; a route, two tracks, a point of
  // interest and a waypoint file.
  void Llena() {
    TPuntoUTM c;
    viewtest::kCentre.A_UTM(c, -1);
    char puntos[200];
    std::snprintf(puntos, sizeof puntos, "P0=0,0,31T,%.3f,%.3f\r\nP1=1000,1000,31T,%.3f,%.3f\r\n", c.x - 500, c.y + 500,
                  c.x + 500, c.y - 500);
    const std::string carpeta = testenv::ScratchDir() + "model_drawing/";
    std::filesystem::create_directories(carpeta);
    std::ofstream(carpeta + "sheet.imp", std::ios::binary)
        << "Tarvolin MAP "
           "File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS "
           "84\r\nCoordinates=0\r\n</Header>\r\n"
           "<Map>\r\nBitmap=sheet.jpg\r\nBitmapWidth=1000\r\nBitmapHeight="
           "1000\r\nBitsPerPixel=24\r\n</Map>\r\n"
           "<Calibration>\r\n"
        << puntos << "</Calibration>\r\n";
    ASSERT_TRUE(m.Indice_Mapas->Anyade_Mapa((carpeta + "sheet.imp").c_str()));

    auto* ruta = new TRuta(&m.Coleccion_Rutas);
    ruta->Pon_Color(0x0000C0);
    Baliza(*ruta, "R1", 30, 40);
    Baliza(*ruta, "R2", 200, 70);
    Baliza(*ruta, "R3", 150, 290);
    m.Coleccion_Rutas.Anyade_Ruta(ruta);
    primero = Track(0xC00000, {{10, 250}, {60, 200}, {110, 230}, {230, 150}});
    segundo = Track(0x008000, {{20, 300}, {90, 120}, {140, 180}, {220, 20}});
    m.POIs = std::make_unique<TBalizas>();
    Baliza(*m.POIs, "Fuel", 60, 100);
    auto* set = new TBalizas;
    set->Pon_Nombre("scene.wpt");
    Baliza(*set, "Camp", 180, 240);
    Baliza(*set, "Ford", 100, 150);
    m.Anyade_Balizas(set);
  }

  // The model drawn into a picture of the view's size.
  const TDibIG& Dibuja(bool rapido) {
    EXPECT_TRUE(destino.Create(240, 320));
    EXPECT_EQ(vista.BeginBackBuffer(destino.GetDC()), 1);
    vista.Clear(TColorIG::White);
    m.Dibuja_Elementos(vista, rapido);
    vista.EndBackBuffer();
    return destino.Bitmap();
  }
  static int Cuenta(const TDibIG& b, const TColorIG& c) {
    int n = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) n += golden::ScreenPixel(b, x, y) == c;
    return n;
  }

  IDC_Tarvolin vista;
  MemoryDC destino;
  ModeloDibujo m;
  TVolGPS* primero = nullptr;
  TVolGPS* segundo = nullptr;
};

TEST_F(DibujoModeloTest, GoldenScene) {
  EXPECT_TRUE(golden::MatchesGolden(Dibuja(false), "app/model_scene"));
  // Every track drawn to its end: a mobile's drawing goes on from there.
  EXPECT_EQ(primero->estadisticas.ultimo_dibujado, 3);
  EXPECT_EQ(segundo->estadisticas.ultimo_dibujado, 3);
}

TEST_F(DibujoModeloTest, QuickDrawingLeavesTheIndexOutlinesOut) {
  // The outline: two sides of 100 pixels and two of 101 between the four
  // corners.
  const int completo = Cuenta(Dibuja(false), kMarco);
  EXPECT_GT(completo, 350);
  EXPECT_EQ(Cuenta(Dibuja(true), kMarco), 0);
  Config().Pintar_RecuadrosMapas.Set(false);
  EXPECT_EQ(Cuenta(Dibuja(false), kMarco), 0);
  Config().Pintar_RecuadrosMapas.Set(true);
  Config().Dir_Mapas_Marcos.Set("/elsewhere/");
  EXPECT_EQ(Cuenta(Dibuja(false), kMarco), 0);
  Config().Dir_Mapas_Marcos.Set("");
}

TEST_F(DibujoModeloTest, TheMovingMapsOwnTrackIsLeftToItsMobile) {
  m.Flota.Arranca_MovingMap();
  ASSERT_TRUE(m.Flota.MovingMap_Activo());
  const TDibIG& b = Dibuja(false);
  EXPECT_EQ(primero->estadisticas.ultimo_dibujado, -1);
  EXPECT_EQ(segundo->estadisticas.ultimo_dibujado, 3);
  EXPECT_EQ(Cuenta(b, TColorIG(0, 0, 0xC0)), 0) << "the first track is not drawn";
  m.Flota.Para_MovingMap();
  EXPECT_GT(Cuenta(Dibuja(false), TColorIG(0, 0, 0xC0)), 100);
  EXPECT_EQ(primero->estadisticas.ultimo_dibujado, 3);
}

}  // namespace
