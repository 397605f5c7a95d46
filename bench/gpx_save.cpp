// Saving a GPX track of 1,000,000 points against gpsbabel writing the same
// file, whole processes on both sides.
//   Ours: `bench_lee_fichero --save IN OUT FIGURES` opens IN as the open
//   command does, marks the track edited and saves it as OUT (what Save all
//   does to an edited file), and records the save alone: its CPU time and the
//   memory it added over what the open file held (its peak resident memory,
//   the kernel's peak reset just before the save, less the resident memory
//   then). gpsbabel: `gpsbabel -i gpx -f IN -o gpx -F OUT` (reading and
//   writing) and `gpsbabel -i gpx -f IN` (reading only): its writing costs the
//   difference of their CPU times. gpsbabel holds the whole file's data before
//   it writes, as ours holds the open track; neither reads what it wrote.
//   The same work: one GPX read and written with its points, from a file
//   neither program wrote (generated here as plain text).
//   Aims: our save's CPU within gpsbabel's writing (time = gpsbabel's writing
//   / our save, 1 or more); the memory our save adds at most half of
//   gpsbabel's peak (memory = added / gpsbabel's peak, 0.5 or less); the
//   whole process's peak under 400 MB.
//   Before timing, the two outputs are compared: gpsbabel reads the same count
//   of track points from each, every position within 6e-7 degree (gpsbabel
//   writes six decimals). When they differ nothing is timed and the bench fails.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/gpsbabel_csv.h"
#include "bench/gpx_sintetico.h"
#include "bench/proceso_medido.h"
#include "platform/spawn.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPuntos = 1000000;

std::string g_lector;  // our reader program, beside this one

std::string Temporal(const std::string& nombre) {
  return (fs::temp_directory_path() / ("tarvolin_bench_save_" + nombre)).string();
}

const std::string& Entrada() {
  static const std::string p = [] {
    const std::string f = Temporal("1m.gpx");
    if (fs::exists(f)) return f;
    const std::string tmp = f + ".part";
    if (!bench::Escribe_GPX_Errante(tmp, kPuntos)) return std::string();
    fs::rename(tmp, f);
    return f;
  }();
  return p;
}

// A side's best figures: the whole process's, and ours of the save alone.
struct Medida : bench::Medida {
  double cpu_guardar = 0;  // ours: the save's CPU, seconds
  long anyadido = 0;       // ours: memory the save added, KiB
};
std::map<std::string, Medida> g_mejor;

// Our tool's figures: "save_cpu_s RSS_before_KiB peak_after_KiB".
bool Cifras(const std::string& fichero, Medida& m) {
  std::ifstream f(fichero);
  double cpu = 0;
  long antes = 0, pico = 0;
  if (!(f >> cpu >> antes >> pico)) return false;
  m.cpu_guardar = cpu;
  m.anyadido = std::max(0L, pico - antes);
  return true;
}

void Guarda(Medida& mejor, const Medida& m) {
  const auto menor = [](auto& a, auto b) {
    if (a == 0 || b < a) a = b;
  };
  menor(mejor.cpu, m.cpu);
  menor(mejor.pico, m.pico);
  menor(mejor.cpu_guardar, m.cpu_guardar);
  menor(mejor.anyadido, m.anyadido);
}

void Nuestro(benchmark::State& state) {
  const std::string salida = Temporal("ours.gpx"), cifras = Temporal("ours.figures");
  for (auto _ : state) {
    Medida m;
    if (!bench::Mide({g_lector, "--save", Entrada(), salida, cifras}, m) || !Cifras(cifras, m)) {
      state.SkipWithError("our save failed");
      return;
    }
    state.SetIterationTime(m.cpu);
    Guarda(g_mejor["ours"], m);
    state.counters["peak_KiB"] = static_cast<double>(g_mejor["ours"].pico);
    state.counters["save_added_KiB"] = static_cast<double>(g_mejor["ours"].anyadido);
  }
}

void Gpsbabel(benchmark::State& state, const std::string& nombre, const std::vector<std::string>& orden) {
  for (auto _ : state) {
    Medida m;
    if (!bench::Mide(orden, m)) {
      state.SkipWithError("gpsbabel failed");
      return;
    }
    state.SetIterationTime(m.cpu);
    Guarda(g_mejor[nombre], m);
    state.counters["peak_KiB"] = static_cast<double>(g_mejor[nombre].pico);
  }
}

// The track points gpsbabel reads from a GPX file.
std::vector<std::pair<double, double>> Puntos(const std::string& gpx) {
  std::vector<std::pair<double, double>> out;
  bench::FilasGpsbabel("-t -i gpx -f '" + gpx + "'", [&](int, const std::vector<std::string>& f) {
    if (f.size() >= 3) out.emplace_back(std::atof(f[1].c_str()), std::atof(f[2].c_str()));
  });
  return out;
}

// Both sides write the file once; gpsbabel reads the same points from each.
bool Mismas_Salidas() {
  const std::string nuestra = Temporal("ours.gpx"), suya = Temporal("gpsbabel.gpx");
  Medida m;
  if (!bench::Mide({g_lector, "--save", Entrada(), nuestra, Temporal("ours.figures")}, m) ||
      !bench::Mide({"gpsbabel", "-i", "gpx", "-f", Entrada(), "-o", "gpx", "-F", suya}, m)) {
    std::fprintf(stderr, "a side failed to write\n");
    return false;
  }
  const auto a = Puntos(nuestra), b = Puntos(suya);
  double peor = 0;
  long distintos = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const double d = std::fmax(std::fabs(a[i].first - b[i].first), std::fabs(a[i].second - b[i].second));
    peor = std::fmax(peor, d);
    distintos += !(d <= 6e-7);
  }
  const bool igual = !a.empty() && distintos == 0;
  std::fprintf(igual ? stdout : stderr, "outputs: %zu points ours, %zu gpsbabel's, largest difference %.2g%s\n",
               a.size(), b.size(), peor, igual ? "" : ": not timed");
  return igual;
}

}  // namespace

int main(int argc, char** argv) {
  g_lector = (fs::path(argv[0]).parent_path() / "bench_lee_fichero").string();
  benchmark::Initialize(&argc, argv);
  if (!platform::ProgramInPath("gpsbabel") || !fs::exists(g_lector) || Entrada().empty()) {
    std::fprintf(stderr, "needs gpsbabel, %s and room for the 1M-point GPX\n", g_lector.c_str());
    return 1;
  }
  if (!Mismas_Salidas()) return 1;
  const std::string in = Entrada();
  benchmark::RegisterBenchmark("Ours/open+save_1m", Nuestro)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Gpsbabel/read+write_1m",
                               [in](benchmark::State& s) {
                                 Gpsbabel(s, "babel_rw", {"gpsbabel", "-i", "gpx", "-f", in, "-o", "gpx", "-F",
                                                          Temporal("gpsbabel.gpx")});
                               })
      ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Gpsbabel/read_1m",
                               [in](benchmark::State& s) { Gpsbabel(s, "babel_r", {"gpsbabel", "-i", "gpx", "-f", in}); })
      ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  const Medida o = g_mejor["ours"], rw = g_mejor["babel_rw"], r = g_mejor["babel_r"];
  const double escritura = rw.cpu - r.cpu;
  std::printf("\nwhole processes: ours open+save %.0f ms CPU, peak %ld KiB; gpsbabel read+write %.0f ms, peak %ld KiB\n",
              o.cpu * 1000, o.pico, rw.cpu * 1000, rw.pico);
  std::printf("the write alone: our save %.0f ms CPU, adding %ld KiB; gpsbabel's writing %.0f ms (read+write - read)\n",
              o.cpu_guardar * 1000, o.anyadido, escritura * 1000);
  std::printf("time = gpsbabel's writing / our save: %.2fx (aim >= 1); memory = our save's added / gpsbabel's peak: "
              "%.2f (aim <= 0.5); our peak %ld MB (aim < 400)\n",
              escritura / std::max(o.cpu_guardar, 1e-6), static_cast<double>(o.anyadido) / std::max(rw.pico, 1L),
              o.pico / 1024);
  benchmark::Shutdown();
  return 0;
}
