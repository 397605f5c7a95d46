// Tracks: the recalculation of a 1,000,000-point track against a plain loop over the
// same fixes (length, 3-D length, altitude extremes: the least any statistics pass
// does), live insertion in time order at 10,000 and at 1,000,000 points (the cost
// per point should not grow with the track), and the memory a loaded point takes.
// Before timing, the track's 2-D and 3-D lengths are compared with the plain
// loop's (within 1e-9); the insertions have no reference output.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "bench/vuelo_sintetico.h"
#include "services/config.h"
#include "tracks/distancia_track.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kPuntos = 1'000'000;

using bench::Fijo;

const std::vector<Fijo>& Fijos() {
  static const std::vector<Fijo> f = bench::Vuelo_Sintetico(kPuntos);
  return f;
}

void Llena(TPuntVol& p, const Fijo& x) {
  p.posicion.lon = x.lon;
  p.posicion.lat = x.lat;
  p.Pon_Altura(static_cast<float>(x.alt));
  p.Pon_Segundos(x.s);
}

// A loaded track: the points in one reserved block, as a reader fills them.
std::unique_ptr<TVolGPS> Cargado(int n) {
  auto t = std::make_unique<TVolGPS>(nullptr);
  t->Reserva_Puntos(n, -1);
  for (int i = 0; i < n; ++i) Llena(*t->Nuevo_Punto(), Fijos()[i]);
  return t;
}

void RecalculateTrack(benchmark::State& state) {
  auto t = Cargado(kPuntos);
  for (auto _ : state) {
    t->Marca_Modificado();
    t->Recalculate();
    benchmark::DoNotOptimize(t->Distancia_Total());
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

// The plain loop's lengths (2-D and 3-D, metres) and altitude extremes.
struct Plano {
  double l2 = 0, l3 = 0, amax = -1e9, amin = 1e9;
};

Plano Bucle_Plano(const std::vector<Fijo>& f) {
  Plano r;
  for (int i = 1; i < kPuntos; ++i) {
    const double s1 = std::sin((f[i].lat - f[i - 1].lat) * 0.5 * kGradRadTrack);
    const double s2 = std::sin((f[i].lon - f[i - 1].lon) * 0.5 * kGradRadTrack);
    const double h = s1 * s1 + std::cos(f[i].lat * kGradRadTrack) * std::cos(f[i - 1].lat * kGradRadTrack) * s2 * s2;
    const double d = 2 * kRadioTrack * std::asin(std::sqrt(h));
    const double dz = f[i].alt - f[i - 1].alt;
    r.l2 += d;
    r.l3 += std::sqrt(d * d + dz * dz);
    r.amax = std::fmax(r.amax, f[i].alt);
    r.amin = std::fmin(r.amin, f[i].alt);
  }
  return r;
}

void PlainLoop(benchmark::State& state) {
  const std::vector<Fijo>& f = Fijos();
  for (auto _ : state) {
    const Plano r = Bucle_Plano(f);
    benchmark::DoNotOptimize(r.l2 + r.l3 + r.amax + r.amin);
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
}

// The track's lengths against the plain loop's before timing: within 1e-9 of
// them (the same sums, perhaps in another order).
bool MismasLongitudes() {
  auto t = Cargado(kPuntos);
  t->Marca_Modificado();
  t->Recalculate();
  const Plano r = Bucle_Plano(Fijos());
  const double d2 = std::fabs(t->Distancia_Total() - r.l2) / r.l2, d3 = std::fabs(t->Distancia_3D() - r.l3) / r.l3;
  const bool igual = d2 <= 1e-9 && d3 <= 1e-9;
  std::fprintf(igual ? stdout : stderr, "lengths against the plain loop: 2-D %.3g, 3-D %.3g relative%s\n", d2, d3,
               igual ? "" : ": they differ, not timed");
  return igual;
}

void LiveInsert(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<TVolGPS>(nullptr);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      // As the recording does: the fix made apart, a copy stored in the track's room.
      auto p = std::make_unique<TPuntVol>();
      Llena(*p, Fijos()[i]);
      t->Inserta_Copia_Tiempo(*p, 120);
    }
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The same with the freed memory kept by the allocator between runs: at 1,000,000
// points each run of LiveInsert otherwise gets its 200 MB as fresh pages from the
// system (a page fault per 23 points), while the 10,000-point runs reuse theirs. This
// pair compares the insertion itself; LiveInsert shows what a first recording pays.
void LiveInsertReused(benchmark::State& state) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
  LiveInsert(state);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  mallopt(M_TOP_PAD, 0);
}

BENCHMARK(RecalculateTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveInsert)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(LiveInsertReused)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Bytes the heap holds per point of a track, read in one block and grown live.
double Bytes_Por_Punto(bool bloque) {
  // Small blocks and the large ones the allocator maps on their own.
  const auto usados = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const size_t antes = usados();
  std::unique_ptr<TVolGPS> t;
  if (bloque) {
    t = Cargado(kPuntos);
  } else {
    t = std::make_unique<TVolGPS>(nullptr);
    for (int i = 0; i < kPuntos; ++i) {
      auto p = std::make_unique<TPuntVol>();
      Llena(*p, Fijos()[i]);
      t->Inserta_Copia_Tiempo(*p, 120);
    }
  }
  const size_t despues = usados();
  return static_cast<double>(despues - antes) / kPuntos;
}

}  // namespace

int main(int argc, char** argv) {
  // Settings of a scratch folder, never the user's.
  const std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tarvolin-bench-tracks";
  setenv("TARVOLIN_CONFIG_DIR", dir.c_str(), 0);
  Config();
  Fijos();
  if (!MismasLongitudes()) return 1;
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& tm = reporter.times;
  std::printf("\n");
  if (tm.count("RecalculateTrack") && tm.count("PlainLoop")) {
    std::printf("Recalculate of %d points: %.1f million points/s (%.1f ms); aim 10 million points/s\n", kPuntos,
                kPuntos / tm.at("RecalculateTrack") / 1e3, tm.at("RecalculateTrack"));
    std::printf("  ratio plain loop / Recalculate: %.2f\n", tm.at("PlainLoop") / tm.at("RecalculateTrack"));
  }
  for (const char* nombre : {"LiveInsert", "LiveInsertReused"}) {
    const std::string a = std::string(nombre) + "/10000", b = std::string(nombre) + "/1000000";
    if (!tm.count(a) || !tm.count(b)) continue;
    const double x = tm.at(a) / 1e4, y = tm.at(b) / 1e6;
    std::printf("%s per point: %.0f ns at 10,000, %.0f ns at 1,000,000: ratio %.2f; aim 1.3 or less\n", nombre,
                x * 1e6, y * 1e6, y / x);
  }
  std::printf("Bytes per point: %.0f in a read block, %.0f recorded live (the point itself %zu); aim 96\n",
              Bytes_Por_Punto(true), Bytes_Por_Punto(false), sizeof(TPuntVol));
  benchmark::Shutdown();
  return 0;
}
