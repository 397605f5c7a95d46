// Map calibration: which fit a map uses, the conversions built on it, corners,
// containment, scale and the made-up calibrations; the least-squares fit against
// GDAL's first-order transform and the UTM step against PROJ.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "graphics/map_view.h"
#include "raster/mapa.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"
#include "tests/raster/mapas_util.h"

namespace {

using maptest::Pos;

struct Punto {
  double px, py, lon, lat;
};

std::unique_ptr<TMapa> Mapa(int tipo, const std::vector<Punto>& pts, int ancho = 1000, int alto = 1000,
                            bool ajusta = true) {
  auto m = std::make_unique<TMapa>();
  m->proyeccion.Crea_Por_Tipo(tipo);
  m->datum = 0;
  m->ancho = ancho;
  m->alto = alto;
  m->puntos.RemoveAll();
  for (const Punto& p : pts) {
    auto u = new TPuntoUnion();
    u->pixel = vector2D(p.px, p.py);
    u->dada.p = vector2D(p.lon, p.lat);
    m->puntos.Insert(u);
  }
  DString error;
  EXPECT_TRUE(m->Calcula_Calibracion(error)) << error.Text();
  if (ajusta) {
    EXPECT_TRUE(m->Ajusta_Calibracion());
  }
  return m;
}

class Calibracion : public ::testing::Test {
 protected:
  void SetUp() override { maptest::Prepara(); }
};

TEST_F(Calibracion, DosPuntosGeograficosSinGiroYEnUTMSemejanza) {
  // Pixels 1000 apart in x and 500 in y over 1 degree each way: separate scales.
  auto geo = Mapa(1, {{0, 0, 2.0, 42.0}, {1000, 500, 3.0, 41.0}});
  EXPECT_EQ(geo->tipo_transformacion, 1);
  EXPECT_NEAR(geo->directa.m[0][1], 0.0, 1e-12);
  EXPECT_NEAR(geo->directa.m[1][0], 0.0, 1e-12);
  EXPECT_NEAR(geo->directa.m[0][0], 1000.0, 1e-9);
  EXPECT_NEAR(geo->directa.m[1][1], 500.0, 1e-9);
  vector2D px;
  ASSERT_TRUE(geo->Coord_a_Pixel(Pos(2.5, 41.5), px));
  EXPECT_NEAR(px.x, 500, 1e-6);
  EXPECT_NEAR(px.y, 250, 1e-6);
  // The same two points in UTM: one scale and a rotation, so x and y keep their
  // ratio in metres.
  auto utm = Mapa(0, {{0, 0, 2.0, 42.0}, {1000, 500, 3.0, 41.0}});
  EXPECT_EQ(utm->tipo_transformacion, 0);
  const TMatriz3& d = utm->directa;
  EXPECT_NEAR(d.m[0][0], d.m[1][1], 1e-9);
  EXPECT_NEAR(d.m[0][1], -d.m[1][0], 1e-9);
}

TEST_F(Calibracion, UTMSinZonaTomaLaDeLaMediaDeSusPuntos) {
  auto m = Mapa(0, {{0, 0, 2.0, 42.0}, {1000, 1000, 3.5, 41.0}});
  char zl[2];
  m->proyeccion.Zona_Letra(zl);
  EXPECT_EQ(zl[0], 31);  // mean longitude 2.75
  EXPECT_EQ(zl[1], 'T');
}

TEST_F(Calibracion, ConvierteEnAmbosSentidosYDesplazamiento) {
  auto m = Mapa(0, {{0, 0, 2.0, 42.0}, {1000, 0, 2.1, 42.0}, {1000, 1000, 2.1, 41.9}, {0, 1000, 2.0, 41.9}});
  std::mt19937 rnd(5);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int i = 0; i < 20; ++i) {
    const vector2D px(u(rnd), u(rnd));
    TPuntoCoord c;
    vector2D atras;
    ASSERT_TRUE(m->Pixel_a_Coord(px, c));
    ASSERT_TRUE(m->Coord_a_Pixel(c, atras));
    // The UTM series is exact to a tenth of a millimetre.
    EXPECT_NEAR(atras.x, px.x, 1e-4);
    EXPECT_NEAR(atras.y, px.y, 1e-4);
  }
  // An offset of 100 m east moves the image 100 m east: a position 100 m east
  // of a calibration point lands on that point's pixel.
  TPuntoCoord antes;
  ASSERT_TRUE(m->Pixel_a_Coord(vector2D(500, 500), antes));
  m->offset = vector2D(100, 0);
  ASSERT_TRUE(m->Ajusta_Calibracion());
  TPuntoCoord despues;
  ASSERT_TRUE(m->Pixel_a_Coord(vector2D(500, 500), despues));
  vector2D a, b;
  m->proyeccion.Proyecta(antes, a, -1);
  m->proyeccion.Proyecta(despues, b, -1);
  EXPECT_NEAR(b.x - a.x, 100.0, 1e-6);
  EXPECT_NEAR(b.y - a.y, 0.0, 1e-6);
}

TEST_F(Calibracion, ErrorSoloConPuntosDeControl) {
  auto m = Mapa(0, {{0, 0, 2.0, 42.0}, {1000, 1000, 2.1, 41.9}});
  m->error_calibracion = 0.25;
  DString error;
  EXPECT_TRUE(m->Error_Calibracion(error));
  EXPECT_EQ(m->error_calibracion, 0.25);
  // A third point 10 pixels off its fitted place.
  auto n = Mapa(1, {{0, 0, 2.0, 42.0}, {1000, 1000, 3.0, 41.0}, {500, 510, 2.5, 41.5}});
  ASSERT_TRUE(n->Error_Calibracion(error));
  EXPECT_GT(n->error_calibracion, 0.0);
  EXPECT_LT(n->error_calibracion, 0.02);
}

TEST_F(Calibracion, Rectangulos) {
  struct Caso {
    double ancho_pedido, alto_pedido;
    int ancho, alto;
  };
  // 2 km east-west by 1 km north-south near the equator, in UTM.
  TProyeccion utm;
  utm.Crea_Por_Tipo(0);
  utm.Pon_Zona_Letra(31, 'N');
  const TPuntoCoord sw = Pos(3.0, 0.5);
  TPuntoCoord ne;
  {
    TMapa m;
    m.proyeccion.Copia(&utm);
    vector2D a;
    m.proyeccion.Proyecta(sw, a, -1);
    ASSERT_TRUE(m.proyeccion.Desproyecta(vector2D(a.x + 2000, a.y + 1000), ne, -1));
  }
  for (const Caso& c : {Caso{1000, 1000, 1000, 500}, Caso{500, 1000, 500, 250}}) {
    TMapa m;
    ASSERT_TRUE(m.Calibra_Por_Rectangulo(sw, ne, c.ancho_pedido, c.alto_pedido, &utm));
    EXPECT_NEAR(m.ancho, c.ancho, 1);
    EXPECT_NEAR(m.alto, c.alto, 1);
    EXPECT_EQ(m.mapa_rectangulo, 1);
    EXPECT_TRUE(m.Es_Vacio());
  }
  // Beyond 8000000 m of northing Mercator gives way to geographic.
  TProyeccion mercator;
  mercator.Crea_Por_Tipo(2);
  TMapa polar;
  ASSERT_TRUE(polar.Calibra_Por_Rectangulo(Pos(10, 74), Pos(20, 80), 1000, 1000, &mercator));
  EXPECT_EQ(polar.proyeccion.Tipo(), 1);
  TMapa medio;
  ASSERT_TRUE(medio.Calibra_Por_Rectangulo(Pos(10, 40), Pos(20, 50), 1000, 1000, &mercator));
  EXPECT_EQ(medio.proyeccion.Tipo(), 2);
}

TEST_F(Calibracion, ContencionEstrictaYEsquinas) {
  auto m = Mapa(1, {{0, 0, 2.0, 42.0}, {1000, 1000, 3.0, 41.0}});
  TPuntoCoord e[4];
  ASSERT_TRUE(m->Esquinas_Proy(e));
  EXPECT_NEAR(e[0].lon, 2.0, 1e-9);
  EXPECT_NEAR(e[0].lat, 42.0, 1e-9);
  EXPECT_NEAR(e[2].lon, 3.0, 1e-9);
  EXPECT_NEAR(e[2].lat, 41.0, 1e-9);
  EXPECT_TRUE(m->Contiene_Punto(Pos(2.5, 41.5), 0));
  EXPECT_FALSE(m->Contiene_Punto(Pos(2.0, 41.5), 0));  // on the west edge
  EXPECT_FALSE(m->Contiene_Punto(Pos(3.5, 41.5), 0));
  TRectProy caja;
  ASSERT_TRUE(m->Anyade_Limites(caja, 0));
  // A map whose corners coincide holds nothing.
  m->ancho = 0;
  m->alto = 0;
  EXPECT_FALSE(m->Contiene_Punto(Pos(2.0, 42.0), 0));
}

TEST_F(Calibracion, Escalas) {
  // A whole-world geographic map 3600 pixels wide: 1800 pixels over half the equator.
  auto mundo = Mapa(1, {{0, 0, -180, 90}, {3600, 1800, 180, -90}}, 3600, 1800);
  mundo->Calcula_Mundo();
  EXPECT_EQ(mundo->mundo, 1);
  EXPECT_NEAR(mundo->Calcula_Escala(), 1800 / (M_PI * DatumAt(0).a), 1e-12);
  // Two points sharing their pixel: scale 0, replaced by 1.
  auto mismo = Mapa(0, {{10, 10, 2.0, 42.0}, {10, 10, 2.1, 41.9}, {500, 500, 2.05, 41.95}}, 1000, 1000, false);
  EXPECT_EQ(mismo->Calcula_Escala(), 1.0);
  // 1000 pixels over about 8.3 km of UTM: close to 0.12 pixels per metre.
  auto utm = Mapa(0, {{0, 0, 2.0, 42.0}, {1000, 0, 2.1, 42.0}});
  EXPECT_NEAR(utm->Escala(), 1000 / 8276.0, 1000 / 8276.0 * 0.01);
  EXPECT_NEAR(utm->Escala_Metros_Pixel(), 1 / utm->Escala(), 1e-12);
}

// The screen: a UTM map shown in a view of the same projection turned by 0.5
// radians lies on the screen at that angle, and its pixels go to the screen and back.
TEST_F(Calibracion, PantallaYAnguloEnUnaVistaGirada) {
  auto m = Mapa(0, {{0, 0, 2.0, 42.0}, {1000, 0, 2.1, 42.0}, {1000, 1000, 2.1, 41.9}, {0, 1000, 2.0, 41.9}});
  IDC_Tarvolin vista;
  vista.SetFixedRect(RectI(0, 0, 480, 640));
  vista.axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  vista.SetProjection(m->proyeccion);
  vista.UpdateTransform();
  vista.CentreAt(Pos(2.05, 41.95), 0.05);
  const double recto = m->Angulo_Pantalla(&vista);
  vista.rotation = 0.5;
  vista.UpdateTransform();
  vista.CentreAt(Pos(2.05, 41.95), 0.05);
  EXPECT_NEAR(std::fabs(m->Angulo_Pantalla(&vista) - recto), 0.5, 1e-3);
  vector2D pantalla, pixel;
  ASSERT_TRUE(m->Pixel_a_Pantalla(&vista, vector2D(300, 700), pantalla));
  ASSERT_TRUE(m->Pantalla_a_Pixel(&vista, pantalla, pixel));
  EXPECT_NEAR(pixel.x, 300, 1e-3);
  EXPECT_NEAR(pixel.y, 700, 1e-3);
  vector2D esquinas[4];
  ASSERT_TRUE(m->Esquinas_Pantalla(&vista, esquinas, 0));
  IDC_Tarvolin sin_proyeccion;
  EXPECT_FALSE(m->Pixel_a_Pantalla(&sin_proyeccion, vector2D(0, 0), pantalla));
}

// A fit of five control points, not exactly affine, against GDAL's first-order
// polynomial on the same points in the same projected plane (UTM 31N).
TEST_F(Calibracion, MinimosCuadradosComoGdaltransformOrden1) {
  REQUIRE_TOOL("gdaltransform");
  REQUIRE_TOOL("gdal_translate");
  const std::vector<std::array<double, 4>> gcps = {{10, 20, 430000, 4650000},
                                                   {2990, 35, 459950, 4650210},
                                                   {3010, 1980, 460120, 4630500},
                                                   {5, 2005, 429880, 4630010},
                                                   {1500, 1000, 445037, 4640111}};
  TMapa m;
  m.proyeccion.Crea_Por_Tipo(0);
  m.proyeccion.Pon_Zona_Letra(31, 'T');
  m.datum = 0;
  m.ancho = 3000;
  m.alto = 2000;
  m.puntos.RemoveAll();
  std::ostringstream orden;
  orden.precision(15);
  orden << "gdal_translate -q -of GTiff -a_srs EPSG:32631";
  for (const auto& g : gcps) {
    auto u = new TPuntoUnion();
    u->pixel = vector2D(g[0], g[1]);
    TPuntoUTM p;
    p.x = g[2];
    p.y = g[3];
    p.zona = 31;
    p.letra = 'T';
    u->dada.Desde_UTM(p);
    m.puntos.Insert(u);
    orden << " -gcp " << g[0] << " " << g[1] << " " << g[2] << " " << g[3];
  }
  DString error;
  ASSERT_TRUE(m.Calcula_Calibracion(error)) << error.Text();
  ASSERT_TRUE(m.Ajusta_Calibracion());
  // A small image carrying the control points.
  const std::string tif = testenv::ScratchDir() + "lsq.tif";
  const std::string vacia = testenv::ScratchDir() + "vacia.pgm";
  maptest::Escribe("vacia.pgm", "P5 3000 2000 255\n" + std::string(3000 * 2000, '\0'));
  orden << " " << vacia << " " << tif << " > /dev/null 2>&1";
  ASSERT_EQ(std::system(orden.str().c_str()), 0);
  std::vector<std::string> lineas;
  std::vector<vector2D> proyectados;
  std::mt19937 rnd(7);
  std::uniform_real_distribution<double> ex(428000, 462000), ny(4628000, 4652000);
  for (int i = 0; i < 12; ++i) {
    proyectados.emplace_back(ex(rnd), ny(rnd));
    lineas.push_back(geotest::Linea(proyectados.back().x, proyectados.back().y));
  }
  const auto px = geotest::Ejecuta("gdaltransform -i -order 1 " + tif, lineas);
  ASSERT_EQ(px.size(), lineas.size());
  for (size_t i = 0; i < px.size(); ++i) {
    const vector2D w = m.directa.Transform(proyectados[i]);
    EXPECT_NEAR(w.x, px[i][0], 1e-6) << i;
    EXPECT_NEAR(-w.y, px[i][1], 1e-6) << i;
  }
  // The UTM step of a pixel's position equals PROJ's inverse UTM.
  REQUIRE_TOOL("cs2cs");
  std::vector<std::string> utm;
  std::vector<TPuntoCoord> nuestras;
  for (int i = 0; i < 10; ++i) {
    const vector2D pixel(i * 300.0, i * 200.0);
    TPuntoCoord c;
    ASSERT_TRUE(m.Pixel_a_Coord(pixel, c));
    nuestras.push_back(c);
    const vector2D v = m.inversa.Transform(vector2D(pixel.x, -pixel.y));
    utm.push_back(geotest::Linea(v.x, v.y));
  }
  const auto grados = geotest::Ejecuta("cs2cs -f %.12f +proj=utm +zone=31 +datum=WGS84 +to +proj=longlat +datum=WGS84", utm);
  ASSERT_EQ(grados.size(), utm.size());
  for (size_t i = 0; i < grados.size(); ++i) {
    EXPECT_NEAR(nuestras[i].lon, grados[i][0], 1e-8);
    EXPECT_NEAR(nuestras[i].lat, grados[i][1], 1e-8);
  }
}

}  // namespace
