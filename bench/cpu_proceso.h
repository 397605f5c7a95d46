#pragma once
// The processor time of the whole process (every thread), for benchmarks whose
// sides run on several threads: the work of an iteration however loaded the
// machine is, beside the wall time that the ratios use.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace bench {

// Processor time of every thread of the process so far, in ms.
inline double CpuProceso() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

// Sets the counter cpu_ms_all_threads: the processor time since `desde` per iteration.
inline void CuentaCpu(benchmark::State& st, double desde) {
  st.counters["cpu_ms_all_threads"] = benchmark::Counter(CpuProceso() - desde, benchmark::Counter::kAvgIterations);
}

}  // namespace bench
