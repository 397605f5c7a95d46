#pragma once
// Runs the registered benchmarks and prints, for pairs of (ours, reference), the
// reference time divided by ours: above 1 ours is faster. The best run of each
// benchmark counts, so --benchmark_repetitions=N steadies the figures on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      const std::string name = r.benchmark_name();
      const double t = r.GetAdjustedRealTime();
      if (!times.count(name) || t < times[name]) times[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<const char*, const char*>>& pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio = reference time / our time (>= 1: ours as fast or faster)\n");
  for (const auto& [ours, ref] : pairs) {
    auto o = reporter.times.find(ours);
    auto r = reporter.times.find(ref);
    if (o != reporter.times.end() && r != reporter.times.end() && o->second > 0)
      std::printf("  %-24s vs %-20s %6.2f\n", ours, ref, r->second / o->second);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
