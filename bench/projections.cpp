// Lambert conformal conic with two standard parallels, forward and inverse: our
// projection class against PROJ's "+proj=lcc" converting the same points with
// proj_trans_generic. 1,000,000 points per iteration, 10 iterations: 10 million
// conversions each way, on the WGS 84 ellipsoid. Before timing, both directions
// are compared with PROJ's on every point: within 1 mm and 1e-8 degree.
#include <cstdio>
#include <vector>

#include "bench/datum_list.h"
#include "bench/proj_reference.h"
#include "bench/ratio_report.h"
#include "bench/same_output.h"
#include "geodesy/datum.h"
#include "geodesy/lambert.h"
#include "geodesy/puntos.h"

namespace {

// The grid in Datos is 1000 by 1000, so this count must stay a multiple of 1000 for whole rows;
// more points would push the latitudes further north.
constexpr int kPuntos = 1000000;

// Built on the first call and kept for the whole run. The parameters have to be set before
// Recalcula, whose result is dropped here; main calls it again to test it.
TProyeccionLambert_2SP& Lambert() {
  static TProyeccionLambert_2SP* p = [] {
    auto* l = new TProyeccionLambert_2SP;
    l->lat1 = 33;
    l->lat2 = 45;
    l->lat_origin = 39;
    l->lon_origin = -96;
    l->Recalcula();
    return l;
  }();
  return *p;
}

// The parallels, origin and central meridian must match those in Lambert(), or SameAsProj stops
// the run. proj_create gives null on failure, which main tests before any use.
PJ* ProjLcc() {
  static PJ* p = proj_create(PJ_DEFAULT_CTX, "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=WGS84");
  return p;
}

// geo[i] and plano[i] are the same point. plano comes from our forward conversion, so both
// inverses start from identical input.
struct Datos {
  std::vector<TPuntoGrados> geo;
  std::vector<vector3D> plano;
  Datos() {
    geo.reserve(kPuntos);
    plano.resize(kPuntos);
    for (int i = 0; i < kPuntos; ++i) {
      // A spread over the conterminous United States.
      const double lon = -125 + (i % 1000) * 0.059;
      // Integer division picks the row and the remainder the column: i = 1500 gives longitude -125
      // + 500 * 0.059 = -95.5 and latitude 20 + 1 * 0.03 = 20.03.
      const double lat = 20 + (i / 1000) * 0.03;
      geo.emplace_back(lon, lat);
      Lambert().Grados_a_Proy(geo.back(), plano[i], 0);
    }
  }
};

// SameAsProj makes the first call, so the points are already built when the benchmarks run.
const Datos& Puntos() {
  static const Datos d;
  return d;
}

void Ours_Forward(benchmark::State& state) {
  const Datos& d = Puntos();
  const TProyeccionVirtual& p = Lambert();
  std::vector<vector3D> out(kPuntos);
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) p.Grados_a_Proy(d.geo[i], out[i], 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

void Ours_Inverse(benchmark::State& state) {
  const Datos& d = Puntos();
  const TProyeccionVirtual& p = Lambert();
  std::vector<TPuntoGrados> out(kPuntos);
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) p.Proy_a_Grados(d.plano[i], out[i], 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

void Proj_Forward(benchmark::State& state) {
  const Datos& d = Puntos();
  bench::TimeProjTransform(state, ProjLcc(), PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return d.geo[i]; });
}

void Proj_Inverse(benchmark::State& state) {
  const Datos& d = Puntos();
  // Plane coordinates go in unscaled. The radians PROJ returns are not turned into degrees here,
  // so that step adds nothing to its time.
  bench::TimeProjTransform(state, ProjLcc(), PJ_INV, kPuntos, 1.0, [&](int i) { return d.plano[i]; });
}

// Ours against PROJ on every point, both ways, before anything is timed.
bool SameAsProj() {
  const Datos& d = Puntos();
  const std::vector<vector2D> plano =
      bench::ProjPoints(ProjLcc(), PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return d.geo[i]; });
  const std::vector<vector2D> geo =
      bench::ProjPoints(ProjLcc(), PJ_INV, kPuntos, 1.0, [&](int i) { return d.plano[i]; });
  TPuntoGrados g;
  // A failed forward comparison skips the inverse one. The inverse tolerance, 1e-8 degree, is
  // about 1.1 mm of latitude, close to the 1 mm allowed forward.
  return bench::Agree("geographic to Lambert (m)", kPuntos, 1e-3, [&](int i) { return plano[i]; },
                      [&](int i) { return vector2D(d.plano[i].x, d.plano[i].y); }) &&
         bench::Agree("Lambert to geographic (degrees)", kPuntos, 1e-8, [&](int i) { return geo[i]; },
                      [&](int i) {
                        Lambert().Proy_a_Grados(d.plano[i], g, 0);
                        return vector2D(g.x, g.y);
                      });
}

// Iterations(10) adds "/iterations:10" to the reported name, and the pairs in main must spell it
// the same way or their ratio is not printed.
BENCHMARK(Ours_Forward)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_Forward)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Inverse)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_Inverse)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (ProjLcc() == nullptr || !Lambert().Recalcula()) {
    std::fprintf(stderr, "The Lambert projections could not be built\n");
    return 1;
  }
  if (!SameAsProj()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"Ours_Forward/iterations:10", "Proj_Forward/iterations:10"},
                               {"Ours_Inverse/iterations:10", "Proj_Inverse/iterations:10"}});
}
