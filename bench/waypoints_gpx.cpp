// Reading a GPX file of 200,000 waypoints into a waypoint set, against gpsbabel
// reading the same file (`gpsbabel -i gpx -f FILE`, the process timed whole); once
// with names beyond ASCII (five scripts) and once with ASCII names of the same
// bytes otherwise. Prints the ratios (gpsbabel's time / ours; above 1 ours is
// faster), and that of the ASCII names to the others (above 1/1.1 the names
// beyond ASCII cost less than a tenth more). Without gpsbabel only our side is timed.
// Before timing, both sides' waypoints (count, names, positions) are compared.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gpsbabel_csv.h"
#include "bench/nombres_bench.h"
#include "bench/ratio_report.h"
#include "elements/balizas.h"
#include "geodesy/datum.h"

namespace {

std::string EscribeGpx(bool ascii) {
  const std::string p = (std::filesystem::temp_directory_path() /
                         (ascii ? "tarvolin_bench_200k_ascii.gpx" : "tarvolin_bench_200k_names.gpx"))
                            .string();
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
  char line[512];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(line, sizeof line,
                  "  <wpt lat=\"%.7f\" lon=\"%.7f\">\n    <ele>%.1f</ele>\n    <name>%s</name>\n"
                  "    <cmt>Caf\xC3\xA9 &amp; fuel %d</cmt>\n    <sym>Flag, Blue</sym>\n  </wpt>\n",
                  41.0 + (i % 1000) * 1e-4, 2.0 + (i / 1000) * 1e-4, 100.0 + i % 1000,
                  bench::Nombre_Waypoint(i, ascii).c_str(), i);
    out << line;
  }
  out << "</gpx>\n";
  return p;
}

const std::string& GpxFile(bool ascii) {
  static const std::string names = EscribeGpx(false);
  static const std::string plain = EscribeGpx(true);
  return ascii ? plain : names;
}

void WaypointsOurs(benchmark::State& state, bool ascii) {
  DString error;
  if (!ListaDatums().Lee_Datums(error)) state.SkipWithError("no datum list");
  const std::string& path = GpxFile(ascii);
  for (auto _ : state) {
    TBalizas set;
    if (!set.Lee(path.c_str(), error, nullptr)) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(set.Num_Balizas());
  }
}
BENCHMARK_CAPTURE(WaypointsOurs, ascii, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WaypointsOurs, names, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void WaypointsGpsbabel(benchmark::State& state, bool ascii) {
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) {
    state.SkipWithError("gpsbabel not installed");
    return;
  }
  const std::string command = "gpsbabel -i gpx -f '" + GpxFile(ascii) + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("gpsbabel failed");
  }
}
BENCHMARK_CAPTURE(WaypointsGpsbabel, ascii, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WaypointsGpsbabel, names, false)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ours and gpsbabel's waypoints of each file before timing (gpsbabel writing
// them as "number,latitude,longitude,name,..."): the same count, names, and
// positions within 1e-6 degree. Without gpsbabel there is nothing to compare.
bool SameWaypoints() {
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) return true;
  DString error;
  if (!ListaDatums().Lee_Datums(error)) return false;
  for (const bool ascii : {true, false}) {
    TBalizas set;
    set.Lee(GpxFile(ascii).c_str(), error, nullptr);
    long differ = 0;
    const std::string entrada = "-i gpx -f '" + GpxFile(ascii) + "'";
    const int n = bench::FilasGpsbabel(entrada, [&](int i, const std::vector<std::string>& f) {
      const TBaliza* w = i < set.Num_Balizas() ? set.Retorna_Baliza(i) : nullptr;
      differ += w == nullptr || f.size() < 4 || f[3] != w->nombre.Text() ||
                std::fabs(std::atof(f[1].c_str()) - w->posicion.lat) > 1e-6 ||
                std::fabs(std::atof(f[2].c_str()) - w->posicion.lon) > 1e-6;
    });
    const bool same = differ == 0 && n == set.Num_Balizas();
    std::fprintf(same ? stdout : stderr, "%s names: %d waypoints ours, %d gpsbabel's, %ld differ%s\n",
                 ascii ? "ASCII" : "other", set.Num_Balizas(), n, differ, same ? "" : ": not timed");
    if (!same) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!SameWaypoints()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"WaypointsOurs/ascii/real_time", "WaypointsGpsbabel/ascii/real_time"},
                               {"WaypointsOurs/names/real_time", "WaypointsGpsbabel/names/real_time"},
                               {"WaypointsOurs/names/real_time", "WaypointsOurs/ascii/real_time"}});
}
