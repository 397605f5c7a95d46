#pragma once
// Runs the registered benchmarks and prints, for pairs of (ours, reference), the
// reference time divided by ours: above 1 ours is faster. The best run of each
// benchmark counts, so --benchmark_repetitions=N steadies the figures on a busy machine.
// A pair with an aim prints it beside its ratio and whether it holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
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

// Our benchmark against the reference's, and the least ratio aimed at (0: none).
struct RatioPair {
  const char* ours;
  const char* ref;
  double aim = 0;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio = reference time / our time (>= 1: ours as fast or faster)\n");
  for (const auto& [ours, ref, aim] : pairs) {
    auto o = reporter.times.find(ours);
    auto r = reporter.times.find(ref);
    if (o == reporter.times.end() || r == reporter.times.end() || o->second <= 0) continue;
    const double ratio = r->second / o->second;
    std::printf("  %-24s vs %-20s %6.2f", ours, ref, ratio);
    if (aim > 0) std::printf("  (aim >= %.2f: %s)", aim, ratio >= aim ? "holds" : "MISSED");
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
