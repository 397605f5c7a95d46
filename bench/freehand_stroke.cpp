// A freehand stroke applied to an area, against GEOS doing the same union
// and difference of the same polygons:
//   the area: a 10,000-vertex star polygon of a vector map in UTM zone 31N;
//   the stroke: 1,000 screen points on a wavy loop across the star's edge,
//     drawn on a 480 x 640 view (about 0.5 m per pixel);
//   ours: TPolilineaVectorial::Edita_Con_Trazo, what the end of a stroke
//     runs (the stroke taken to positions and projected, the area's cached
//     plane points and the stroke clipped, the result stored as positions:
//     kept vertices as they were, crossings taken back to positions), on a
//     fresh copy of the area each time (the making of the copy is not timed);
//   GEOS: the two polygons made from the same projected points (the area's
//     and the stroke's, as ours clips them) and GEOSUnion_r /
//     GEOSDifference_r, the making of the geometries timed too.
//   the clipping alone: Recorta_Contornos on the same projected points as
//     GEOS, which shows how much of our time is the clipping and how much
//     the positions (projecting the stroke, storing the result).
// Before any timing, each operation's result is compared: its area (ours
// projected again from the stored positions) within 1e-6 of GEOS's, relative.
// Prints GEOS time / our time (>= 1: ours as fast or faster).
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "vector/polilinea.h"
#include "vector/recorte.h"

namespace {

constexpr int kVerticesArea = 10000, kPuntosTrazo = 1000;
constexpr int kUnion = 0, kDiferencia = 1;

struct Escena {
  bench::VistaUTM v{480, 640};
  TProyeccion utm;
  std::vector<TPuntoCoord> area;      // the star, closed, as positions
  std::vector<TPuntoTrazo> trazo;     // screen points
  std::vector<vector2D> area_utm, trazo_utm;

  Escena() {
    TPuntoCoord centro;
    centro.lat = 45.0;
    centro.lon = 3.0;
    v.Centra(centro, 2.0);
    utm = *v.vista.GetProyeccion();
    for (int i = 0; i < kVerticesArea; ++i) {
      const double a = 2 * M_PI * i / kVerticesArea;
      const double r = 150.0 + 40.0 * std::sin(a * 37.0);
      TPuntoCoord p;
      if (!v.vista.ScreenToWorldD(vector2D(240 + r * std::cos(a), 320 + r * std::sin(a)), p)) std::abort();
      area.push_back(p);
    }
    area.push_back(area.front());
    for (int i = 0; i < kPuntosTrazo; ++i) {
      const double a = 2 * M_PI * i / kPuntosTrazo;
      const double r = 90.0 + 10.0 * std::sin(a * 23.0);
      trazo.push_back({360 + r * std::cos(a), 320 + r * std::sin(a), 0.0f});
    }
    for (const TPuntoCoord& p : area) area_utm.push_back(Proyecta(p));
    for (const TPuntoTrazo& t : trazo) {
      TPuntoCoord p;
      if (!v.vista.ScreenToWorldD(vector2D(t.x, t.y), p)) std::abort();
      trazo_utm.push_back(Proyecta(p));
    }
    trazo_utm.push_back(trazo_utm.front());
  }
  vector2D Proyecta(const TPuntoCoord& p) const {
    vector2D q;
    if (!utm.Proyecta(p, q, -1)) std::abort();
    return q;
  }
  // A fresh area polyline with its projected points made.
  std::unique_ptr<TPolilineaVectorial> Nueva_Area() const {
    auto p = std::make_unique<TPolilineaVectorial>();
    p->tipo = kPolArea;
    for (const TPuntoCoord& q : area) p->Inserta_Punto(q);
    p->Calcula_Caja();
    p->Calcula_Proyectados(&utm);
    return p;
  }
};

const Escena& E() {
  static const Escena e;
  return e;
}

double Area_Nuestra(TPolilineaVectorial& p) {
  // Every ring, projected again from the stored positions; rings alternate
  // orientation, so the signed sum is the area. Taken about the first point:
  // products of whole UTM coordinates would lose the last square metre.
  std::vector<int> partes = p.Tiene_Partes() ? p.Partes() : std::vector<int>{p.Num_Puntos()};
  const vector2D o = E().Proyecta(p.Punto(0));
  double doble = 0.0;
  int inicio = 0;
  for (int n : partes) {
    for (int i = 0; i < n; ++i) {
      const vector2D a = E().Proyecta(p.Punto(inicio + i)) - o, b = E().Proyecta(p.Punto(inicio + (i + 1) % n)) - o;
      doble += a.x * b.y - b.x * a.y;
    }
    inicio += n;
  }
  return std::fabs(doble) / 2;
}

GEOSGeometry* Poligono(GEOSContextHandle_t h, const std::vector<vector2D>& anillo) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(anillo.size()), 2);
  for (size_t i = 0; i < anillo.size(); ++i)
    GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), anillo[i].x, anillo[i].y);
  return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

GEOSGeometry* Combina_Geos(GEOSContextHandle_t h, int operacion) {
  GEOSGeometry* a = Poligono(h, E().area_utm);
  GEOSGeometry* b = Poligono(h, E().trazo_utm);
  GEOSGeometry* r = operacion == kUnion ? GEOSUnion_r(h, a, b) : GEOSDifference_r(h, a, b);
  GEOSGeom_destroy_r(h, a);
  GEOSGeom_destroy_r(h, b);
  return r;
}

void Aplica_Nuestro(TPolilineaVectorial& p, int operacion) {
  const TPuntoTrazo& fin = E().trazo.back();
  bench::VistaUTM& v = const_cast<Escena&>(E()).v;
  p.Edita_Con_Trazo(E().trazo, v.vista, 0, vector2D(fin.x, fin.y), operacion);
}

// The two sides agree on the result before either is timed.
bool Comprueba(int operacion) {
  std::unique_ptr<TPolilineaVectorial> area = E().Nueva_Area();
  TPolilineaVectorial& p = *area;
  const double antes = Area_Nuestra(p);
  Aplica_Nuestro(p, operacion);
  const double nuestra = Area_Nuestra(p);
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSGeometry* r = Combina_Geos(h, operacion);
  double suya = 0.0;
  GEOSArea_r(h, r, &suya);
  const int vertices_geos = GEOSGetNumCoordinates_r(h, r);
  GEOSGeom_destroy_r(h, r);
  GEOS_finish_r(h);
  const bool bien = std::fabs(nuestra - suya) <= 1e-6 * suya && std::fabs(nuestra - antes) > 1e-3 * antes;
  std::printf("%s: area %.3f m2 (before %.3f), GEOS %.3f m2, relative difference %.2e; vertices %d, GEOS %d%s\n",
              operacion == kUnion ? "union" : "difference", nuestra, antes, suya, std::fabs(nuestra - suya) / suya,
              p.Num_Puntos(), vertices_geos, bien ? "" : "  MISMATCH");
  return bien;
}

void Nuestro(benchmark::State& state, int operacion) {
  std::unique_ptr<TPolilineaVectorial> p;
  for (auto _ : state) {
    state.PauseTiming();
    p = E().Nueva_Area();
    state.ResumeTiming();
    Aplica_Nuestro(*p, operacion);
    benchmark::DoNotOptimize(p->Num_Puntos());
  }
}

void Geos(benchmark::State& state, int operacion) {
  GEOSContextHandle_t h = GEOS_init_r();
  for (auto _ : state) {
    GEOSGeometry* r = Combina_Geos(h, operacion);
    benchmark::DoNotOptimize(r);
    GEOSGeom_destroy_r(h, r);
  }
  GEOS_finish_r(h);
}

void Recorte(benchmark::State& state, int operacion) {
  const TContornos sujeto{E().area_utm}, recorte{E().trazo_utm};
  for (auto _ : state) benchmark::DoNotOptimize(Recorta_Contornos(sujeto, recorte, operacion));
}

void BM_OursStrokeUnion(benchmark::State& state) { Nuestro(state, kUnion); }
void BM_GeosUnion(benchmark::State& state) { Geos(state, kUnion); }
void BM_OursStrokeDifference(benchmark::State& state) { Nuestro(state, kDiferencia); }
void BM_GeosDifference(benchmark::State& state) { Geos(state, kDiferencia); }
void BM_OursClipUnion(benchmark::State& state) { Recorte(state, kUnion); }
void BM_OursClipDifference(benchmark::State& state) { Recorte(state, kDiferencia); }
BENCHMARK(BM_OursStrokeUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursStrokeDifference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosDifference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursClipUnion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursClipDifference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (!Comprueba(kUnion) || !Comprueba(kDiferencia)) {
    std::fprintf(stderr, "the results differ from GEOS's: nothing timed\n");
    return 1;
  }
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OursStrokeUnion", "BM_GeosUnion"},
                               {"BM_OursStrokeDifference", "BM_GeosDifference"},
                               {"BM_OursClipUnion", "BM_GeosUnion"},
                               {"BM_OursClipDifference", "BM_GeosDifference"}});
}
