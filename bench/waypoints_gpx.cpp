// Reading a GPX file of 200,000 waypoints into a waypoint set, against gpsbabel
// reading the same file (`gpsbabel -i gpx -f FILE`, the
// process timed whole). Prints the ratio (gpsbabel's time / ours; above 1 ours is
// faster). Without gpsbabel only our side is timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_report.h"
#include "elements/balizas.h"
#include "geodesy/datum.h"

namespace {

const std::string& GpxFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "tarvolin_bench_200k.gpx").string();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
    char line[512];
    for (int i = 0; i < 200000; ++i) {
      std::snprintf(line, sizeof line,
                    "  <wpt lat=\"%.7f\" lon=\"%.7f\">\n    <ele>%.1f</ele>\n    <name>WPT%06d</name>\n"
                    "    <cmt>Caf\xC3\xA9 &amp; fuel %d</cmt>\n    <sym>Flag, Blue</sym>\n  </wpt>\n",
                    41.0 + (i % 1000) * 1e-4, 2.0 + (i / 1000) * 1e-4, 100.0 + i % 1000, i, i);
      out << line;
    }
    out << "</gpx>\n";
    return p;
  }();
  return path;
}

void WaypointsOurs(benchmark::State& state) {
  DString error;
  if (!ListaDatums().Lee_Datums(error)) state.SkipWithError("no datum list");
  const std::string& path = GpxFile();
  for (auto _ : state) {
    TBalizas set;
    if (!set.Lee(path.c_str(), error, nullptr)) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(set.Num_Balizas());
  }
}
BENCHMARK(WaypointsOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void WaypointsGpsbabel(benchmark::State& state) {
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) {
    state.SkipWithError("gpsbabel not installed");
    return;
  }
  const std::string command = "gpsbabel -i gpx -f '" + GpxFile() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("gpsbabel failed");
  }
}
BENCHMARK(WaypointsGpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"WaypointsOurs/real_time", "WaypointsGpsbabel/real_time"}});
}
