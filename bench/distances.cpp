// Ellipsoidal distance (method 3) and bearing of 10 million random lines of 1 to 500 km
// against PROJ's geod_inverse (exact geodesics) on the same pairs. Prints reference
// time / our time, and the accuracy of our approximations measured against the same
// reference, on those lines and by length from 10 m to 10,000 km. Before timing, every
// line's distance and bearing are compared with PROJ's: within 1e-5 of the distance and
// 0.001 degree. Needs the datum file: run with TARVOLIN_DATA pointing at <build>/data.
#include <benchmark/benchmark.h>

#include <geodesic.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/ratio_report.h"
#include "core/dstring.h"
#include "geodesy/datum.h"
#include "geodesy/distancias.h"
#include "geodesy/puntos.h"

namespace {

constexpr size_t kLines = 10'000'000;
constexpr double kRad = 0.017453292519943295;

// Start and end of every line, shared by both sides.
const std::vector<TPuntoCoord>& Lines() {
  static const std::vector<TPuntoCoord> data = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> lat(-75, 75), lon(-180, 180), az(0, 2 * 3.141592653589793), km(1, 500);
    std::vector<TPuntoCoord> v(2 * kLines);
    for (size_t i = 0; i < kLines; ++i) {
      const double f1 = lat(rng) * kRad, l1 = lon(rng), a = az(rng), d = km(rng) / 6371.0;
      const double f2 = std::asin(std::sin(f1) * std::cos(d) + std::cos(f1) * std::sin(d) * std::cos(a));
      double l2 = l1 + std::atan2(std::sin(a) * std::sin(d) * std::cos(f1), std::cos(d) - std::sin(f1) * std::sin(f2)) / kRad;
      if (l2 > 180) l2 -= 360;
      if (l2 < -180) l2 += 360;
      v[2 * i].lon = l1;
      v[2 * i].lat = f1 / kRad;
      v[2 * i + 1].lon = l2;
      v[2 * i + 1].lat = f2 / kRad;
    }
    return v;
  }();
  return data;
}

void DistanceBearingOurs(benchmark::State& state) {
  const std::vector<TPuntoCoord>& p = Lines();
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < kLines; ++i) sum += Distancia(p[2 * i], p[2 * i + 1], 3) + Rumbo(p[2 * i], p[2 * i + 1]);
    benchmark::DoNotOptimize(sum);
  }
}

void DistanceBearingProj(benchmark::State& state) {
  const std::vector<TPuntoCoord>& p = Lines();
  geod_geodesic g;
  geod_init(&g, 6378137.0, 1 / 298.257223563);
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < kLines; ++i) {
      double s12, azi1, azi2;
      geod_inverse(&g, p[2 * i].lat, p[2 * i].lon, p[2 * i + 1].lat, p[2 * i + 1].lon, &s12, &azi1, &azi2);
      sum += s12 + azi1;
    }
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(DistanceBearingOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(DistanceBearingProj)->Unit(benchmark::kMillisecond);

// The end of a line of `km` kilometres at azimuth `az` on the sphere from a start.
void EndOnSphere(double lat1, double lon1, double az, double km, TPuntoCoord& a, TPuntoCoord& b) {
  const double f1 = lat1 * kRad, d = km / 6371.0;
  const double f2 = std::asin(std::sin(f1) * std::cos(d) + std::cos(f1) * std::sin(d) * std::cos(az));
  const double l2 = lon1 + std::atan2(std::sin(az) * std::sin(d) * std::cos(f1), std::cos(d) - std::sin(f1) * std::sin(f2)) / kRad;
  a.lon = lon1;
  a.lat = lat1;
  b.lon = std::remainder(l2, 360.0);
  b.lat = f2 / kRad;
}

struct Accuracy {
  double worst_rel = 0, sum_rel = 0, worst_az = 0;
  size_t n = 0;
  void Add(const geod_geodesic& g, const TPuntoCoord& a, const TPuntoCoord& b) {
    double s12, azi1, azi2;
    geod_inverse(&g, a.lat, a.lon, b.lat, b.lon, &s12, &azi1, &azi2);
    if (s12 == 0) return;
    const double rel = std::fabs(Distancia(a, b, 3) - s12) / s12;
    double daz = std::fabs(Rumbo(a, b) / kRad - (azi1 < 0 ? azi1 + 360 : azi1));
    if (daz > 180) daz = 360 - daz;
    worst_rel = std::fmax(worst_rel, rel);
    worst_az = std::fmax(worst_az, daz);
    sum_rel += rel;
    ++n;
  }
};

// Worst relative distance error and worst bearing error (degrees): over the benchmark's
// lines, then by length from 10 m to 10,000 km (starts within 75 degrees of the equator,
// and within 10 degrees of a pole).
// False when the benchmark's own lines are off by more than the approximation
// claims: 1e-5 of the distance and 0.001 degree of bearing.
bool ReportAccuracy() {
  const std::vector<TPuntoCoord>& p = Lines();
  geod_geodesic g;
  geod_init(&g, 6378137.0, 1 / 298.257223563);
  Accuracy all;
  for (size_t i = 0; i < kLines; ++i) all.Add(g, p[2 * i], p[2 * i + 1]);
  std::printf("accuracy against geod_inverse over %zu lines of 1-500 km: distance worst %.2e, mean %.2e relative;"
              " bearing worst %.5f degrees\n",
              kLines, all.worst_rel, all.sum_rel / all.n, all.worst_az);
  if (!(all.worst_rel <= 1e-5 && all.worst_az <= 1e-3)) {
    std::fprintf(stderr, "beyond 1e-5 relative or 0.001 degree: the outputs differ, not timed\n");
    return false;
  }
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> mid(-75, 75), polar(80, 89.99), lon(-180, 180), az(0, 2 * 3.141592653589793),
      part(0.5, 1);
  std::printf("%12s %22s %22s\n", "length", "distance (relative)", "bearing (degrees)");
  for (const double km : {0.01, 1.0, 10.0, 100.0, 1000.0, 3000.0, 10000.0}) {
    Accuracy acc;
    for (int i = 0; i < 200000; ++i) {
      TPuntoCoord a, b;
      const double lat1 = i % 2 ? mid(rng) : (i % 4 ? polar(rng) : -polar(rng));
      EndOnSphere(lat1, lon(rng), az(rng), km * part(rng), a, b);
      acc.Add(g, a, b);
    }
    std::printf("%9.2f km %22.2e %22.2e\n", km, acc.worst_rel, acc.worst_az);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DString error;
  if (!ListaDatums().Lee_Datums(error)) {
    std::fprintf(stderr, "datum file: %s\n", error.Text());
    return 1;
  }
  if (!ReportAccuracy()) return 1;
  return bench::RunWithRatios(argc, argv, {{"DistanceBearingOurs", "DistanceBearingProj"}});
}
