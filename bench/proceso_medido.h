#pragma once
// A whole child process timed as a user runs it: its CPU time and its peak
// resident memory as the kernel accounts them, for the benchmarks that set
// our program beside another one.
#include <string>
#include <vector>

#include "platform/spawn.h"

namespace bench {

struct Medida {
  double cpu = 0;  // seconds, user + system
  long pico = 0;   // KiB
};

// Runs the program (no shell between); false when it failed.
inline bool Mide(const std::vector<std::string>& orden, Medida& m) {
  int codigo = 0, err = 0;
  platform::ProcessUsage uso;
  if (!platform::SpawnQuietMeasured(orden, &codigo, &err, &uso) || codigo != 0) return false;
  m.cpu = uso.cpu_seconds;
  m.pico = uso.peak_kib;
  return true;
}

}  // namespace bench
