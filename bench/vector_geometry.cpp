// Polyline geometry against GEOS's C API on the same plane coordinates (a
// geographic projection in degrees, so positions are the plane points):
//   point in polygon: 1,000,000 random points against a 10,000-vertex star
//     polygon, ours (Contiene_Punto) against GEOSPreparedContains;
//   nearest segment: 100,000 random points among the 100,000 segments of one
//     line, ours (Busca_Cercano, vertices and segments within a tolerance
//     that holds the whole line) against GEOSSTRtree_nearest over the
//     segments (the tree built outside the timing, as ours keeps its
//     projected points).
// Before timing, every answer is compared (inside or not; the distance to the
// nearest answer within 1e-12 degree); a pair whose answers differ is skipped.
// The nearest pair does differ (up to 5e-6 degree): ours measures in metres
// through the geographic projection and may answer a vertex, GEOS measures
// plane degrees to a segment; it waits for both sides to be given one plane.
// Prints GEOS time / our time (>= 1: ours as fast or faster).
#include <geos_c.h>

#include <cmath>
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

// Set before timing: whether each pair's answers agree; a pair that does not
// is skipped with an error.
bool g_mismo_dentro = false, g_mismo_cercano = false;

const Datos& D() {
  static const Datos d;
  return d;
}

void BM_OursPointInPolygon(benchmark::State& state) {
  if (!g_mismo_dentro) return state.SkipWithError("the answers differ from the other side's (see above)");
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
  if (!g_mismo_dentro) return state.SkipWithError("the answers differ from the other side's (see above)");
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
  if (!g_mismo_cercano) return state.SkipWithError("the answers differ from the other side's (see above)");
  TPolilineaVectorial linea;
  linea.tipo = kPolLinea;
  for (const vector2D& v : D().linea) linea.Inserta_Punto(Pos(v.x, v.y));
  linea.Calcula_Caja();
  std::vector<TPuntoCoord> q;
  for (const vector2D& v : D().cercanos) q.push_back(Pos(v.x, v.y));
  const int flags = TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos;
  int ins = 0, v = 0, s = 0;
  linea.Busca_Cercano(q[0], ins, v, s, 1e6, nullptr, nullptr, &Geografica(), flags);
  for (auto _ : state) {
    long suma = 0;
    for (const TPuntoCoord& p : q)
      if (linea.Busca_Cercano(p, ins, v, s, 1e6, nullptr, nullptr, &Geografica(), flags)) suma += v + s;
    benchmark::DoNotOptimize(suma);
  }
}
BENCHMARK(BM_OursNearestSegment)->Unit(benchmark::kMillisecond);

void BM_GeosNearestSegment(benchmark::State& state) {
  if (!g_mismo_cercano) return state.SkipWithError("the answers differ from the other side's (see above)");
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSSTRtree* arbol = GEOSSTRtree_create_r(h, 10);
  std::vector<GEOSGeometry*> segmentos;
  for (int i = 0; i < kSegmentos; ++i) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, s, 0, D().linea[i].x, D().linea[i].y);
    GEOSCoordSeq_setXY_r(h, s, 1, D().linea[i + 1].x, D().linea[i + 1].y);
    segmentos.push_back(GEOSGeom_createLineString_r(h, s));
    GEOSSTRtree_insert_r(h, arbol, segmentos.back(), segmentos.back());
  }
  std::vector<GEOSGeometry*> q;
  for (const vector2D& v : D().cercanos) q.push_back(GEOSGeom_createPointFromXY_r(h, v.x, v.y));
  GEOSSTRtree_nearest_r(h, arbol, q[0]);
  for (auto _ : state) {
    long suma = 0;
    for (GEOSGeometry* p : q) suma += reinterpret_cast<intptr_t>(GEOSSTRtree_nearest_r(h, arbol, p)) & 0xFF;
    benchmark::DoNotOptimize(suma);
  }
  GEOSSTRtree_destroy_r(h, arbol);
  for (GEOSGeometry* g : segmentos) GEOSGeom_destroy_r(h, g);
  for (GEOSGeometry* p : q) GEOSGeom_destroy_r(h, p);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GeosNearestSegment)->Unit(benchmark::kMillisecond);

// The distance from q to the segment of the line that starts at vertex i.
double DistanciaSegmento(const vector2D& q, int i) {
  const vector2D a = D().linea[static_cast<size_t>(i)], ab = D().linea[static_cast<size_t>(i) + 1] - a;
  const double l2 = ab.x * ab.x + ab.y * ab.y;
  const double t = l2 > 0 ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0.0;
  return vector2D::Distance(q, a + ab * t);
}

// Both sides' answers before anything is timed: every point's inside or
// outside, and for every nearest query the distance to the answer (ours a
// vertex or a segment, GEOS's a segment), which must be the same.
void SameAnswers() {
  GEOSContextHandle_t h = GEOS_init_r();
  TPolilineaVectorial area;
  area.tipo = kPolArea;
  for (const vector2D& v : D().poligono) area.Inserta_Punto(Pos(v.x, v.y));
  area.Calcula_Caja();
  GEOSGeometry* poligono = Poligono(h);
  const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, poligono);
  g_mismo_dentro = bench::Agree(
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
  TPolilineaVectorial linea;
  linea.tipo = kPolLinea;
  for (const vector2D& v : D().linea) linea.Inserta_Punto(Pos(v.x, v.y));
  linea.Calcula_Caja();
  GEOSSTRtree* arbol = GEOSSTRtree_create_r(h, 10);
  std::vector<GEOSGeometry*> segmentos;
  for (int i = 0; i < kSegmentos; ++i) {
    GEOSCoordSequence* c = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, c, 0, D().linea[i].x, D().linea[i].y);
    GEOSCoordSeq_setXY_r(h, c, 1, D().linea[i + 1].x, D().linea[i + 1].y);
    segmentos.push_back(GEOSGeom_createLineString_r(h, c));
    GEOSSTRtree_insert_r(h, arbol, segmentos.back(), segmentos.back());
  }
  const int flags = TPolilineaCoords::kBuscaVertices | TPolilineaCoords::kBuscaSegmentos;
  g_mismo_cercano = bench::Agree(
      "nearest segment (distance, degrees)", kCercanos, 1e-12,
      [&](int i) {
        GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, D().cercanos[i].x, D().cercanos[i].y);
        double d = HUGE_VAL;
        if (const GEOSGeometry* g = GEOSSTRtree_nearest_r(h, arbol, p)) GEOSDistance_r(h, p, g, &d);
        GEOSGeom_destroy_r(h, p);
        return d;
      },
      [&](int i) {
        int ins = 0, v = -1, sg = -1;
        if (!linea.Busca_Cercano(Pos(D().cercanos[i].x, D().cercanos[i].y), ins, v, sg, 1e6, nullptr, nullptr,
                                 &Geografica(), flags))
          return HUGE_VAL;
        return sg >= 0 ? DistanciaSegmento(D().cercanos[i], sg)
                       : vector2D::Distance(D().cercanos[i], D().linea[static_cast<size_t>(v)]);
      });
  GEOSSTRtree_destroy_r(h, arbol);
  for (GEOSGeometry* g : segmentos) GEOSGeom_destroy_r(h, g);
  GEOS_finish_r(h);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  SameAnswers();
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OursPointInPolygon", "BM_GeosPointInPolygon"},
                               {"BM_OursNearestSegment", "BM_GeosNearestSegment"}});
}
