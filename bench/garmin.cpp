// Garmin links: frames decoded in memory (waypoint frames per second, against what a
// 115200-baud line can carry), and a waypoint download from the scripted receiver
// of the tests on a pseudo-terminal paced at 115200 baud, the program against
// GPSBabel downloading from the same receiver. Before timing, both download 200
// waypoints from the receiver and their waypoints are compared: the same count,
// names, and positions within 6e-7 degree (gpsbabel's comma-separated output
// has six decimals; the records carry 2^31 units a half turn); the timed runs
// check our count again. The bench downloads waypoints only, so tracks are not
// compared here.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/datum_list.h"
#include "bench/gpsbabel_csv.h"
#include "bench/ratio_report.h"
#include "devices/garmin_enlace.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/balizas.h"

namespace {

constexpr double kBaudios = 115200.0;

// A waypoint frame of the size a D108 record with short texts takes.
std::string Trama_Baliza(int i) {
  BufferGarmin d(48 + 16, 0);
  for (size_t k = 0; k < d.size(); ++k) d[k] = static_cast<uint8_t>((k * 31 + static_cast<size_t>(i)) & 0xFF);
  return Trama_Garmin(TPaqueteRx(35, d));
}

void BM_Garmin_Tramas(benchmark::State& state) {
  std::string flujo;
  constexpr int kTramas = 1000;
  for (int i = 0; i < kTramas; ++i) flujo += Trama_Baliza(i);
  int64_t tramas = 0;
  for (auto _ : state) {
    size_t a = 0;
    while (a < flujo.size()) {
      size_t n = 6;
      int faltan;
      while ((faltan = Faltan_Bytes(flujo.substr(a, n))) > 0) n += static_cast<size_t>(faltan);
      benchmark::DoNotOptimize(Decodifica_Trama(flujo.substr(a, n)));
      a += n;
      ++tramas;
    }
  }
  state.SetItemsProcessed(tramas);
  state.counters["line_ceiling_per_s"] = kBaudios / 10.0 / (static_cast<double>(flujo.size()) / kTramas);
}
BENCHMARK(BM_Garmin_Tramas)->Unit(benchmark::kMillisecond);

// The scripted receiver with n waypoints, paced at the line rate.
struct Receptor {
  FILE* proceso = nullptr;
  int pid = -1;
  std::string ruta;
  explicit Receptor(int n) {
    const std::string config = "/tmp/tarvolin_bench_garmin.json";
    std::ofstream f(config);
    f << R"({"product": 130, "description": "eTrex", "caps": "L001 A010 A100 D108", "pace_baud": 115200, )"
      << R"("waypoints": [)";
    for (int i = 0; i < n; ++i) {
      f << (i ? "," : "") << R"({"name": "WP)" << i << R"(", "lat": )" << (40.0 + i * 1e-4) << R"(, "lon": )"
        << (-3.0 - i * 1e-4) << R"(, "alt": 650, "cmt": "bench", "sym": 18})";
    }
    f << "]}";
    f.close();
    proceso = ::popen(("/usr/bin/python3 " TARVOLIN_SOURCE "/tests/devices/garmin_device.py " + config +
                       " 2> /dev/null").c_str(), "r");
    char linea[256];
    if (proceso == nullptr || std::fgets(linea, sizeof linea, proceso) == nullptr) std::abort();
    std::istringstream in(linea);
    in >> ruta >> pid;
  }
  ~Receptor() {
    ::kill(pid, SIGTERM);
    ::pclose(proceso);
  }
};

// Our download of the receiver's waypoints into `balizas`; the error's text, or
// empty.
std::string Descarga(const Receptor& r, TBalizas& balizas) {
  TPuertoCom puerto;
  if (!puerto.Open_Device(r.ruta.c_str(), 9600, false)) return "cannot open " + r.ruta;
  TProtocoloGarmin garmin;
  TCancelacion cancel{0};
  DString id, a, b, c;
  garmin.Identifica(nullptr, id, puerto, nullptr, cancel, 0, a, b, c, 4);
  try {
    garmin.Descarga_Balizas(nullptr, balizas, puerto, cancel);
  } catch (const TErrorPr& e) {
    return std::string(e.message.Text()) + " " + e.detail.Text();
  }
  return std::string();
}

void BM_Garmin_Descarga(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Receptor r(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    TBalizas balizas;
    const std::string error = Descarga(r, balizas);
    if (!error.empty()) state.SkipWithError(error.c_str());
    if (balizas.Num_Balizas() != state.range(0)) state.SkipWithError("waypoints missing");
  }
}

void BM_Gpsbabel_Descarga(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Receptor r(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    const std::string orden = "gpsbabel -w -i garmin -f " + r.ruta + " -o gpx -F /tmp/tarvolin_bench_garmin.gpx";
    if (std::system(orden.c_str()) != 0) std::abort();
  }
}
BENCHMARK(BM_Garmin_Descarga)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Gpsbabel_Descarga)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// Both sides' download of the same 200 waypoints, each from its own start of
// the receiver, compared before anything is timed.
bool SameWaypoints() {
  constexpr int kN = 200;
  // unicsv rounds to 5e-7; a record unit is 8.4e-8.
  constexpr double kTolerance = 6e-7;  // degrees
  TBalizas balizas;
  std::string error;
  {
    Receptor r(kN);
    error = Descarga(r, balizas);
  }
  long distintas = 0;
  double peor = 0;
  int n = -1;
  if (error.empty()) {
    Receptor r(kN);
    n = bench::FilasGpsbabel("-w -i garmin -f " + r.ruta, [&](int i, const std::vector<std::string>& f) {
      const TBaliza* w = i < balizas.Num_Balizas() ? balizas.Retorna_Baliza(i) : nullptr;
      if (w == nullptr || f.size() < 4 || f[3] != w->nombre.Text()) {
        ++distintas;
        return;
      }
      const double d = std::fmax(std::fabs(std::atof(f[1].c_str()) - w->posicion.lat),
                                 std::fabs(std::atof(f[2].c_str()) - w->posicion.lon));
      peor = std::fmax(peor, d);
      distintas += !(d <= kTolerance);
    });
  }
  const bool same = error.empty() && distintas == 0 && n == balizas.Num_Balizas() && n == kN;
  std::fprintf(same ? stdout : stderr,
               "downloaded waypoints: %d ours, %d gpsbabel's, %ld differ in name or position; largest position "
               "difference %.2g degree, tolerance %.1e%s%s\n",
               balizas.Num_Balizas(), n, distintas, peor, kTolerance, error.empty() ? "" : "; ours failed: ",
               same ? error.c_str() : (error + ": not timed").c_str());
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadTextsAndDatums()) return 1;
  if (!SameWaypoints()) return 1;
  return bench::RunWithRatios(argc, argv, {{"BM_Garmin_Descarga/10000/iterations:1",
                                            "BM_Gpsbabel_Descarga/10000/iterations:1"}});
}
