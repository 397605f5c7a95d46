// The coordinate polyline: the nearest-point search over its segment tree
// against a plain scan of every vertex and segment, lengths, boxes, datum
// changes and the cases of a search that finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "elements/polilinea_coords.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"
#include "tests/graphics/map_view_util.h"

namespace {

using rutatest::Pos;

class PolilineaTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

struct Cercano {
  int vertice = -1, segmento = -1;
  double d = -1;
};

double A_Segmento(const vector2D& x, const vector2D& a, const vector2D& b) {
  const vector2D ab = b - a;
  const double l2 = ab.x * ab.x + ab.y * ab.y;
  const double t = l2 > 0 ? std::clamp(((x.x - a.x) * ab.x + (x.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
  return vector2D::Distance(x, a + ab * t);
}

// Every vertex and segment of the projected points.
Cercano Escaneo(const std::vector<vector2D>& xy, const vector2D& x, double tol, int flags) {
  Cercano c;
  double mejor = tol;
  for (size_t i = 0; i < xy.size(); ++i) {
    const int n = static_cast<int>(i);
    if ((flags & 1) != 0 && vector2D::Distance(x, xy[i]) < mejor) mejor = vector2D::Distance(x, xy[i]), c = {n, -1, mejor};
    if ((flags & 2) != 0 && i + 1 < xy.size() && A_Segmento(x, xy[i], xy[i + 1]) < mejor)
      mejor = A_Segmento(x, xy[i], xy[i + 1]), c = {-1, n, mejor};
  }
  return c;
}

TEST_F(PolilineaTest, SearchEqualsAFullScan) {
  std::mt19937 rnd(8101);
  std::uniform_real_distribution<double> u(-1, 1);
  TProyeccion tm;
  tm.Pon_TM(2.0);
  // A random walk with steps of 1 m to 2 km (dense stretches and long straights),
  // crossing itself now and then.
  TPolilineaCoords p;
  TPuntoCoord x = Pos(45.0, 2.0);
  for (int i = 0; i < 3000; ++i) {
    p.Inserta_Punto(x);
    const double paso = (i / 300) % 2 == 0 ? 1.0 + 20 * std::fabs(u(rnd)) : 2000 * std::fabs(u(rnd));
    x.lat += u(rnd) * paso / 111000;
    x.lon += u(rnd) * paso / 78000;
  }
  std::vector<vector2D> xy(p.Num_Puntos());
  for (int i = 0; i < p.Num_Puntos(); ++i) tm.Proyecta(p.Punto(i), xy[i], -1);
  for (int n = 0; n < 3000; ++n) {
    const int i = static_cast<int>(rnd() % p.Num_Puntos());
    TPuntoCoord q = p.Punto(i);
    q.lat += u(rnd) * 0.01;
    q.lon += u(rnd) * 0.01;
    const double tol = n % 3 == 0 ? 50.0 : 1000.0;
    const int flags = 1 + static_cast<int>(n % 3);  // vertices, segments, both
    int v = -9, s = -9;
    double d = -9, along = -1;
    TPuntoCoord c;
    const bool hay = p.Busca_Punto_Cercano(q, v, s, d, 0, tol, &c, &along, &tm, flags | 8);
    vector2D x;
    tm.Proyecta(q, x, -1);
    const Cercano e = Escaneo(xy, x, tol, flags);
    ASSERT_EQ(hay, e.d >= 0) << n;
    if (!hay) continue;
    EXPECT_NEAR(d, e.d, 1e-6) << n;
    // Of equally near vertices or segments any may come back: the one found
    // must be as near.
    ASSERT_TRUE((v >= 0) != (s >= 0)) << n;
    EXPECT_NEAR(v >= 0 ? vector2D::Distance(x, xy[v]) : A_Segmento(x, xy[s], xy[s + 1]), e.d, 1e-6) << n;
    // The distance along lies on the segment found, or is the vertex's.
    if (s >= 0) {
      EXPECT_GE(along, p.Distancia_Vertice(s) - 1e-9) << n;
      EXPECT_LE(along, p.Distancia_Vertice(s + 1) + 1e-9) << n;
    } else {
      EXPECT_EQ(along, p.Distancia_Vertice(v)) << n;
    }
  }
}

// The walk along the line the search promises: for each segment its start,
// its end, then the segment, the nearest kept and the first of equals.
Cercano Recorrido(const std::vector<vector2D>& xy, const vector2D& x, double tol, int flags) {
  Cercano c;
  double mejor = tol;
  bool hay = false;
  auto mira = [&](double d, int v, int s) {
    if (d < mejor || (d == mejor && !hay)) mejor = d, c = {v, s, d}, hay = true;
  };
  const int n = static_cast<int>(xy.size());
  if (n == 1 && (flags & 1) != 0) mira(vector2D::Distance(x, xy[0]), 0, -1);
  for (int s = 0; s + 1 < n; ++s) {
    if ((flags & 1) != 0)
      for (int v : {s, s + 1}) mira(vector2D::Distance(x, xy[v]), v, -1);
    if ((flags & 2) != 0) mira(A_Segmento(x, xy[s], xy[s + 1]), -1, s);
  }
  return c;
}

// Every case's queries must give exactly the walk's answer (index, and the
// same distance to the last bit), before and after the line or the projection
// changes under a search already built.
TEST_F(PolilineaTest, SearchGivesTheWalksAnswerOnEdgeCases) {
  geotest::CargaProyecciones();
  const TProyeccion tm = viewtest::Projection("0,UTM,31,N,");
  const TProyeccion otra = viewtest::Projection("0,UTM,30,N,");
  constexpr double kM = 1.0 / 111195.0;  // degrees of latitude per metre
  const double kMLon = kM / std::cos(45.0 * M_PI / 180.0);
  auto en = [&](double norte, double este) { return Pos(45.0 + norte * kM, 2.0 + este * kMLon); };
  std::mt19937 rnd(5858);
  std::uniform_real_distribution<double> u(-1, 1);
  struct Caso {
    const char* nombre;
    std::vector<TPuntoCoord> puntos;
    std::vector<TPuntoCoord> consultas;
  };
  std::vector<Caso> casos;
  {
    // 3,000 vertices folding back inside 60 m, several repeated.
    Caso c{"clustered", {}, {}};
    double x = 0, y = 0;
    for (int i = 0; i < 3000; ++i) {
      if (i % 97 != 0) x = std::clamp(x + u(rnd) * 4, 0.0, 60.0), y = std::clamp(y + u(rnd) * 4, 0.0, 60.0);
      c.puntos.push_back(en(y, x));
    }
    for (int k = 0; k < 300; ++k) c.consultas.push_back(en(-10 + 80 * (u(rnd) + 1) / 2, -10 + 80 * (u(rnd) + 1) / 2));
    casos.push_back(c);
  }
  // A square walked twice: every vertex and segment has an equal twin later
  // on, and the centre is as far from all four sides.
  casos.push_back({"ties",
                   {en(0, 0), en(0, 40), en(40, 40), en(40, 0), en(0, 0), en(0, 40), en(40, 40), en(40, 0), en(0, 0)},
                   {en(20, 20), en(0, 0), en(20, 40), en(-5, 20), en(45, 45), en(20, 20.000001)}});
  casos.push_back({"empty", {}, {en(0, 0)}});
  casos.push_back({"one point", {en(0, 0)}, {en(0, 0), en(3, 4), en(30, 40)}});
  casos.push_back({"one segment", {en(0, 0), en(0, 100)}, {en(5, 50), en(-3, -4), en(0, 100), en(40, 50)}});
  casos.push_back({"far outside", {en(0, 0), en(10, 10), en(20, 0)}, {en(50000, 50000), en(-2000, 0)}});
  for (const Caso& caso : casos) {
    TPolilineaCoords p;
    for (const TPuntoCoord& q : caso.puntos) p.Inserta_Punto(q);
    // One round as built, one after an edit (a vertex inserted in the middle,
    // the line reversed), one in another projection.
    for (int ronda = 0; ronda < 3; ++ronda) {
      if (ronda == 1 && p.Num_Puntos() > 0) {
        TPuntoCoord nuevo = p.Punto(p.Num_Puntos() / 2);
        nuevo.lat += 7 * kM;
        p.Inserta_Punto(nuevo, p.Num_Puntos() / 2);
        p.Invierte();
      }
      const TProyeccion& proy = ronda == 2 ? otra : tm;
      std::vector<vector2D> xy(static_cast<size_t>(p.Num_Puntos()));
      for (int i = 0; i < p.Num_Puntos(); ++i) proy.Proyecta(p.Punto(i), xy[i], -1);
      for (size_t k = 0; k < caso.consultas.size(); ++k) {
        for (int flags : {1, 2, 3}) {
          for (double tol : {5.0, 30.0}) {
            vector2D x;
            proy.Proyecta(caso.consultas[k], x, -1);
            const Cercano e = Recorrido(xy, x, tol, flags);
            int v = -9, s = -9;
            double d = -9;
            const bool hay = p.Busca_Punto_Cercano(caso.consultas[k], v, s, d, 0, tol, nullptr, nullptr, &proy, flags);
            const std::string donde = std::string(caso.nombre) + " round " + std::to_string(ronda) + " query " +
                                      std::to_string(k) + " flags " + std::to_string(flags) + " tolerance " +
                                      std::to_string(tol);
            ASSERT_EQ(hay, e.d >= 0) << donde;
            if (!hay) continue;
            EXPECT_EQ(v, e.vertice) << donde;
            EXPECT_EQ(s, e.segmento) << donde;
            EXPECT_EQ(d, e.d) << donde;
          }
        }
      }
    }
  }
}

TEST_F(PolilineaTest, LengthsBoxesAndDatums) {
  TPolilineaCoords p;
  EXPECT_EQ(p.Tipo(), kTipoPolilinea);
  EXPECT_EQ(p.Calcula_Longitud(), 0.0);
  TRectProy caja;
  EXPECT_FALSE(p.Anyade_Limites(caja, 0));
  // Vertices a few centimetres apart keep their length.
  for (int i = 0; i < 101; ++i) p.Inserta_Punto(Pos(42.0 + i * 0.0000005, 1.0));
  EXPECT_NEAR(p.Calcula_Longitud(), 100 * 0.0000005 * M_PI / 180 * 6371000.0, 1e-6);
  EXPECT_NEAR(p.Distancia_Entre_Vertices(10, 20), p.Longitud() / 10, 1e-6);
  EXPECT_NEAR(p.Distancia_Entre_Vertices(20, 10), -p.Longitud() / 10, 1e-6);
  EXPECT_EQ(p.Distancia_Entre_Vertices(-5, 500), p.Longitud());
  p.Calcula_Caja();
  EXPECT_FLOAT_EQ(p.Caja().lat_min, 42.0f);
  ASSERT_TRUE(p.Anyade_Limites(caja, 0));
  // A datum change moves every vertex and the box; back again restores them.
  const int ed50 = ListaDatums().Busca_Nombre(DString("European 1950"));
  ASSERT_GE(ed50, 0);
  const TPuntoCoord antes = p.Punto(50);
  p.Cambia_Datum(-1, ed50);
  EXPECT_GT(std::fabs(p.Punto(50).lat - antes.lat) + std::fabs(p.Punto(50).lon - antes.lon), 1e-5);
  EXPECT_NE(p.Caja().lat_min, 42.0f);
  p.Cambia_Datum(ed50, -1);
  EXPECT_NEAR(p.Punto(50).lat, antes.lat, 1e-7);
  // Reversed, emptied; the style stays.
  p.Retorna_Atributos()->color = 0x10;
  p.Invierte();
  EXPECT_NEAR(p.Punto(0).lat, 42.00005, 1e-7);
  p.Vacia_Puntos();
  EXPECT_EQ(p.Num_Puntos(), 0);
  EXPECT_EQ(p.Longitud(), 0.0);
  EXPECT_EQ(p.Estilo()->color, 0x10u);
}

TEST_F(PolilineaTest, SearchesThatFindNothing) {
  TPolilineaCoords p;
  int v = 7, s = 7;
  double d = 7;
  TProyeccion tm;
  tm.Pon_TM(1.0);
  EXPECT_FALSE(p.Busca_Punto_Cercano(Pos(42, 1), v, s, d, 0, 0, nullptr, nullptr, &tm, 3));  // no points
  p.Inserta_Punto(Pos(42, 1));
  p.Inserta_Punto(Pos(42.01, 1));
  EXPECT_FALSE(p.Busca_Punto_Cercano(Pos(42, 1), v, s, d, 0, 0, nullptr, nullptr, nullptr, 3));  // no projection
  TProyeccion vacia;
  EXPECT_FALSE(p.Busca_Punto_Cercano(Pos(42, 1), v, s, d, 0, 0, nullptr, nullptr, &vacia, 3));
  // Tolerance 0 means 10 m.
  EXPECT_FALSE(p.Busca_Punto_Cercano(Pos(42.005, 1.00015), v, s, d, 0, 0, nullptr, nullptr, &tm, 3));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(p.Busca_Punto_Cercano(Pos(42.005, 1.0001), v, s, d, 0, 0, nullptr, nullptr, &tm, 3));
  EXPECT_EQ(v, -1);
  EXPECT_EQ(s, 0);
  // Another projection builds the plane anew.
  TProyeccion otra;
  otra.Pon_TM(3.0);
  EXPECT_TRUE(p.Busca_Punto_Cercano(Pos(42.005, 1.0001), v, s, d, 0, 0, nullptr, nullptr, &otra, 3));
}

}  // namespace
