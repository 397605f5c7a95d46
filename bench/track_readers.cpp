// Track file reading against gpsbabel, whole processes on both sides.
//   Each case runs `bench_lee_fichero FILE` (our reader program, bench/tools)
//   and `gpsbabel -i FMT -f FILE` (reading only, no output) as child
//   processes, and takes the CPU time (user + system, to the microsecond) and
//   the peak resident memory of each from the kernel; the best of the runs
//   counts (small files run more often: start-up is most of their time).
//   Files the program did not write: GPX generated here, IGC and PLT written by
//   gpsbabel from that GPX, at 10,000, 100,000 and 1,000,000 points, and the
//   real files of tests/testdata. TRK is the program's own format (written
//   by it from the generated GPX); gpsbabel, which has no TRK reader, reads the
//   same points as GPX there.
//   Prints, per case, gpsbabel's CPU time / ours (aim: 3 or more) and our peak
//   memory / gpsbabel's (aim: 1 or less).
//   Before timing, each case's track points are compared: our reader program
//   printing them (--points) against gpsbabel writing the tracks it read as
//   comma-separated values: the same count and every position within 6e-7
//   degree (gpsbabel writes six decimals, 5e-7 of rounding). gpsbabel reads an
//   IGC fix twice when the log has both altitudes (a pressure track and a GPS
//   track): there its count may be twice ours and its rows are compared with
//   ours in turn. A case whose points differ is not timed and the bench fails; a
//   file gpsbabel refuses (exit status not 0) is skipped with the reason printed.
//   What small files still pay at each start: the reader program maps 19 shared
//   objects, and 11 of them serve no read (fontconfig, FreeType, HarfBuzz,
//   FriBidi, libpng, GLib and what they bring: expat, brotli, graphite2,
//   PCRE2). They come in through the element classes' tables of virtual
//   functions: a track, a waypoint and a route each carry their drawing
//   (TVolGPS::Dibuja in tracks/vol_gps_dibujo.cpp, TBaliza::Carga_Simbolo in
//   elements/baliza_dibujo.cpp, TRuta::Dibuja), so reading one links the
//   graphics layer's drawing contexts, whose canvas makes fonts (graphics/font.cpp:
//   FreeType, fontconfig, and HarfBuzz and FriBidi for shaping) and whose
//   icons decode PNG (graphics/png_codec.cpp). Neither linking as needed nor
//   dropping unused sections cuts that edge: the tables are live, and a
//   waypoint's drawing writes its name and draws its icon. It takes the drawing
//   of the elements, or the font and PNG engines, reached through a hook the
//   window's start installs. Measured as whole processes (CPU, best of
//   30, pinned to 2 quiet cores, load 9-13): a program that only prints, linked
//   to the reader's 19 objects, 48 ms; linked to the 8 reading needs, 36 ms; the
//   reader on the generated 10,000-point GPX 58 ms, gpsbabel 127 ms (2.2x): the
//   12 ms of those 11 objects would make it about 2.8x, and 36 ms of any
//   process's start here leaves 3x within reach only for files gpsbabel spends
//   at least 108 ms on. The GL stack, audio and network libraries are not
//   among them (the reader program links as needed: SDL2, libcurl and
//   vorbisfile stay out); the program loads libcurl at its first transfer.
#include <benchmark/benchmark.h>

#include <algorithm>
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

std::string g_lector;  // our reader program, beside this one

using bench::Medida;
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


void Caso(benchmark::State& state, const std::string& nombre, const std::vector<std::string>& orden) {
  for (auto _ : state) {
    Medida m;
    if (!bench::Mide(orden, m)) {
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

// Our reader program's points of a file (--points), read one by one: the
// comparison keeps nothing, since every child's peak memory the kernel reports
// counts this process's own peak (posix_spawn shares its memory until exec).
class Nuestros_Puntos {
 public:
  explicit Nuestros_Puntos(const std::string& fichero) : fichero_(fichero) {}
  ~Nuestros_Puntos() { Cierra(); }
  // The next point; false at the end. Again() starts over.
  bool Siguiente(double& lat, double& lon) {
    if (p_ == nullptr) p_ = popen(("'" + g_lector + "' --points '" + fichero_ + "'").c_str(), "r");
    char linea[128];
    while (p_ != nullptr && std::fgets(linea, sizeof linea, p_) != nullptr)
      if (std::sscanf(linea, "%lf,%lf", &lat, &lon) == 2) return true;
    return false;
  }
  void Again() { Cierra(); }

 private:
  void Cierra() {
    if (p_ != nullptr) pclose(p_);
    p_ = nullptr;
  }
  std::string fichero_;
  FILE* p_ = nullptr;
};

enum class Comparado { kIguales, kDistintos, kSinReferencia };

// Our points and gpsbabel's of one case, compared before it is timed.
Comparado Mismos_Puntos(const Par& par) {
  constexpr double kTolerancia = 6e-7;  // degrees
  Nuestros_Puntos nuestros(par.fichero);
  int n = 0;             // our points (of the first pass)
  bool segunda = false;  // gpsbabel's rows went on past ours: its second track
  double peor = 0;
  long distintos = 0;
  const int filas = bench::FilasGpsbabel(
      "-t -i " + par.formato + " -f '" + par.fichero_babel + "'", [&](int, const std::vector<std::string>& f) {
        double lat, lon;
        bool hay = nuestros.Siguiente(lat, lon);
        if (!hay && !segunda) {
          segunda = true;
          nuestros.Again();
          hay = nuestros.Siguiente(lat, lon);
        }
        if (hay && !segunda) ++n;
        if (!hay || f.size() < 3) {
          ++distintos;
          return;
        }
        const double d =
            std::fmax(std::fabs(std::atof(f[1].c_str()) - lat), std::fabs(std::atof(f[2].c_str()) - lon));
        peor = std::fmax(peor, d);
        distintos += !(d <= kTolerancia);
      });
  // Ours may have points gpsbabel had no row for.
  for (double lat, lon; !segunda && nuestros.Siguiente(lat, lon);) ++n;
  const std::string lee_babel = "gpsbabel -i " + par.formato + " -f '" + par.fichero_babel + "' 2> /dev/null";
  if (filas <= 0 && std::system(lee_babel.c_str()) != 0) {
    std::printf("%s: skipped, gpsbabel refuses the file (%d points ours)\n", par.nombre.c_str(), n);
    return Comparado::kSinReferencia;
  }
  const bool igual = n > 0 && distintos == 0 && (filas == n || (par.formato == "igc" && filas == 2 * n));
  std::fprintf(igual ? stdout : stderr,
               "%s: %d points ours, %d gpsbabel's, %ld differ; largest difference %.2g degree, tolerance %.0e%s\n",
               par.nombre.c_str(), n, filas, distintos, peor, kTolerancia, igual ? "" : ": not timed");
  return igual ? Comparado::kIguales : Comparado::kDistintos;
}

bool g_distintos = false;

void Registra(const Par& par, int iteraciones) {
  const Comparado c = Mismos_Puntos(par);
  g_distintos = g_distintos || c == Comparado::kDistintos;
  if (c != Comparado::kIguales) return;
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
  if (g_distintos) return 1;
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
