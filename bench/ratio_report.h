#pragma once
// Runs the registered benchmarks and prints, for pairs of (ours, reference), the
// reference time divided by ours: above 1 ours is faster. The best run of each
// benchmark counts, so --benchmark_repetitions=N steadies the figures on a busy machine.
// A pair with an aim prints it beside its ratio and whether it holds (AimNote,
// which prints any other figure's aim the same way).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// An aim a printed figure is held to: at least a value (a ratio of a
// reference's time to ours), at most one or below one (a time, a multiple).
struct Aim {
  enum Kind { kAtLeast, kAtMost, kBelow };
  Kind kind = kAtLeast;
  double value = 0;
  const char* unit = "";  // right after the value: " ms", " us", "x"
  int decimals = 2;
};

inline bool Holds(double figure, const Aim& aim) {
  switch (aim.kind) {
    case Aim::kAtLeast: return figure >= aim.value;
    case Aim::kAtMost: return figure <= aim.value;
    case Aim::kBelow: return figure < aim.value;
  }
  return false;
}

// What is printed beside a figure: "(aim >= 0.95: holds)", "(aim < 250 ms: MISSED)".
inline std::string AimNote(double figure, const Aim& aim) {
  const char* op = aim.kind == Aim::kAtLeast ? ">=" : aim.kind == Aim::kAtMost ? "<=" : "<";
  char texto[128];
  std::snprintf(texto, sizeof texto, "(aim %s %.*f%s: %s)", op, aim.decimals, aim.value, aim.unit,
                Holds(figure, aim) ? "holds" : "MISSED");
  return texto;
}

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
    if (aim > 0) std::printf("  %s", AimNote(ratio, {Aim::kAtLeast, aim}).c_str());
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
