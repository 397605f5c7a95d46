// The data model's hit tests under a tap: the 10-pixel Manhattan limit for each
// kind of waypoint and for route legs, the answers of the tree-pruned searches
// against plain loops with nothing pruned over every route and waypoint, and the
// outlines of the map index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/datos_tarvolin.h"
#include "elements/polilinea_coords.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/app/toque_plano.h"
#include "tests/graphics/map_view_util.h"

namespace {

class ModeloToques : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

class ToquesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    viewtest::PlaceUtmView(vista, RectI(0, 0, 240, 320));
    Config().Multiples_WaypointFiles.Set(true);
  }
  // The position under the centre of pixel (x, y).
  TPuntoCoord En(double x, double y) {
    TPuntoCoord p;
    EXPECT_TRUE(vista.ScreenToWorldD(vector2D(x + 0.5, y + 0.5), p));
    return p;
  }
  IDC_Tarvolin vista;
};

TBaliza* Baliza_En(TBalizas& set, const TPuntoCoord& p) {
  auto* b = new TBaliza(&set);
  b->posicion = p;
  set.Anyade_Baliza(b, -1, false);
  return b;
}

// 9 pixels away (|dx| + |dy|) hits, 10 does not, for every kind the tap looks
// at; a leg is hit below 10 pixels straight from it.
TEST_F(ToquesTest, TenPixelsManhattanIsOutOfReachForEveryKind) {
  enum Tipo { kFichero, kRuta, kMovil, kTramo };
  struct Caso {
    Tipo tipo;
    int dx, dy;
    bool tocada;
  } casos[] = {
      {kFichero, 9, 0, true}, {kFichero, 10, 0, false}, {kFichero, 4, -5, true}, {kFichero, -5, 5, false},
      {kRuta, 0, 9, true},    {kRuta, 0, -10, false},   {kRuta, -3, 6, true},    {kRuta, 7, 3, false},
      {kMovil, -9, 0, true},  {kMovil, 6, 4, false},    {kMovil, 1, 8, true},    {kMovil, 0, 10, false},
      {kTramo, 0, 9, true},   {kTramo, 0, -10, false},  {kTramo, 0, 3, true},
  };
  const PointI toque(100, 100);
  const TPuntoCoord en_toque = En(100, 100);
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "kind " << c.tipo << " at " << c.dx << "," << c.dy);
    ModeloToques m;
    const TPuntoCoord p = En(100 + c.dx, 100 + c.dy);
    TBaliza* esperada = nullptr;
    if (c.tipo == kFichero) {
      auto* set = new TBalizas;
      esperada = Baliza_En(*set, p);
      m.Anyade_Balizas(set);
    } else if (c.tipo == kRuta || c.tipo == kTramo) {
      auto* ruta = new TRuta(&m.Coleccion_Rutas);
      // A leg across the tap (its waypoints far from it), or a waypoint near it
      // whose leg leads away from the tap.
      Baliza_En(*ruta, c.tipo == kTramo ? En(20, 100 + c.dy) : En(100 + 20 * c.dx, 100 + 20 * c.dy));
      esperada = Baliza_En(*ruta, c.tipo == kTramo ? En(180, 100 + c.dy) : p);
      m.Coleccion_Rutas.Anyade_Ruta(ruta);
    } else {
      auto movil = m.Flota.Retorna_Movil(m.Flota.Anyade_Movil(1, "friend"));
      movil->baliza_posicion = std::make_unique<TBaliza>();
      movil->baliza_posicion->posicion = p;
      esperada = movil->baliza_posicion.get();
    }
    double mejor = -1;
    TBaliza* b = m.Busca_Baliza_Punto(toque, en_toque, mejor, vista);
    EXPECT_EQ(b, c.tocada && c.tipo != kTramo ? esperada : nullptr);
    if (c.tipo == kFichero || c.tipo == kRuta) EXPECT_EQ(mejor, std::abs(c.dx) + std::abs(c.dy));

    int ruta = -2, baliza = -2, tramo = -2;
    m.Busca_Ruta_Punto(en_toque, mejor, ruta, baliza, toque, tramo, vista);
    if (c.tipo == kRuta) {
      EXPECT_EQ(ruta, c.tocada ? 0 : -1);
      EXPECT_EQ(baliza, c.tocada ? 1 : -1);
      EXPECT_EQ(tramo, -1);
    } else if (c.tipo == kTramo) {
      // The leg is found at its distance; the caller takes it below 10 pixels.
      EXPECT_EQ(ruta, 0);
      EXPECT_EQ(baliza, -1);
      EXPECT_EQ(tramo, 0);
      EXPECT_NEAR(mejor, std::abs(c.dy), 1e-6);
      EXPECT_EQ(mejor < 10, c.tocada);
    }
  }
}

// A leg along its own polyline is hit within 3 pixels of the polyline, not of
// the straight line between its waypoints; the last such leg wins at 0.
TEST_F(ToquesTest, ALegWithItsPolylineIsHitAlongThePolyline) {
  ModeloToques m;
  auto* ruta = new TRuta(&m.Coleccion_Rutas);
  Baliza_En(*ruta, En(20, 100));
  Baliza_En(*ruta, En(180, 100));
  auto* polilinea = new TPolilineaCoords;
  for (const auto& [x, y] : {std::pair{20, 100}, {100, 160}, {180, 100}}) polilinea->Inserta_Punto(En(x, y));
  polilinea->Calcula_Caja();
  ruta->Retorna_Baliza(0)->Pon_Polilinea_Tramo(polilinea);
  ruta->Marca_Modificado();
  m.Coleccion_Rutas.Anyade_Ruta(ruta);
  struct Caso {
    int x, y;
    int tramo;
  } casos[] = {{100, 158, 0}, {60, 130, 0}, {100, 100, -1}, {100, 150, -1}};
  for (const Caso& c : casos) {
    double mejor = 5;
    int r = -2, b = -2, t = -2;
    m.Busca_Ruta_Punto(En(c.x, c.y), mejor, r, b, PointI(c.x, c.y), t, vista);
    EXPECT_EQ(t, c.tramo) << c.x << "," << c.y;
    EXPECT_EQ(mejor, c.tramo == 0 ? 0.0 : -1.0) << c.x << "," << c.y;
  }
}

// 300 routes and a file of 3,000 waypoints over the view (some routes hidden):
// every tap finds what the plain loops find, within the reach of the tap.
TEST_F(ToquesTest, PrunedSearchesAnswerAsThePlainLoops) {
  ModeloToques m;
  std::mt19937 g(17);
  std::uniform_real_distribution<double> x(-40, 280), y(-40, 360);
  auto* set = new TBalizas;
  for (int i = 0; i < 3000; ++i) Baliza_En(*set, En(x(g), y(g)));
  m.Anyade_Balizas(set);
  for (int r = 0; r < 300; ++r) {
    auto* ruta = new TRuta(&m.Coleccion_Rutas);
    for (int i = 0; i < 10; ++i) Baliza_En(*ruta, En(x(g), y(g)));
    if (r % 7 == 3) ruta->Pon_Flag(kFlagVisible, false);
    m.Coleccion_Rutas.Anyade_Ruta(ruta);
  }
  std::uniform_int_distribution<int> tx(0, 239), ty(0, 319);
  int tocadas = 0, tramos = 0;
  for (int k = 0; k < 400; ++k) {
    // Every fourth tap right on a route's waypoint.
    PointI t(tx(g), ty(g));
    if (k % 4 == 0)
      ASSERT_TRUE(vista.WorldToScreen(m.Coleccion_Rutas.Ruta(k % 300)->Retorna_Baliza(k % 10)->posicion, t));
    const TPuntoCoord pos = En(t.x, t.y);
    const toqueplano::Respuesta ref = toqueplano::Toque(m, t, pos, vista);
    toqueplano::Respuesta r;
    double mejor = -1;
    r.baliza = m.Busca_Baliza_Punto(t, pos, mejor, vista);
    m.Busca_Ruta_Punto(pos, r.mejor_ruta, r.ruta, r.baliza_ruta, t, r.tramo, vista);
    EXPECT_TRUE(toqueplano::Igual(r, ref)) << k << ": waypoint " << r.baliza << " for " << ref.baliza << ", route "
                                           << r.ruta << " waypoint " << r.baliza_ruta << " leg " << r.tramo << " at "
                                           << r.mejor_ruta << " for " << ref.ruta << " " << ref.baliza_ruta << " "
                                           << ref.tramo << " at " << ref.mejor_ruta;
    tocadas += ref.baliza != nullptr;
    tramos += ref.tramo >= 0 && ref.mejor_ruta < 10;
  }
  // The taps cover both outcomes.
  EXPECT_GT(tocadas, 100);
  EXPECT_GT(tramos, 10);
}

// A map definition of 1000 x 1000 pixels at 1 pixel per metre centred on the
// view's centre (UTM zone 31): its outline is a 100-pixel square on the view.
std::string Mapa_Indice(const std::string& carpeta) {
  TPuntoUTM c;
  viewtest::kCentre.A_UTM(c, -1);
  char puntos[200];
  std::snprintf(puntos, sizeof puntos, "P0=0,0,31T,%.3f,%.3f\r\nP1=1000,1000,31T,%.3f,%.3f\r\n", c.x - 500, c.y + 500,
                c.x + 500, c.y - 500);
  std::filesystem::create_directories(carpeta);
  const std::string ruta = carpeta + "sheet.imp";
  std::ofstream(ruta, std::ios::binary) << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS "
                                           "84\r\nCoordinates=0\r\n</Header>\r\n"
                                           "<Map>\r\nBitmap=sheet.jpg\r\nBitmapWidth=1000\r\nBitmapHeight="
                                           "1000\r\nBitsPerPixel=24\r\n</Map>\r\n"
                                           "<Calibration>\r\n"
                                        << puntos << "</Calibration>\r\n";
  return ruta;
}

TEST_F(ToquesTest, MapIndexOutlinesUnderTheTap) {
  ModeloToques m;
  const std::string carpeta = testenv::ScratchDir() + "index_outline/";
  ASSERT_TRUE(m.Indice_Mapas->Anyade_Mapa(Mapa_Indice(carpeta).c_str()));
  // The outline's corners lie at (70, 110) and (170, 210). A map with its
  // border polyline is hit within 3 pixels of it, at 0; without one, its
  // corners (Manhattan, plus 1) and its sides (straight) give the distance.
  struct Caso {
    bool borde;
    int x, y;
    double mejor;
    bool recuadros = true;
    const char* carpeta_marcos = "";
  } casos[] = {
      {true, 120, 112, 0},                        // 2 pixels inside the top side
      {true, 120, 114, -1},                       // 4 pixels inside
      {true, 120, 112, -1, false},                // outlines off
      {true, 120, 112, -1, true, "/elsewhere/"},  // another folder
      {true, 120, 112, 0, true, nullptr},         // the map's own folder
      {false, 120, 112, 2},                       // 2 pixels inside the top side
      {false, 68, 108, 5},                        // off the corner: its 4, plus 1 (no side's foot)
      {false, 120, 160, 50},                      // the middle: 50 from every side
      {false, 20, 20, 141},                       // far away: the nearest corner, plus 1
  };
  for (const Caso& c : casos) {
    if (!c.borde) m.Indice_Mapas->Mapa(0)->borde.Vacia_Puntos();
    Config().Pintar_RecuadrosMapas.Set(c.recuadros);
    Config().Dir_Mapas_Marcos.Set(c.carpeta_marcos ? c.carpeta_marcos : carpeta.c_str());
    double mejor = 7;
    int indice = 7;
    m.Busca_Mapa_Indice_Punto(PointI(c.x, c.y), mejor, indice, vista);
    EXPECT_NEAR(mejor, c.mejor, 0.1) << c.x << "," << c.y;
    EXPECT_EQ(indice, c.mejor < 0 ? -1 : 0) << c.x << "," << c.y;
  }
  Config().Pintar_RecuadrosMapas.Set(true);
  Config().Dir_Mapas_Marcos.Set("");
}

}  // namespace
