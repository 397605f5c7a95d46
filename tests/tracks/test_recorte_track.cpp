// Clipping and thinning the track line without a canvas: the runs of small
// tracks laid out in pixels (a table of cases), and on random walks under
// rotated transforms the same runs whether off-view blocks are skipped or not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "elements/pantalla.h"
#include "tracks/recorte_track.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The runs as lists of track indices.
std::vector<std::vector<int>> Tiradas(const TSalidaRecorte& s) {
  std::vector<std::vector<int>> r;
  for (const TTiradaTrack& t : s.tiradas) r.emplace_back(s.indices.begin() + t.inicio, s.indices.begin() + t.inicio + t.cuenta);
  return r;
}

// All points of `plano` on a 400 x `alto` view where plane units are pixels
// (or through the transform given).
TSalidaRecorte Recorta(const std::vector<vector2D>& plano, const TCajaBloque* cajas = nullptr,
                       const TTransformaPlano& t = TTransformaPlano(), int alto = 100) {
  TTrozoRecorte trozo{nullptr, 0, static_cast<int>(plano.size()), cajas, 0};
  TEntradaRecorte e;
  e.plano = plano.data();
  e.transforma = t;
  e.ancho = 400;
  e.alto = alto;
  e.num_puntos = static_cast<int>(plano.size());
  e.trozos = &trozo;
  e.num_trozos = 1;
  TSalidaRecorte s;
  Recorta_Track(e, s);
  return s;
}

std::vector<int> Serie(int desde, int hasta, int paso = 1) {
  std::vector<int> v;
  for (int i = desde; i <= hasta; i += paso) v.push_back(i);
  return v;
}

std::vector<int> Une(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Caso {
  const char* nombre;
  std::vector<vector2D> puntos;  // pixel positions (+0.5: the middle of the pixel)
  std::vector<std::vector<int>> tiradas;
};

std::vector<vector2D> Linea(int n, double x0, double paso) {
  std::vector<vector2D> v;
  for (int i = 0; i < n; ++i) v.emplace_back(x0 + i * paso + 0.5, 50.5);
  return v;
}

std::vector<vector2D> Vaiven(int n) {
  std::vector<vector2D> v;
  for (int i = 0; i < n; ++i) v.emplace_back(i % 2 ? 130.5 : 100.5, 50.5);
  return v;
}

TEST(RecorteTrack, RunsOfSmallTracks) {
  const Caso casos[] = {
      // 5 pixels apart: every other point kept, but the last 20.
      {"thinning", Linea(70, 20, 5), {Une(Serie(0, 48, 2), Serie(50, 69))}},
      {"entering from outside", {{-49.5, 50.5}, {-29.5, 50.5}, {5.5, 50.5}, {25.5, 50.5}}, {{1, 2, 3}}},
      {"leaving", {{5.5, 50.5}, {25.5, 50.5}, {500.5, 50.5}, {600.5, 50.5}}, {{0, 1, 2}}},
      {"leaving and coming back",
       {{5.5, 50.5}, {25.5, 50.5}, {500.5, 50.5}, {600.5, 50.5}, {45.5, 60.5}},
       {{0, 1, 2}, {3, 4}}},
      {"a leg across the view", {{-299.5, 50.5}, {700.5, 50.5}}, {{0, 1}}},
      {"a leg past the view", {{-299.5, 150.5}, {700.5, 150.5}}, {{0, 1}}},
      {"outside all along", {{-299.5, 50.5}, {-200.5, 50.5}, {-100.5, 50.5}}, {}},
      {"a point without a position breaks the line",
       {{5.5, 50.5}, {25.5, 50.5}, {kNaN, kNaN}, {45.5, 50.5}, {65.5, 50.5}},
       {{0, 1}, {3, 4}}},
      // A run is cut every 1000 points and goes on from the chunk's last point.
      {"chunks", Vaiven(1500), {Serie(0, 999), Serie(999, 1499)}},
  };
  for (const Caso& c : casos) {
    const TSalidaRecorte s = Recorta(c.puntos);
    EXPECT_EQ(Tiradas(s), c.tiradas) << c.nombre;
    EXPECT_EQ(s.vertices.size(), s.indices.size()) << c.nombre;
    for (size_t k = 0; k < s.vertices.size(); ++k) {
      const vector2D& p = c.puntos[s.indices[k]];
      EXPECT_EQ(s.vertices[k], PointI(static_cast<int>(p.x), static_cast<int>(p.y))) << c.nombre;
    }
  }
}

TEST(RecorteTrack, TheChunksLastPointIsNeverThinned) {
  // 1200 points 2 pixels apart: inside a chunk one in five is kept, and point
  // 999, the chunk's last, although it lies 8 pixels from the vertex before.
  std::vector<vector2D> v;
  for (int i = 0; i < 1200; ++i) v.emplace_back(10.5 + (i % 150) * 2, 50.5);
  const TSalidaRecorte s = Recorta(v);
  const auto t = Tiradas(s);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].back(), 999);
  EXPECT_EQ(t[0][t[0].size() - 2], 995);
  EXPECT_EQ(t[1].front(), 999);
  EXPECT_EQ(s.omitidos, 1200 - static_cast<int>(t[0].size() + t[1].size() - 1));
}

// The boxes of blocks of kEntradasBloque entries of `plano` (or of the entries
// `indices` names).
std::vector<TCajaBloque> Cajas(const std::vector<vector2D>& plano, const std::vector<int32_t>* indices = nullptr) {
  const int n = indices != nullptr ? static_cast<int>(indices->size()) : static_cast<int>(plano.size());
  std::vector<TCajaBloque> c((n + kEntradasBloque - 1) / kEntradasBloque);
  for (int j = 0; j < n; ++j) c[j / kEntradasBloque].Extiende(plano[indices != nullptr ? (*indices)[j] : j]);
  return c;
}

// Random walks that wander in and out of a view, drawn through rotated,
// scaled transforms, stretch by stretch: skipping the blocks that lie off
// view changes nothing but the work.
TEST(RecorteTrack, SkippingOffViewBlocksGivesTheSameRuns) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int omitidos = 0;
  for (int caso = 0; caso < 40; ++caso) {
    const int n = 3000 + caso * 97;
    std::vector<vector2D> plano(n);
    double x = 0, y = 0, rumbo = 0;
    const double paso = caso % 4 == 0 ? 0.5 : 30.0;
    for (int i = 0; i < n; ++i) {
      rumbo += u(rng) * 0.4;
      x += std::cos(rumbo) * paso * (1 + u(rng));
      y += std::sin(rumbo) * paso * (1 + u(rng));
      plano[i] = (caso % 5 == 1 && i % 500 == 7) ? vector2D(kNaN, kNaN) : vector2D(x, y);
    }
    TEntradaRecorte e;
    const double giro = u(rng) * 3.2, escala = 0.05 + (u(rng) + 1) * 0.5;
    const vector2D centro = plano[n / 2].x == plano[n / 2].x ? plano[n / 2] : plano[0];
    e.transforma.m[0][0] = escala * std::cos(giro);
    e.transforma.m[0][1] = -escala * std::sin(giro);
    e.transforma.m[1][0] = escala * std::sin(giro);
    e.transforma.m[1][1] = escala * std::cos(giro);
    e.transforma.m[0][2] = 160 - (e.transforma.m[0][0] * centro.x + e.transforma.m[0][1] * centro.y);
    e.transforma.m[1][2] = 120 - (e.transforma.m[1][0] * centro.x + e.transforma.m[1][1] * centro.y);
    e.ancho = 320;
    e.alto = 240;
    e.plano = plano.data();
    e.num_puntos = n;
    // A stretch of the points, then every third point of the rest (a list).
    const int a = caso * 13, b = n * 2 / 3;
    std::vector<int32_t> lista;
    for (int i = b + 1; i < n; i += 3) lista.push_back(i);
    const std::vector<TCajaBloque> cajas = Cajas(plano), cajas_lista = Cajas(plano, &lista);
    TTrozoRecorte con[2] = {{nullptr, a, b - a + 1, cajas.data(), a},
                            {lista.data(), 0, static_cast<int>(lista.size()), cajas_lista.data(), 0}};
    TTrozoRecorte sin[2] = {con[0], con[1]};
    sin[0].cajas = sin[1].cajas = nullptr;
    TSalidaRecorte s1, s2;
    e.trozos = sin;
    e.num_trozos = 2;
    Recorta_Track(e, s1);
    e.trozos = con;
    Recorta_Track(e, s2);
    ASSERT_EQ(Tiradas(s1), Tiradas(s2)) << caso;
    ASSERT_EQ(s1.vertices, s2.vertices) << caso;
    EXPECT_EQ(s1.omitidos, s2.omitidos) << caso;
    EXPECT_EQ(s1.bloques_omitidos, 0);
    EXPECT_LE(s2.transformados, s1.transformados);
    omitidos += s2.bloques_omitidos;
  }
  EXPECT_GT(omitidos, 100);
}

TEST(RecorteTrack, TransformTruncatesAsTheMapView) {
  TTransformaPlano t;
  t.m[0][0] = 2, t.m[0][2] = -10;
  t.m[1][1] = -2, t.m[1][2] = 100;
  PointI p;
  ASSERT_TRUE(t.A_Pantalla(vector2D(3.7, 10.2), p));
  EXPECT_EQ(p, PointI(-2, 79));  // (-2.6, 79.6) truncated toward zero
  EXPECT_FALSE(t.A_Pantalla(vector2D(kNaN, kNaN), p));
  EXPECT_EQ(p, PointI(TPantalla::kNoPoint, TPantalla::kNoPoint));
  EXPECT_DOUBLE_EQ(t.Escala(), 2.0);
}

// A tilted view's transform divides by w; a point behind the viewer (w <= 0)
// has no screen position and breaks the line, and a block reaching behind the
// viewer is never skipped as off view.
TEST(RecorteTrack, ProjectiveTransformBreaksTheLineBehindTheViewer) {
  TTransformaPlano t;
  t.proyectiva = true;
  t.m[2][1] = -0.01;  // w = 1 - y / 100: y = 100 lies on the horizon at infinity
  PointI p;
  ASSERT_TRUE(t.A_Pantalla(vector2D(30, 50), p));
  EXPECT_EQ(p, PointI(60, 100));
  EXPECT_FALSE(t.A_Pantalla(vector2D(30, 100), p));
  EXPECT_FALSE(t.A_Pantalla(vector2D(30, 150), p));
  EXPECT_EQ(p, PointI(TPantalla::kNoPoint, TPantalla::kNoPoint));
  // A line going away from the viewer, on through the horizon and back.
  std::vector<vector2D> plano;
  for (int i = 0; i < 12; ++i) plano.emplace_back(10 + i * 20, i < 4 ? i * 20.0 : i < 8 ? 120 + i : (11 - i) * 20.0);
  std::vector<TCajaBloque> cajas(1);
  for (const vector2D& v : plano) cajas[0].Extiende(v);
  const TCajaBloque* con_cajas = cajas.data();
  for (const TCajaBloque* c : {static_cast<const TCajaBloque*>(nullptr), con_cajas})
    EXPECT_EQ(Tiradas(Recorta(plano, c, t, 400)), (std::vector<std::vector<int>>{Serie(0, 3), Serie(8, 11)}));
}

}  // namespace
