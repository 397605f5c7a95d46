// Track file reading against gpsbabel, whole processes on both sides.
//   Each case runs `bench_lee_fichero FILE` (our reader program, bench/tools)
//   and `gpsbabel -i FMT -f FILE` (reading only, no output) as child
//   processes, and takes the CPU time (user + system, to the microsecond) and
//   the peak resident memory of each from the kernel; the best of the runs
//   counts (small files run more often: start-up is most of their time).
//   Files the program did not write: GPX generated here, IGC and PLT written by
//   gpsbabel from that GPX, at 10,000, 100,000 and 1,000,000 points, and the
//   real files of ../shared/testdata. TRK is the program's own format (written
//   by it from the generated GPX); gpsbabel, which has no TRK reader, reads the
//   same points as GPX there.
//   Prints, per case, gpsbabel's CPU time / ours (aim: 3 or more) and our peak
//   memory / gpsbabel's (aim: 1 or less).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/gpx_sintetico.h"
#include "platform/spawn.h"

namespace {

namespace fs = std::filesystem;

std::string g_lector;  // our reader program, beside this one

struct Medida {
  double cpu = 0;   // seconds
  long pico = 0;    // KiB
};
std::map<std::string, Medida> g_mejor;

std::string Temporal(const std::string& nombre) {
  return (fs::temp_directory_path() / ("tarvolin_bench_" + nombre)).string();
}

bool Hay_Gpsbabel() {
  static const bool hay = platform::ProgramInPath("gpsbabel");
  return hay;
}

// A wandering flight of n points, written as plain GPX text (not by the program).
std::string Gpx_Generado(int n) {
  const std::string p = Temporal("gen_" + std::to_string(n) + ".gpx");
  if (fs::exists(p)) return p;
  const std::string tmp = p + ".part";
  if (!bench::Escribe_GPX_Errante(tmp, n)) return std::string();
  fs::rename(tmp, p);
  return p;
}

// The generated GPX converted by gpsbabel ("igc" or "ozi"), or by our program ("trk").
std::string Convertido(int n, const std::string& formato) {
  const std::string ext = formato == "ozi" ? "plt" : formato;
  const std::string base = Temporal("gen_" + std::to_string(n));
  const std::string p = base + "." + ext;
  if (fs::exists(p)) return p;
  const std::string gpx = Gpx_Generado(n);
  std::string orden;
  if (formato == "trk") {
    // Our reader program has no writer: the track is saved by a one-off GPX to
    // TRK conversion of the test tool.
    orden = "'" + g_lector + "' --trk '" + gpx + "' '" + p + "' > /dev/null";
  } else {
    // gpsbabel's OziExplorer writer takes a base name and adds ".plt".
    const std::string destino = formato == "ozi" ? base : p;
    orden = "gpsbabel -i gpx -f '" + gpx + "' -o " + formato + " -F '" + destino + "'";
  }
  if (std::system(orden.c_str()) != 0 || !fs::exists(p)) return std::string();
  return p;
}

// Runs the program (no shell between); false when it failed.
bool Mide(const std::vector<std::string>& orden, Medida& m) {
  int codigo = 0, err = 0;
  platform::ProcessUsage uso;
  if (!platform::SpawnQuietMeasured(orden, &codigo, &err, &uso) || codigo != 0) return false;
  m.cpu = uso.cpu_seconds;
  m.pico = uso.peak_kib;
  return true;
}

void Caso(benchmark::State& state, const std::string& nombre, const std::vector<std::string>& orden) {
  for (auto _ : state) {
    Medida m;
    if (!Mide(orden, m)) {
      state.SkipWithError(("failed: " + orden[0] + " " + orden.back()).c_str());
      return;
    }
    state.SetIterationTime(m.cpu);
    Medida& mejor = g_mejor[nombre];
    if (mejor.cpu == 0 || m.cpu < mejor.cpu) mejor.cpu = m.cpu;
    if (mejor.pico == 0 || m.pico < mejor.pico) mejor.pico = m.pico;
    state.counters["peak_KiB"] = static_cast<double>(mejor.pico);
  }
}

struct Par {
  std::string nombre;
  std::string fichero;        // ours reads this
  std::string fichero_babel;  // gpsbabel reads this
  std::string formato;        // gpsbabel's input format
};
std::vector<Par> g_pares;

void Registra(const Par& par, int iteraciones) {
  g_pares.push_back(par);
  benchmark::RegisterBenchmark(("Ours/" + par.nombre).c_str(),
                               [par](benchmark::State& s) {
                                 Caso(s, "Ours/" + par.nombre, {g_lector, par.fichero});
                               })
      ->UseManualTime()->Iterations(iteraciones)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Gpsbabel/" + par.nombre).c_str(),
                               [par](benchmark::State& s) {
                                 Caso(s, "Gpsbabel/" + par.nombre,
                                      {"gpsbabel", "-i", par.formato, "-f", par.fichero_babel});
                               })
      ->UseManualTime()->Iterations(iteraciones)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  g_lector = (fs::path(argv[0]).parent_path() / "bench_lee_fichero").string();
  benchmark::Initialize(&argc, argv);
  if (!Hay_Gpsbabel() || !fs::exists(g_lector)) {
    std::fprintf(stderr, "needs gpsbabel and %s\n", g_lector.c_str());
    return 1;
  }
  for (int n : {10000, 100000, 1000000}) {
    const std::string k = std::to_string(n / 1000) + "k";
    const int it = n >= 1000000 ? 2 : n >= 100000 ? 4 : 15;
    const std::string gpx = Gpx_Generado(n);
    Registra({"gpx_" + k, gpx, gpx, "gpx"}, it);
    const std::string igc = Convertido(n, "igc");
    if (!igc.empty()) Registra({"igc_" + k, igc, igc, "igc"}, it);
    const std::string plt = Convertido(n, "ozi");
    if (!plt.empty()) Registra({"plt_" + k, plt, plt, "ozi"}, it);
    const std::string trk = Convertido(n, "trk");
    if (!trk.empty()) Registra({"trk_" + k + "(gpsbabel:gpx)", trk, gpx, "gpx"}, it);
  }
  const std::string datos = TARVOLIN_TESTDATA;
  const std::vector<std::pair<std::string, std::string>> reales = {
      {"igc_lib/flight_with_middle_landing.igc", "igc"}, {"xcsoar/01lz1hq1.igc", "igc"},
      {"xcsoar/0asljd01.igc", "igc"},                   {"gpsbabel/track/27GLQKF3.igc", "igc"},
      {"gpsbabel/track/nmea.gpx", "gpx"},               {"gpsbabel/basecamp.gpx", "gpx"},
      {"gpsbabel/track/20070813_short.plt", "ozi"}};
  for (const auto& [f, formato] : reales) {
    const std::string p = datos + "/" + f;
    if (fs::exists(p)) Registra({"real:" + f, p, p, formato}, 15);
  }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-44s %9s %9s %7s %9s %9s %7s\n", "case", "ours_ms", "babel_ms", "speed", "ours_KiB", "babel_KiB",
              "memory");
  for (const Par& p : g_pares) {
    const auto o = g_mejor.find("Ours/" + p.nombre), b = g_mejor.find("Gpsbabel/" + p.nombre);
    if (o == g_mejor.end() || b == g_mejor.end()) continue;
    const double oc = std::max(o->second.cpu, 1e-6), bc = std::max(b->second.cpu, 1e-6);
    std::printf("%-44s %9.1f %9.1f %6.2fx %9ld %9ld %6.2fx\n", p.nombre.c_str(), o->second.cpu * 1000,
                b->second.cpu * 1000, bc / oc, o->second.pico, b->second.pico,
                static_cast<double>(o->second.pico) / static_cast<double>(b->second.pico));
  }
  std::printf("speed = gpsbabel CPU / ours (aim >= 3); memory = our peak / gpsbabel's (aim <= 1)\n");
  benchmark::Shutdown();
  return 0;
}
