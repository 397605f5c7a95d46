// Geographic to UTM and back: our transverse Mercator series against PROJ's
// "+proj=utm +approx" (the same USGS series family) converting the same points with
// proj_trans_generic. 1,000,000 points per iteration, 10 iterations: 10 million
// conversions each way. Before timing, both directions are compared with PROJ's
// on every point: within 2 mm and 2e-8 degree (the series of the two differ
// by up to 1 mm near the zone edges at high latitudes).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/datum_list.h"
#include "bench/proj_reference.h"
#include "bench/ratio_report.h"
#include "bench/same_output.h"
#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"

namespace {

constexpr int kPuntos = 1000000;

struct Datos {
  std::vector<TPuntoGrados> geo;
  std::vector<TPuntoUTM> utm;
  Datos() {
    geo.reserve(kPuntos);
    for (int i = 0; i < kPuntos; ++i) {
      // A spread of points over zone 31 north, 0 to 80 degrees.
      const double lon = (i % 1000) * 0.006;
      const double lat = (i / 1000) * 0.08 + 0.01;
      geo.emplace_back(lon, lat);
    }
    utm.resize(kPuntos);
    DString error;
    const char zl[2] = {31, 'T'};
    for (int i = 0; i < kPuntos; ++i) Grados_a_TM(geo[i], utm[i], 0, 0, error, zl);
  }
};

const Datos& Puntos() {
  static const Datos d;
  return d;
}

void Ours_GeoToUtm(benchmark::State& state) {
  const Datos& d = Puntos();
  std::vector<TPuntoUTM> out(kPuntos);
  const char zl[2] = {31, 'T'};
  DString error;
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) Grados_a_TM(d.geo[i], out[i], 0, 0, error, zl);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

void Ours_UtmToGeo(benchmark::State& state) {
  const Datos& d = Puntos();
  std::vector<TPuntoGrados> out(kPuntos);
  DString error;
  for (auto _ : state) {
    for (int i = 0; i < kPuntos; ++i) TM_a_Grados(d.utm[i], out[i], 0, 0, error);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

PJ* Utm31() {
  static PJ* p = proj_create(PJ_DEFAULT_CTX, "+proj=utm +zone=31 +ellps=WGS84 +approx");
  return p;
}

void Proj_GeoToUtm(benchmark::State& state) {
  const Datos& d = Puntos();
  bench::TimeProjTransform(state, Utm31(), PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return d.geo[i]; });
}

void Proj_UtmToGeo(benchmark::State& state) {
  const Datos& d = Puntos();
  bench::TimeProjTransform(state, Utm31(), PJ_INV, kPuntos, 1.0, [&](int i) { return d.utm[i]; });
}

// Ours against PROJ on every point, both ways, before anything is timed.
bool SameAsProj() {
  const Datos& d = Puntos();
  const std::vector<vector2D> utm =
      bench::ProjPoints(Utm31(), PJ_FWD, kPuntos, bench::kDegToRad, [&](int i) { return d.geo[i]; });
  const std::vector<vector2D> geo = bench::ProjPoints(Utm31(), PJ_INV, kPuntos, 1.0, [&](int i) { return d.utm[i]; });
  DString error;
  TPuntoGrados g;
  return bench::Agree("geographic to UTM (m)", kPuntos, 2e-3, [&](int i) { return utm[i]; },
                      [&](int i) { return vector2D(d.utm[i].x, d.utm[i].y); }) &&
         bench::Agree("UTM to geographic (degrees)", kPuntos, 2e-8, [&](int i) { return geo[i]; },
                      [&](int i) {
                        TM_a_Grados(d.utm[i], g, 0, 0, error);
                        return vector2D(g.x, g.y);
                      });
}

BENCHMARK(Ours_GeoToUtm)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_GeoToUtm)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_UtmToGeo)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Proj_UtmToGeo)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  if (Utm31() == nullptr) {
    std::fprintf(stderr, "PROJ could not build +proj=utm\n");
    return 1;
  }
  if (!SameAsProj()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"Ours_GeoToUtm/iterations:10", "Proj_GeoToUtm/iterations:10"},
                               {"Ours_UtmToGeo/iterations:10", "Proj_UtmToGeo/iterations:10"}});
}
