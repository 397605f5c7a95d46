// Receiver sentences per second: every line of a capture file through the sentence
// library into the current fix, as the real-time reading takes them. The reference
// (gpsdecode on the same bytes) is timed by bench/nmea_gpsdecode.sh, which runs this
// program and prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/lectores_nmea.h"
#include "devices/sentencia_nmea.h"
#include "services/config.h"
#include "services/config_puertos.h"

namespace {

std::vector<std::string> g_lineas;

void BM_NMEA_Fijos(benchmark::State& state) {
  TConfigPuerto config;
  TDatosGPSActual fix;
  TSentenciaNMEA s;
  TErrorPr error;
  DString anterior;
  int64_t fijos = 0;
  for (auto _ : state) {
    for (const std::string& l : g_lineas) {
      if (!s.Lee(l.c_str(), error) || !s.checksum_ok) continue;
      fijos += s.Despacha(fix, config, anterior.Text());
      if (s.type == "VTG") Lee_VTG(s, fix);
      anterior = s.type;
    }
  }
  benchmark::DoNotOptimize(fijos);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_lineas.size()));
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
  for (std::string l; std::getline(f, l);) g_lineas.push_back(l + "\n");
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
