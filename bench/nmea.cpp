// Receiver sentences per second: the bytes of a capture file through the links'
// stream reader into the current fix, as the real-time reading takes them. The reference
// (gpsdecode on the same bytes) is timed by bench/nmea_gpsdecode.sh, which runs this
// program and prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "services/config.h"
#include "services/config_puertos.h"

namespace {

std::string g_bytes;

// The bytes through the links' stream reader, as the real-time read takes them from
// a port (in chunks of a read's size).
void BM_NMEA_Fijos(benchmark::State& state) {
  TConfigPuerto config;
  TDatosGPSActual fix;
  TLectorNMEA lector;
  constexpr size_t kTrozo = 100;
  int64_t fijos = 0, lineas = 0;
  const int limite = Config().Num_Mensajes_NMEA_Error.Value();
  for (auto _ : state) {
    for (size_t i = 0; i < g_bytes.size(); i += kTrozo) {
      lector.Anyade(g_bytes.data() + i, std::min(kTrozo, g_bytes.size() - i));
      for (int r; (r = lector.Siguiente(fix, config, limite, [&](const std::string&, int) { ++lineas; })) >= 0;)
        fijos += r;
    }
  }
  benchmark::DoNotOptimize(fijos);
  state.SetItemsProcessed(lineas);
}
BENCHMARK(BM_NMEA_Fijos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const char* fichero = argc > 1 && argv[1][0] != '-' ? argv[1] : std::getenv("TARVOLIN_BENCH_NMEA");
  if (fichero == nullptr) {
    std::fprintf(stderr, "usage: bench_nmea FILE (all gpsd captures concatenated; see nmea_gpsdecode.sh)\n");
    return 2;
  }
  std::ifstream f(fichero, std::ios::binary);
  g_bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (argc > 1 && argv[1][0] != '-') {
    --argc;
    ++argv;
  }
  // Log lines of refused sentences would time the log, not the parser.
  Config();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
