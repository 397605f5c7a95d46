// Polyline geometry against GEOS's C API on the same plane coordinates:
//   point in polygon: 1,000,000 random points against a 10,000-vertex star
//     polygon in a geographic projection in degrees (positions are the plane
//     points), ours (Contiene_Punto) against GEOSPreparedContains;
//   nearest segment: 100,000 random points among the 100,000 segments of one
//     line in UTM zone 31 (metres), ours (Busca_Cercano_Plano, vertices and
//     segments within a tolerance that holds the whole line) against
//     GEOSSTRtree_nearest over the segments. GEOS is given our projected
//     points and both sides the projected queries (ours keeps its projected
//     points and its segment tree, GEOS's tree is built outside the timing).
// Before timing, every answer is compared (inside or not; the distance to the
// nearest answer within 1e-5 m); when any differs the benchmark times nothing
// and returns 1. Our segment distance takes a point within 1e-5 of a
// segment's end as on it (a fixed tolerance in plane units): in metres that
// is 10 micrometres, in degrees a metre (ours then answered a segment up to
// 5e-6 degree farther than GEOS's), so the nearest pair is compared in metres.
// Prints GEOS time / our time (>= 1: ours as fast or faster).
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/same_output.h"
#include "geodesy/proyeccion.h"
#include "vector/polilinea.h"

namespace {

constexpr int kVertices = 10000, kConsultas = 1000000;
constexpr int kSegmentos = 100000, kCercanos = 100000;

const TProyeccion& Geografica() {
  static const TProyeccion p = [] {
    TProyeccion g;
    g.Crea_Por_Tipo(1);
    g.Pon_Unidades_Metros(false);
    return g;
  }();
  return p;
}

TPuntoCoord Pos(double lon, double lat) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  return p;
}

struct Datos {
  std::vector<vector2D> poligono, linea, consultas, cercanos;
  Datos() {
    std::mt19937 g(5);
    std::uniform_real_distribution<double> r(0.5, 1.0), u(-1.0, 1.0), paso(-0.001, 0.001);
    for (int i = 0; i < kVertices; ++i) {
      const double a = 2 * M_PI * i / kVertices, rr = r(g);
      poligono.emplace_back(3.0 + rr * std::cos(a), 45.0 + rr * std::sin(a));
    }
    poligono.push_back(poligono.front());
    for (int i = 0; i < kConsultas; ++i) consultas.emplace_back(3.0 + u(g), 45.0 + u(g));
    linea.emplace_back(3.0, 45.0);
    for (int i = 0; i < kSegmentos; ++i) linea.emplace_back(linea.back().x + paso(g), linea.back().y + paso(g));
    for (int i = 0; i < kCercanos; ++i) cercanos.emplace_back(3.0 + u(g) * 0.1, 45.0 + u(g) * 0.1);
  }
};

const Datos& D() {
  static const Datos d;
  return d;
}

// The nearest pair's plane, UTM zone 31 in metres: the line with its
// projected points made current, and the queries projected the same way.
struct Plano {
  TProyeccion utm;
  TPolilineaVectorial linea;
  std::vector<vector2D> consultas;
  Plano() {
    utm.Crea_Por_Tipo(0);
    utm.Pon_Zona_Letra(31, 'N');
    linea.tipo = kPolLinea;
    for (const vector2D& v : D().linea) linea.Inserta_Punto(Pos(v.x, v.y));
    linea.Calcula_Caja();
    linea.Calcula_Proyectados(&utm);
    for (const vector2D& v : D().cercanos) {
      vector2D q;
      utm.Proyecta(Pos(v.x, v.y), q, -1);
      consultas.push_back(q);
    }
  }
  const std::vector<vector2D>& Puntos() const { return linea.Proyectados(); }
};

Plano& P() {
  static Plano* p = new Plano;
  return *p;
}

// Ours looks for vertices and segments within 1,000 km (squared): the whole line.
constexpr double kRadio2 = 1e12;
constexpr int kBusca = TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos;
// Our segment distance takes a point within 1e-5 m of a segment's end as on it.
constexpr double kToleranciaCercano = 1e-5;

void BM_OursPointInPolygon(benchmark::State& state) {
  TPolilineaVectorial area;
  area.tipo = kPolArea;
  for (const vector2D& v : D().poligono) area.Inserta_Punto(Pos(v.x, v.y));
  area.Calcula_Caja();
  std::vector<TPuntoCoord> q;
  for (const vector2D& v : D().consultas) q.push_back(Pos(v.x, v.y));
  area.Contiene_Punto(q[0], &Geografica());
  for (auto _ : state) {
    int dentro = 0;
    for (const TPuntoCoord& p : q) dentro += area.Contiene_Punto(p, &Geografica());
    benchmark::DoNotOptimize(dentro);
  }
}
BENCHMARK(BM_OursPointInPolygon)->Unit(benchmark::kMillisecond);

GEOSGeometry* Poligono(GEOSContextHandle_t h) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(D().poligono.size()), 2);
  for (size_t i = 0; i < D().poligono.size(); ++i)
    GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), D().poligono[i].x, D().poligono[i].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

void BM_GeosPointInPolygon(benchmark::State& state) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSGeometry* poligono = Poligono(h);
  const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, poligono);
  std::vector<GEOSGeometry*> q;
  for (const vector2D& v : D().consultas) q.push_back(GEOSGeom_createPointFromXY_r(h, v.x, v.y));
  GEOSPreparedContains_r(h, prep, q[0]);
  for (auto _ : state) {
    int dentro = 0;
    for (GEOSGeometry* p : q) dentro += GEOSPreparedContains_r(h, prep, p) == 1;
    benchmark::DoNotOptimize(dentro);
  }
  for (GEOSGeometry* p : q) GEOSGeom_destroy_r(h, p);
  GEOSPreparedGeom_destroy_r(h, prep);
  GEOSGeom_destroy_r(h, poligono);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GeosPointInPolygon)->Unit(benchmark::kMillisecond);

void BM_OursNearestSegment(benchmark::State& state) {
  Plano& p = P();
  int ins = 0, v = 0, s = 0;
  p.linea.Busca_Cercano_Plano(p.consultas[0], kRadio2, ins, v, s, nullptr, nullptr, &p.utm, kBusca);
  for (auto _ : state) {
    long suma = 0;
    for (const vector2D& q : p.consultas)
      if (p.linea.Busca_Cercano_Plano(q, kRadio2, ins, v, s, nullptr, nullptr, &p.utm, kBusca)) suma += v + s;
    benchmark::DoNotOptimize(suma);
  }
}
BENCHMARK(BM_OursNearestSegment)->Unit(benchmark::kMillisecond);

// GEOS's tree of the line's segments, in our projected points.
struct ArbolGeos {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSSTRtree* arbol = GEOSSTRtree_create_r(h, 10);
  std::vector<GEOSGeometry*> segmentos;
  ArbolGeos() {
    const std::vector<vector2D>& x = P().Puntos();
    for (size_t i = 0; i + 1 < x.size(); ++i) {
      GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 2, 2);
      GEOSCoordSeq_setXY_r(h, s, 0, x[i].x, x[i].y);
      GEOSCoordSeq_setXY_r(h, s, 1, x[i + 1].x, x[i + 1].y);
      segmentos.push_back(GEOSGeom_createLineString_r(h, s));
      GEOSSTRtree_insert_r(h, arbol, segmentos.back(), segmentos.back());
    }
  }
  ~ArbolGeos() {
    GEOSSTRtree_destroy_r(h, arbol);
    for (GEOSGeometry* g : segmentos) GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
  }
};

void BM_GeosNearestSegment(benchmark::State& state) {
  ArbolGeos a;
  std::vector<GEOSGeometry*> q;
  for (const vector2D& v : P().consultas) q.push_back(GEOSGeom_createPointFromXY_r(a.h, v.x, v.y));
  GEOSSTRtree_nearest_r(a.h, a.arbol, q[0]);
  for (auto _ : state) {
    long suma = 0;
    for (GEOSGeometry* p : q) suma += reinterpret_cast<intptr_t>(GEOSSTRtree_nearest_r(a.h, a.arbol, p)) & 0xFF;
    benchmark::DoNotOptimize(suma);
  }
  for (GEOSGeometry* p : q) GEOSGeom_destroy_r(a.h, p);
}
BENCHMARK(BM_GeosNearestSegment)->Unit(benchmark::kMillisecond);

// The distance from q to the segment of the line's points x that starts at vertex i.
double DistanciaSegmento(const std::vector<vector2D>& x, const vector2D& q, int i) {
  const vector2D a = x[static_cast<size_t>(i)], ab = x[static_cast<size_t>(i) + 1] - a;
  const double l2 = ab.x * ab.x + ab.y * ab.y;
  const double t = l2 > 0 ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
  return vector2D::Distance(q, a + ab * t);
}

// Both sides' answers before anything is timed: every point's inside or
// outside, and for every nearest query the distance to the answer (ours a
// vertex or a segment, GEOS's a segment), which must be the same; false when
// any differs.
bool SameAnswers() {
  GEOSContextHandle_t h = GEOS_init_r();
  TPolilineaVectorial area;
  area.tipo = kPolArea;
  for (const vector2D& v : D().poligono) area.Inserta_Punto(Pos(v.x, v.y));
  area.Calcula_Caja();
  GEOSGeometry* poligono = Poligono(h);
  const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, poligono);
  const bool dentro = bench::Agree(
      "point in polygon (1: the answers differ)", kConsultas, 0.0,
      [&](int i) {
        GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, D().consultas[i].x, D().consultas[i].y);
        const double r = GEOSPreparedContains_r(h, prep, p) == 1;
        GEOSGeom_destroy_r(h, p);
        return r;
      },
      [&](int i) {
        return area.Contiene_Punto(Pos(D().consultas[i].x, D().consultas[i].y), &Geografica()) ? 1.0 : 0.0;
      });
  GEOSPreparedGeom_destroy_r(h, prep);
  GEOSGeom_destroy_r(h, poligono);
  GEOS_finish_r(h);
  Plano& p = P();
  const std::vector<vector2D>& x = p.Puntos();
  ArbolGeos a;
  const bool cercano = bench::Agree(
      "nearest segment (distance, metres)", kCercanos, kToleranciaCercano,
      [&](int i) {
        GEOSGeometry* q = GEOSGeom_createPointFromXY_r(a.h, p.consultas[i].x, p.consultas[i].y);
        double d = HUGE_VAL;
        if (const GEOSGeometry* g = GEOSSTRtree_nearest_r(a.h, a.arbol, q)) GEOSDistance_r(a.h, q, g, &d);
        GEOSGeom_destroy_r(a.h, q);
        return d;
      },
      [&](int i) {
        const vector2D& q = p.consultas[i];
        int ins = 0, v = -1, sg = -1;
        if (!p.linea.Busca_Cercano_Plano(q, kRadio2, ins, v, sg, nullptr, nullptr, &p.utm, kBusca)) return HUGE_VAL;
        return sg >= 0 ? DistanciaSegmento(x, q, sg) : vector2D::Distance(q, x[static_cast<size_t>(v)]);
      });
  return dentro && cercano;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (!SameAnswers()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OursPointInPolygon", "BM_GeosPointInPolygon"},
                               {"BM_OursNearestSegment", "BM_GeosNearestSegment"}});
}
