#pragma once
// The machine's physical memory, for the map memory budget.
#include <cstdint>

namespace platform {

struct PhysicalMemory {
  uint64_t total = 0;      // bytes of physical memory
  uint64_t available = 0;  // bytes that can be given to programs without swapping
};

// Reads MemTotal and MemAvailable from /proc/meminfo (sysinfo() when that file
// cannot be read). False when neither source answered; `out` is then zero.
bool QueryPhysicalMemory(PhysicalMemory& out);

}  // namespace platform
