// Polyline geometry against shapely: area and point in polygon on random
// multi-part polygons, nearest vertex or segment on random lines, and
// clipping (difference, intersection, union) on random polygons. Then the
// edge cases: kilometre points, inserting, stroke reshaping.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "services/config.h"
#include "tests/graphics/map_view_util.h"
#include "tests/vector/vector_util.h"
#include "vector/polilinea.h"
#include "vector/recorte.h"

namespace {

using vectest::kGrado;
using vectest::PosPlana;

// The random shapes are drawn in plain metres, turned into positions by PosPlana and projected
// with utm_. Where shapely checks a polyline, it gets those projected coordinates and not the
// drawn ones, so both sides compute on the same numbers and PosPlana need not agree exactly with
// the projection.
class Geometria : public ::testing::Test {
 protected:
  // Runs before each test, so the datum, kept in the shared configuration, is back at 0 whichever
  // test ran before.
  void SetUp() override {
    geotest::CargaProyecciones();
    Config().Datum.Set(0);
    utm_ = viewtest::Projection("0,UTM,31,N,");
  }
  // Uses EXPECT and not ASSERT because a fatal assertion can only return from a void function.
  // After a failed projection the test is marked failed but goes on with the vector as it stands.
  vector2D Plano(const TPuntoCoord& p) const {
    vector2D v;
    EXPECT_TRUE(utm_.Proyecta(p, v, -1));
    return v;
  }
  // A star-shaped ring about (cx, cy) with radii in [r0, r1], closed,
  // counter-clockwise unless `horario`.
  static std::vector<vector2D> Estrella(std::mt19937& g, double cx, double cy, double r0, double r1, int n,
                                        bool horario) {
    std::uniform_real_distribution<double> radio(r0, r1);
    std::vector<vector2D> anillo;
    for (int i = 0; i < n; ++i) {
      // The angle grows by a fixed step and only the radius is random, so the ring can't cross
      // itself. With n = 40 the vertices are 9 degrees apart; `horario` negates the angle and so
      // reverses the winding.
      const double a = 2 * M_PI * i / n * (horario ? -1 : 1);
      const double r = radio(g);
      anillo.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    // The closing point is an exact copy of the first, so a ring of n vertices holds n + 1 points.
    anillo.push_back(anillo.front());
    return anillo;
  }
  // Writes the numbers with whatever precision the stream has, so callers must set it first.
  static void Json_Anillo(std::ostream& o, const std::vector<vector2D>& r) {
    o << "[";
    for (size_t i = 0; i < r.size(); ++i) o << (i ? "," : "") << "[" << r[i].x << "," << r[i].y << "]";
    o << "]";
  }
  // A file that can't be opened gives an empty list, which the callers' check on the number of
  // lines then catches.
  static std::vector<std::string> Lineas(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  TProyeccion utm_;
};

TEST_F(Geometria, AreaAndPointInPolygonMatchShapelyOnRandomMultiPartPolygons) {
  std::mt19937 g(37);
  std::ostringstream in;
  // 17 significant digits are enough to read every double back exactly, so rounding in the text
  // can't cause a difference from shapely.
  in.precision(17);
  in << "[";
  std::vector<std::unique_ptr<TPolilineaVectorial>> areas;
  std::vector<std::vector<TPuntoCoord>> consultas;
  for (int caso = 0; caso < 12; ++caso) {
    auto p = std::make_unique<TPolilineaVectorial>();
    p->tipo = kPolArea;
    // An outer ring, a hole inside it and an island beside it.
    const std::vector<vector2D> anillos[] = {Estrella(g, 0, 0, 1000, 2000, 40, false),
                                             Estrella(g, 100, 50, 200, 400, 15, true),
                                             Estrella(g, 5000, 0, 300, 900, 25, false)};
    // Cases 0, 3, 6 and 9 use the outer ring alone. In the others the hole reaches at most 112 +
    // 400 = 512 metres from the origin, inside the outer ring's least radius of 1000, and the
    // island begins at 5000 - 900 = 4100, beyond its greatest of 2000, so the rings never touch.
    const int usados = caso % 3 == 0 ? 1 : 3;
    for (int k = 0; k < usados; ++k)
      for (const vector2D& v : anillos[k]) p->Inserta_Punto(PosPlana(v.x, v.y));
    // The rings went in as one run of points, so the parts have to be found after the last
    // insertion and before anything reads them.
    p->Detecta_Partes();
    p->Calcula_Caja();
    ASSERT_TRUE(p->Calcula_Proyectados(&utm_));
    if (usados == 3) {
      ASSERT_EQ(p->Partes().size(), 3u);
    }
    // The box takes in the outer ring, the hole and the island with a margin, so the queries fall
    // both inside and outside the area.
    std::uniform_real_distribution<double> x(-2500, 6500), y(-2500, 2500);
    std::vector<TPuntoCoord> qs;
    for (int i = 0; i < 400; ++i) qs.push_back(PosPlana(x(g), y(g)));
    // The rings as the polyline holds them in the plane.
    in << (caso ? "," : "") << "{\"que\":\"contiene\",\"partes\":[";
    const std::vector<vector2D>& xy = p->Proyectados();
    size_t inicio = 0;
    // The parts are vertex counts, not offsets: `inicio` adds them up to find where each ring
    // begins. A polyline without parts is treated as a single ring of all its points.
    std::vector<int> partes = p->Tiene_Partes() ? p->Partes() : std::vector<int>{p->Num_Puntos()};
    for (size_t k = 0; k < partes.size(); ++k) {
      in << (k ? "," : "");
      Json_Anillo(in, std::vector<vector2D>(xy.begin() + inicio, xy.begin() + inicio + partes[k]));
      inicio += partes[k];
    }
    in << "],\"puntos\":[";
    for (size_t i = 0; i < qs.size(); ++i) {
      const vector2D v = Plano(qs[i]);
      in << (i ? "," : "") << "[" << v.x << "," << v.y << "]";
    }
    in << "]}";
    areas.push_back(std::move(p));
    consultas.push_back(qs);
  }
  in << "]";
  const std::string entrada = vectest::Scratch("contiene.json"), salida = vectest::Scratch("contiene.txt");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before shapely reads it.
  std::ofstream(entrada) << in.str();
  if (!vectest::Shapely(entrada, salida)) GTEST_SKIP() << "shapely is missing";
  const std::vector<std::string> lineas = Lineas(salida);
  ASSERT_EQ(lineas.size(), areas.size());
  for (size_t c = 0; c < areas.size(); ++c) {
    std::istringstream l(lineas[c]);
    double area = 0;
    // Each line holds the area and then a 0 or 1 for each query, in the order they were written.
    l >> area;
    // The tolerance is relative, and the sign of Area is dropped because shapely's area is never
    // negative.
    EXPECT_NEAR(std::fabs(areas[c]->Area()), area, area * 1e-9) << "case " << c;
    int distintos = 0;
    for (size_t i = 0; i < consultas[c].size(); ++i) {
      int dentro = 0;
      l >> dentro;
      // Mismatches are counted so that a broken case gives one failure and not up to 400.
      distintos += areas[c]->Contiene_Punto(consultas[c][i], &utm_) != (dentro != 0);
    }
    EXPECT_EQ(distintos, 0) << "case " << c;
  }
}

TEST_F(Geometria, NearestVertexOrSegmentMatchesShapely) {
  // Scattered vertices with a tolerance that leaves many misses, and a long
  // random walk (repeated vertices included) searched from near and far,
  // which the search index must prune without losing the nearest.
  struct Caso {
    int vertices;
    bool paseo;
    double tolerancia;
    int consultas;
  };
  // The scattered case asks 500 queries within 400 metres; the walk has 600 vertices, each step at
  // most 60 metres along either axis.
  const Caso casos[] = {{60, false, 400.0, 500}, {600, true, 50000.0, 120}};
  std::mt19937 g(101);
  std::uniform_real_distribution<double> u(-3000, 3000), paso(-60, 60);
  std::vector<TPolilineaVectorial> lineas(std::size(casos));
  std::vector<std::vector<TPuntoCoord>> qs(std::size(casos));
  std::ostringstream in;
  in.precision(17);
  in << "[";
  for (size_t c = 0; c < std::size(casos); ++c) {
    TPolilineaVectorial& p = lineas[c];
    // Scattered vertices overwrite this single element, while a walk starts from it at the origin
    // and appends to it. When i is a multiple of 97 nothing is appended, so the last position goes
    // in again: i = 0 inserts the origin and 97, 194 and so on give the repeated vertices.
    std::vector<vector2D> v(1);
    for (int i = 0; i < casos[c].vertices; ++i) {
      if (!casos[c].paseo) v.back() = vector2D(u(g), u(g));
      else if (i % 97 != 0) v.push_back(v.back() + vector2D(paso(g), paso(g)));
      p.Inserta_Punto(PosPlana(v.back().x, v.back().y));
    }
    p.Calcula_Caja();
    ASSERT_TRUE(p.Calcula_Proyectados(&utm_));
    in << (c ? "," : "") << "{\"que\":\"cercano\",\"tolerancia\":" << casos[c].tolerancia << ",\"linea\":";
    Json_Anillo(in, p.Proyectados());
    in << ",\"puntos\":[";
    std::uniform_real_distribution<double> cerca(-150, 150);
    for (int i = 0; i < casos[c].consultas; ++i) {
      // A walk's queries: every other one beside one of its vertices.
      const vector2D q = casos[c].paseo && i % 2 ? v[i * 7 % v.size()] + vector2D(cerca(g), cerca(g))
                                                 : vector2D(u(g), u(g));
      qs[c].push_back(PosPlana(q.x, q.y));
      // The query is projected back from its position, as the search will do, so that shapely
      // measures from the same point.
      const vector2D w = Plano(qs[c].back());
      in << (i ? "," : "") << "[" << w.x << "," << w.y << "]";
    }
    in << "]}";
  }
  in << "]";
  const std::string entrada = vectest::Scratch("cercano.json"), salida = vectest::Scratch("cercano.txt");
  std::ofstream(entrada) << in.str();
  if (!vectest::Shapely(entrada, salida)) GTEST_SKIP() << "shapely is missing";
  const std::vector<std::string> esperadas = Lineas(salida);
  ASSERT_EQ(esperadas.size(), std::size(casos));
  for (size_t c = 0; c < std::size(casos); ++c) {
    std::istringstream l(esperadas[c]);
    int vistos = 0, segmentos = 0;
    for (const TPuntoCoord& q : qs[c]) {
      // An answer is "v" or "s" with the index of the vertex or segment, or "-" for nothing within
      // the tolerance. If the line runs out the string stays empty and matches no result.
      std::string esperado;
      l >> esperado;
      // Reset for every query, because v >= 0 is what tells a vertex hit from a segment hit below.
      int insercion = 0, v = -1, s = -1;
      std::string obtenido = "-";
      if (lineas[c].Busca_Cercano(q, insercion, v, s, casos[c].tolerancia, nullptr, nullptr, &utm_,
                                  TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos))
        obtenido = v >= 0 ? "v" + std::to_string(v) : "s" + std::to_string(s);
      EXPECT_EQ(obtenido, esperado) << "case " << c;
      vistos += esperado != "-";
      segmentos += esperado[0] == 's';
    }
    // Enough hits, and of both kinds, to mean something.
    EXPECT_GT(vistos, casos[c].consultas / 5) << "case " << c;
    // For the 500 scattered queries this asks for more than 50 segment hits, and for the walk's
    // 120 more than 12.
    EXPECT_GT(segmentos, casos[c].consultas / 10) << "case " << c;
  }
}

TEST_F(Geometria, NearestPointOnASegmentIsItsFoot) {
  // On the segment's own line the distance is 0 and the nearest point is the
  // position itself; beside it, the foot of the perpendicular.
  TPolilineaVectorial p;
  p.Inserta_Punto(PosPlana(0, 0));
  p.Inserta_Punto(PosPlana(1000, 0));
  p.Inserta_Punto(PosPlana(1000, 1000));
  p.Calcula_Caja();
  ASSERT_TRUE(p.Calcula_Proyectados(&utm_));
  const vector2D a = p.Proyectados()[0], b = p.Proyectados()[1];
  const vector2D dir = (b - a) / (b - a).Length();
  for (double lado : {0.0, 30.0, -12.5}) {
    // The foot lies about 370 metres along the first segment, so the second is some 630 metres
    // away, far outside the tolerance of 100, and only segment 0 can answer.
    const vector2D pie = a + (b - a) * 0.37;
    // (-dir.y, dir.x) is the unit direction turned a quarter counter-clockwise: a positive `lado`
    // moves the query to the left of the segment, a negative one to the right.
    const vector2D q = pie + vector2D(-dir.y, dir.x) * lado;
    TPuntoCoord posicion, cercano;
    ASSERT_TRUE(utm_.Desproyecta(q, posicion, -1));
    int ins = 0, v = -1, s = -1;
    ASSERT_TRUE(p.Busca_Cercano(posicion, ins, v, s, 100.0, &cercano, nullptr, &utm_,
                                TPolilineaCoords::kBuscaSegmentos | TPolilineaCoords::kDaPunto))
        << lado;
    EXPECT_EQ(s, 0) << lado;
    const vector2D w = Plano(cercano);
    // The projection's round trip keeps a tenth of a millimetre.
    EXPECT_NEAR(w.x, pie.x, 1e-3) << lado;
    EXPECT_NEAR(w.y, pie.y, 1e-3) << lado;
  }
}

TEST_F(Geometria, ClippingMatchesShapelyOnRandomPolygons) {
  std::mt19937 g(7);
  std::ostringstream in;
  in.precision(17);
  in << "[";
  std::vector<TContornos> resultados;
  int caso = 0;
  // 1 is the difference, 2 the intersection and 3 the union. `caso` runs on across all three, so
  // results and output lines share one index.
  for (int op : {1, 2, 3}) {
    for (int k = 0; k < 10; ++k, ++caso) {
      TContornos sujeto = {Estrella(g, 0, 0, 1000, 2000, 30, false), Estrella(g, 0, 0, 200, 500, 12, true)};
      // Every odd k adds a separate ring, starting at 3500 - 800 = 2700 and so clear of the main
      // one, which ends at 2000.
      if (k % 2) sujeto.push_back(Estrella(g, 3500, 0, 400, 800, 20, false));
      std::uniform_real_distribution<double> c(-1500, 3500);
      // The clip is clockwise for k = 0, 3, 6 and 9, so the result must not depend on which way it
      // was drawn.
      const std::vector<vector2D> recorte = Estrella(g, c(g), c(g) / 3, 300, 1800, 25, k % 3 == 0);
      resultados.push_back(Recorta_Contornos(sujeto, {recorte}, op));
      in << (caso ? "," : "") << "{\"que\":\"recorte\",\"op\":" << op << ",\"sujeto\":[";
      for (size_t r = 0; r < sujeto.size(); ++r) {
        in << (r ? "," : "");
        Json_Anillo(in, sujeto[r]);
      }
      in << "],\"recorte\":";
      Json_Anillo(in, recorte);
      in << "}";
    }
  }
  in << "]";
  const std::string entrada = vectest::Scratch("recorte.json"), salida = vectest::Scratch("recorte.txt");
  std::ofstream(entrada) << in.str();
  if (!vectest::Shapely(entrada, salida)) GTEST_SKIP() << "shapely is missing";
  const std::vector<std::string> lineas = Lineas(salida);
  ASSERT_EQ(lineas.size(), resultados.size());
  for (size_t c = 0; c < resultados.size(); ++c) {
    std::istringstream l(lineas[c]);
    double area = 0;
    int partes = 0, agujeros = 0;
    l >> area >> partes >> agujeros;
    double neta = 0;
    int exteriores = 0, interiores = 0;
    for (const auto& contorno : resultados[c]) {
      double a = 0;
      // Shoelace sum, positive for a counter-clockwise contour: the square (0,0), (10,0), (10,10),
      // (0,10) gives 200, halved to 100. The index wraps round, so a contour counts the same
      // whether or not it repeats its first point.
      for (size_t i = 0; i < contorno.size(); ++i) {
        const vector2D& p = contorno[i];
        const vector2D& q = contorno[(i + 1) % contorno.size()];
        a += p.x * q.y - q.x * p.y;
      }
      a /= 2;
      // Holes must come back clockwise: their negative areas are subtracted here, and the sign
      // alone sorts contours into exteriors and holes.
      neta += a;
      (a > 0 ? exteriores : interiores)++;
    }
    // The floor of 1e-6 is for empty or tiny results, where a relative tolerance would shrink to
    // nothing.
    EXPECT_NEAR(neta, area, std::max(1e-9 * area, 1e-6)) << "case " << c;
    EXPECT_EQ(exteriores, partes) << "case " << c;
    EXPECT_EQ(interiores, agujeros) << "case " << c;
  }
}

TEST_F(Geometria, DegenerateStrokesChangeNothing) {
  const TContornos cuadrado = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}};
  // No points, one point, two points, and a closed stroke whose points all lie on one line and
  // enclose nothing.
  for (const std::vector<vector2D>& trazo : std::vector<std::vector<vector2D>>{
           {}, {{5, 5}}, {{1, 1}, {20, 20}}, {{1, 1}, {5, 5}, {9, 9}, {1, 1}}}) {
    EXPECT_TRUE(Recorta_Contornos(cuadrado, {trazo}, 1).empty()) << trazo.size();
    // Even a union gives no contours here, not the square, so an empty result can't be taken for
    // the new shape.
    EXPECT_TRUE(Recorta_Contornos(cuadrado, {trazo}, 3).empty()) << trazo.size();
  }
}

TEST_F(Geometria, KilometrePoints) {
  TPolilineaVectorial p;
  p.tipo = kPolLinea;
  // Four vertices 1000 metres apart along a meridian, so the line is 3 kilometres long and 3.5
  // lies past its end.
  for (int i = 0; i < 4; ++i) {
    TPuntoCoord q;
    q.lon = 1.0;
    q.lat = 40.0 + i * 1000.0 / kGrado;
    p.Inserta_Punto(q);
  }
  TPuntoCoord r;
  // Without values: along the line from the first vertex.
  ASSERT_TRUE(p.Punto_Kilometrico(1.5, r));
  EXPECT_NEAR(r.lat, 40.0 + 1500.0 / kGrado, 1e-9);
  EXPECT_FALSE(p.Punto_Kilometrico(3.5, r));
  EXPECT_FALSE(p.Punto_Kilometrico(-1, r));
  // With kilometre values 0, 1, 2 (the last vertex without): 1.5 lies halfway
  // between the second and third vertex.
  p.Pon_Tipo_Dato_Aux(2);
  const float km[] = {10.0f, 11.0f, 12.0f, -1.0f};
  // Punto returns a const reference; the cast writes the value into the polyline's own vertex.
  for (int i = 0; i < 4; ++i) const_cast<TPuntoCoord&>(p.Punto(i)).valor_extra = km[i];
  // 11.5 is halfway between the values 11 and 12 of vertices 1 and 2, which is 1500 metres from
  // the start, the same place as before.
  ASSERT_TRUE(p.Punto_Kilometrico(11.5, r));
  EXPECT_NEAR(r.lat, 40.0 + 1500.0 / kGrado, 1e-9);
  int n = 0;
  double metros = 0;
  // Vertex 3 has no value of its own, so it is given as the last known kilometre, 12, plus the
  // 1000 metres from there.
  ASSERT_TRUE(p.Kilometro_Vertice(3, n, metros));
  EXPECT_EQ(n, 12);
  EXPECT_NEAR(metros, 1000.0, 1e-6);
}

TEST_F(Geometria, InsertingAnswersAsTheEditorExpects) {
  TPolilineaVectorial p;
  // `i` goes in as the place asked for and comes out as the index the point received, so it has to
  // be set again before each call.
  int i = -1, sub = 0;
  DString error;
  EXPECT_TRUE(p.Inserta_Punto(PosPlana(0, 0), std::nullopt, i, sub, nullptr, error, &utm_));
  EXPECT_EQ(i, 0);
  p.Inserta_Punto(PosPlana(1000, 0));
  // Index -1 puts the point first and answers false.
  i = -1;
  EXPECT_FALSE(p.Inserta_Punto(PosPlana(-1000, 0), std::nullopt, i, sub, nullptr, error, &utm_));
  EXPECT_EQ(i, 0);
  EXPECT_LT(p.Punto(0).lon, p.Punto(1).lon);
  // -2: after the nearest point of the line.
  i = -2;
  EXPECT_TRUE(p.Inserta_Punto(PosPlana(500, 10), std::nullopt, i, sub, nullptr, error, &utm_));
  // The line now runs through -1000, 0 and 1000; 500 is nearest to its second segment, so the
  // point goes in between vertices 1 and 2.
  EXPECT_EQ(i, 2);
  EXPECT_EQ(p.Num_Puntos(), 4);
  // An area of two points is kept closed.
  TPolilineaVectorial a;
  a.tipo = kPolArea;
  a.Inserta_Punto(PosPlana(0, 0));
  // The second point makes the area, and the closing copy of the first brings the count to 3.
  i = 0;
  a.Inserta_Punto(PosPlana(0, 100), std::nullopt, i, sub, nullptr, error, &utm_);
  EXPECT_EQ(a.Num_Puntos(), 3);
  // A point feature takes one point only.
  TPolilineaVectorial f;
  f.tipo = kPolPunto;
  f.Inserta_Punto(PosPlana(0, 0));
  i = 0;
  EXPECT_FALSE(f.Inserta_Punto(PosPlana(1, 1), std::nullopt, i, sub, nullptr, error, &utm_));
}

TEST_F(Geometria, ViewExtentTakesTheProjectedPoints) {
  TPolilineaVectorial p;
  for (const auto& q : {std::pair{-500.0, 200.0}, std::pair{800.0, -300.0}, std::pair{100.0, 900.0}})
    p.Inserta_Punto(PosPlana(q.first, q.second));
  TRectProy caja;
  TLimitesVista vista;
  vista.caja = &caja;
  vista.proyeccion = &utm_;
  ASSERT_TRUE(p.Anyade_Limites_Vista(vista, 0));
  EXPECT_TRUE(caja.valida);
  ASSERT_TRUE(vista.hay_xy);
  // The widths come from 800 + 500 and 900 + 300. The 15 metres allow for PosPlana's metres not
  // being exactly those of the projection.
  EXPECT_NEAR(vista.x_max - vista.x_min, 1300.0, 15.0);
  EXPECT_NEAR(vista.y_max - vista.y_min, 1200.0, 15.0);
  TPolilineaVectorial vacia;
  // `vista` still holds the limits of the first polyline, so the false answer speaks only for the
  // empty one.
  EXPECT_FALSE(vacia.Anyade_Limites_Vista(vista, 0));
}

TEST_F(Geometria, GeographicToleranceIsInDegrees) {
  TProyeccion geo = viewtest::Projection("1");
  geo.Pon_Unidades_Metros(false);
  ASSERT_FALSE(geo.Unidades_Metros());
  TPolilineaVectorial p;
  p.Inserta_Punto(PosPlana(0, 0));
  TPuntoCoord cerca = PosPlana(0, 0), lejos = PosPlana(0, 0);
  // A tolerance of -1 selects the default, which must lie between these two offsets, about 8.4e-5
  // and 9.3e-5 degrees. Only the latitude is moved, so the distance in degrees is the offset
  // itself.
  cerca.lat += 9.5 * 8.814735309704973e-06;
  lejos.lat += 10.5 * 8.814735309704973e-06;
  int ins = 0, v = -1, s = -1;
  EXPECT_TRUE(p.Busca_Cercano(cerca, ins, v, s, -1, nullptr, nullptr, &geo, TPolilineaCoords::kBuscaVertices));
  EXPECT_FALSE(p.Busca_Cercano(lejos, ins, v, s, -1, nullptr, nullptr, &geo, TPolilineaCoords::kBuscaVertices));
}

}  // namespace
