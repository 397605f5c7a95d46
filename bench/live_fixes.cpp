// Fix intake of a live mobile at 10 Hz: plausibility, the trail and its derived
// values, odometers, the floating last point of a recording track of 1,000 to
// 1,000,000 points, and the navigation values along a 1,000-waypoint route. As in
// use, the track is recorded (a point every 2 s) to an IGC file appended point by
// point and synced every 2 s, and the settings a fix writes (the last position
// once a minute of fix time, the odometer every 5 km) are written and synced as
// in use; both in a scratch folder, never the user's. The clock follows the
// fixes' times. Prints per-fix median, mean, 99th percentile and worst (wall
// time), and the median and worst of the fixes that record a point, in two
// paces: back to back (LiveFixBurst: a point every few tens of microseconds, a
// burst no receiver makes, which shows what the fixes cost with warm caches and
// a file thread still at the last point's write) and at a receiver's pace
// (LiveFixPaced: each fix after a sleep, a point every 200 ms, the file thread
// idle when it comes: what a fix costs in use).
//
// Each run's line ends with its aims and whether each holds: the median fix
// under 2 us (flat from 1,000 to 1,000,000 points), the mean within 1.5x and
// the 99th percentile within 5x of the median, the worst under 1 ms.
//
// The machine's own share of the outliers: the same number of windows of a bare
// loop as long as the fixes' median, timed the same way on the same thread and
// the same core (the run is held to the core it starts on) and paced as the
// fixes are, give bare_mean_us, bare_p99_us and bare_worst_us, and a line after
// the table says them beside the fixes'. A virtual machine whose host takes the
// processor away thousands of times a second for ~10 us shows it there as well
// as in the fixes' p99.
//
// PROJ is the reference of the outputs, not of the time (its geodesics alone
// are not the fix's work; bench_distances times the distance work against it):
// before timing, the odometer after 2,000 fixes is compared with the sum of
// PROJ's step lengths (within 0.5 %: the track distance is measured on the
// sphere, PROJ's on the ellipsoid), and the course with the last step's azimuth.
// Needs the datum file and the language file: run with TARVOLIN_DATA pointing
// at <build>/data (the language file is found in the source's data folder).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <geodesic.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_report.h"
#include "geodesy/datum.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

constexpr double kT0 = 1717236000.0;  // 2024-06-01 10:00 UTC
constexpr int kBalizas = 1000;
constexpr int kFijas = 20000;         // fixes timed per run back to back
constexpr int kFijasPausadas = 1000;  // fixes timed at a receiver's pace
constexpr std::chrono::microseconds kPausa{10000};  // the sleep before each of those
constexpr double kLat0 = 42.0, kLon0 = 1.0;
constexpr double kGradoLon = 0.00121;  // about 100 m of longitude at 42 degrees

// The scratch folder of the settings and of the recorded track.
std::string& Carpeta() {
  static std::string carpeta;
  return carpeta;
}

// A route of 1,000 waypoints every 100 m eastwards, with a gentle zig-zag.
void Llena_Ruta(TRuta& r) {
  for (int i = 0; i < kBalizas; ++i) {
    TPuntoCoord p;
    p.lat = kLat0 + (i % 2) * 0.0002;
    p.lon = kLon0 + i * kGradoLon;
    r.Anyade_Baliza_En(p, "w");
  }
}

TDatosGPSActual Fix(int k) {
  TDatosGPSActual f;
  // 15 m/s eastwards from the route's middle, 10 fixes a second.
  f.position.lat = kLat0 + 0.0001;
  f.position.lon = kLon0 + (kBalizas / 2) * kGradoLon + k * 1.5 / 100.0 * kGradoLon;
  f.altitude = 300.0f;
  f.time.FromSeconds(kT0 + k * 0.1);
  f.fix_valid = 1;
  f.satellites = 8;
  return f;
}

struct Escena {
  platform::ManualClock reloj{static_cast<int64_t>(kT0 * 1000.0) - 1000};
  TRuta ruta;
  std::unique_ptr<TVolGPS> track = std::make_unique<TVolGPS>(nullptr);
  std::unique_ptr<TDatosMovilMovingMap> movil;
  explicit Escena(int puntos) {
    Config().GravarTrack_MovingMap.Set(true);
    Config().Modo_Intervalo_Grabacion.Set(0);
    Config().Intervalo_Grabacion.Set(2);
    Config().GPRS_Sending_Enabled.Set(false);
    Llena_Ruta(ruta);
    // The recording so far: a point every 2 s before the run.
    track->Pon_Nombre((Carpeta() + "/live.igc").c_str());
    for (int i = 0; i < puntos; ++i) {
      TPuntVol* p = track->Nuevo_Punto();
      p->posicion.lat = kLat0 - 0.5 + i * 1e-7;
      p->posicion.lon = kLon0;
      p->Pon_Segundos(kT0 - 2.0 * (puntos - i) - 10);
      p->conectado = i > 0;
    }
    track->Recalculate();
    // The first fix writes the whole file; the run's fixes append to it.
    platform::DeleteFileNarrow(track->Nombre().Text());
    movil = std::make_unique<TDatosMovilMovingMap>(nullptr, nullptr);
    movil->Inicia(0, track.get());
  }
};

double Percentil(std::vector<double>& v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * (v.size() - 1))];
}

double Media(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Sleeps `pausa` (none: goes on at once), as a thread woken by its receiver.
void Pausa(std::chrono::microseconds pausa) {
  if (pausa.count() > 0) std::this_thread::sleep_for(pausa);
}

// Microseconds of `ventanas` windows of a bare loop of about `us` each, timed as
// the fixes are, each after `pausa`.
std::vector<double> Ventanas_Vacias(double us, int ventanas, std::chrono::microseconds pausa) {
  const auto vuelta = [](int n) {
    double x = 1.0;
    for (int i = 0; i < n; ++i) x = x * 1.0000001 + 1e-9;
    benchmark::DoNotOptimize(x);
  };
  const auto mide = [&vuelta](int n) {
    const auto a = std::chrono::steady_clock::now();
    vuelta(n);
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  // The loop length whose median window is `us`.
  int n = 64;
  for (int intento = 0; intento < 20; ++intento) {
    std::vector<double> prueba;
    for (int i = 0; i < 200; ++i) prueba.push_back(mide(n));
    const double m = Percentil(prueba, 0.5);
    if (std::fabs(m - us) < 0.05 * us) break;
    n = std::max(1, static_cast<int>(n * us / std::max(m, 0.01)));
  }
  std::vector<double> v;
  for (int i = 0; i < ventanas; ++i) {
    Pausa(pausa);
    v.push_back(mide(n));
  }
  return v;
}

// The lines said after the table, one per run.
std::vector<std::string>& Suelos() {
  static std::vector<std::string> lineas;
  return lineas;
}

// Holds the calling thread to the core it runs on while it lives, then gives it
// back the cores it had.
class MismoNucleo {
 public:
  MismoNucleo() {
    ::sched_getaffinity(0, sizeof antes_, &antes_);
    nucleo_ = ::sched_getcpu();
    cpu_set_t uno;
    CPU_ZERO(&uno);
    CPU_SET(nucleo_, &uno);
    ::sched_setaffinity(0, sizeof uno, &uno);
  }
  ~MismoNucleo() { ::sched_setaffinity(0, sizeof antes_, &antes_); }
  MismoNucleo(const MismoNucleo&) = delete;
  MismoNucleo& operator=(const MismoNucleo&) = delete;
  int Nucleo() const { return nucleo_; }

 private:
  cpu_set_t antes_;
  int nucleo_ = 0;
};

// The fixes timed, and among them those that recorded a point.
struct Tiempos {
  std::vector<double> us, graban;
};

// Times `n` fixes at the positions of fixes 1..n and the times of fixes
// base+1..base+n (the clock follows them), each after `pausa`.
void Mide_Fijas(Escena& e, int base, int n, std::chrono::microseconds pausa, Tiempos& t) {
  t.us.clear();
  t.graban.clear();
  for (int i = 0; i < n; ++i) {
    TDatosGPSActual f = Fix(i + 1);
    f.time.FromSeconds(kT0 + (base + i + 1) * 0.1);
    e.reloj.Advance(100);
    const int puntos = e.track->puntos.Count();
    Pausa(pausa);
    const auto a = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(e.movil->Anyade(f));
    const auto b = std::chrono::steady_clock::now();
    t.us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    if (e.track->puntos.Count() != puntos) t.graban.push_back(t.us.back());
  }
}

// The run's figures as counters and its line after the table, beside as many
// windows of a bare loop of the fixes' median length, each after `pausa`.
void Cuenta(benchmark::State& state, Tiempos& t, const char* que, std::chrono::microseconds pausa,
            int nucleo) {
  const double mediana = Percentil(t.us, 0.5), p99 = Percentil(t.us, 0.99), media = Media(t.us);
  const double peor = *std::max_element(t.us.begin(), t.us.end());
  const double graba = t.graban.empty() ? 0.0 : Percentil(t.graban, 0.5);
  const double graba_peor = t.graban.empty() ? 0.0 : *std::max_element(t.graban.begin(), t.graban.end());
  std::vector<double> vacias = Ventanas_Vacias(mediana, static_cast<int>(t.us.size()), pausa);
  const double vacia_p99 = Percentil(vacias, 0.99), vacia_peor = *std::max_element(vacias.begin(), vacias.end());
  state.counters["median_us"] = mediana;
  state.counters["mean_us"] = media;
  state.counters["p99_us"] = p99;
  state.counters["worst_us"] = peor;
  state.counters["record_us"] = graba;
  state.counters["bare_mean_us"] = Media(vacias);
  state.counters["bare_p99_us"] = vacia_p99;
  state.counters["bare_worst_us"] = vacia_peor;
  char linea[512];
  std::snprintf(linea, sizeof linea,
                "%lld points%s, %s:\n    fixes median %.2f us, mean %.2f, p99 %.2f, worst %.1f; the %zu that "
                "record a point median %.2f, worst %.1f\n    a bare loop of %.2f us on core %d, as paced: mean "
                "%.2f, p99 %.2f, worst %.1f",
                static_cast<long long>(state.range(0)), state.range(1) != 0 ? ", a route followed" : "", que,
                mediana, media, p99, peor, t.graban.size(), graba, graba_peor, mediana, nucleo, Media(vacias),
                vacia_p99, vacia_peor);
  const double veces_media = media / mediana, veces_p99 = p99 / mediana;
  char objetivos[512];
  std::snprintf(objetivos, sizeof objetivos,
                "\n    aims: median %.2f us %s; mean %.2fx the median %s; p99 %.2fx the median %s; worst %.1f us %s",
                mediana, bench::AimNote(mediana, {bench::Aim::kBelow, 2.0, " us"}).c_str(), veces_media,
                bench::AimNote(veces_media, {bench::Aim::kAtMost, 1.5, "x", 1}).c_str(), veces_p99,
                bench::AimNote(veces_p99, {bench::Aim::kAtMost, 5.0, "x", 1}).c_str(), peor,
                bench::AimNote(peor, {bench::Aim::kBelow, 1000.0, " us", 0}).c_str());
  Suelos().push_back(std::string(linea) + objetivos);
}

// Back to back: twenty fixes at 10 Hz of fix time make a point, so points come
// every few tens of microseconds, a burst no receiver makes.
void LiveFixBurst(benchmark::State& state) {
  Escena e(static_cast<int>(state.range(0)));
  const MismoNucleo nucleo;
  platform::ScopedClock reloj(e.reloj);
  const bool con_ruta = state.range(1) != 0;
  e.movil->Anyade(Fix(0));
  if (con_ruta) e.movil->Fija_Ruta(&e.ruta, kBalizas / 2);
  Tiempos t;
  double cada_us = 0;
  int k = 0;
  for (auto _ : state) {
    const auto a = std::chrono::steady_clock::now();
    Mide_Fijas(e, k, kFijas, std::chrono::microseconds(0), t);
    const auto b = std::chrono::steady_clock::now();
    cada_us = std::chrono::duration<double, std::micro>(b - a).count() / std::max<size_t>(1, t.graban.size());
    k += kFijas;
    state.PauseTiming();
    // The next run starts where the route starts again.
    if (con_ruta) {
      e.movil->Fija_Ruta(nullptr, 0);
      e.movil->Fija_Ruta(&e.ruta, kBalizas / 2);
    }
    state.ResumeTiming();
  }
  char que[160];
  std::snprintf(que, sizeof que, "back to back (a burst: a point recorded every %.0f us)", cada_us);
  Cuenta(state, t, que, std::chrono::microseconds(0), nucleo.Nucleo());
  state.counters["points"] = e.track->puntos.Count();
  state.SetItemsProcessed(state.iterations() * kFijas);
}

// At a receiver's pace: each fix after a sleep, as the intake thread wakes for
// its receiver's bytes, so that the file thread is idle when a point comes and
// the caches are as a fix finds them. The time is the fixes' own.
void LiveFixPaced(benchmark::State& state) {
  Escena e(static_cast<int>(state.range(0)));
  const MismoNucleo nucleo;
  platform::ScopedClock reloj(e.reloj);
  e.movil->Anyade(Fix(0));
  if (state.range(1) != 0) e.movil->Fija_Ruta(&e.ruta, kBalizas / 2);
  Tiempos t;
  for (auto _ : state) {
    Mide_Fijas(e, 0, kFijasPausadas, kPausa, t);
    state.SetIterationTime(std::accumulate(t.us.begin(), t.us.end(), 0.0) / 1e6);
  }
  char que[160];
  std::snprintf(que, sizeof que, "each after %lld ms of sleep (a receiver's pace: a point recorded every %lld ms)",
                static_cast<long long>(kPausa.count() / 1000), static_cast<long long>(kPausa.count() / 1000 * 20));
  Cuenta(state, t, que, kPausa, nucleo.Nucleo());
  state.counters["points"] = e.track->puntos.Count();
}

// The odometer and course over 2,000 fixes against PROJ's (see the header).
// False and a message when they differ.
bool SalidasIguales() {
  Escena e(1000);
  platform::ScopedClock reloj(e.reloj);
  geod_geodesic g;
  geod_init(&g, 6378137.0, 1 / 298.257223563);
  constexpr int kComparadas = 2000;
  e.movil->Anyade(Fix(0));
  const double odometro0 = e.movil->odometro_parcial;
  double suma = 0, az_ultimo = 0;
  for (int k = 1; k <= kComparadas; ++k) {
    e.movil->Anyade(Fix(k));
    const TPuntoCoord a = Fix(k - 1).position, b = Fix(k).position;
    double s12, az1, az2;
    geod_inverse(&g, a.lat, a.lon, b.lat, b.lon, &s12, &az1, &az2);
    suma += s12;
    az_ultimo = az1;
  }
  const double odometro = e.movil->odometro_parcial - odometro0;
  const double rumbo = e.movil->rumbo * 180.0 / M_PI;
  if (std::fabs(odometro - suma) > 5e-3 * suma || std::fabs(rumbo - az_ultimo) > 0.1) {
    std::fprintf(stderr, "outputs differ: odometer %.3f m, PROJ %.3f m; course %.4f, PROJ %.4f degrees\n",
                 odometro, suma, rumbo, az_ultimo);
    return false;
  }
  return true;
}

// Recorded points, and whether the 1,000-waypoint route is followed.
BENCHMARK(LiveFixBurst)
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(LiveFixPaced)->Args({1000000, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  Carpeta() = std::string(tmp ? tmp : "/tmp") + "/tarvolin-bench-live";
  platform::CreateDirectoryNarrow(Carpeta().c_str());
  setenv("TARVOLIN_CONFIG_DIR", Carpeta().c_str(), 0);
  DString error;
  // The language too, as the program's start loads it: a fix's fields take
  // their units' texts from it.
  if (!ListaDatums().Lee_Datums(error) || !Idioma().Configure(0, error)) {
    std::fprintf(stderr, "%s\n", error.Text());
    return 1;
  }
  if (!SalidasIguales()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nthe fixes against a bare loop of their median's length, on the same thread and core, paced as "
              "they are:\n");
  for (const std::string& linea : Suelos()) std::printf("  %s\n", linea.c_str());
  benchmark::Shutdown();
  return 0;
}
