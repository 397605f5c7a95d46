#include "platform/memory_status.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

namespace platform {

bool QueryPhysicalMemory(PhysicalMemory& out) {
  out = PhysicalMemory();
  if (FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    bool have_total = false, have_available = false;
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long kb = 0;
      if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
        out.total = kb * 1024;
        have_total = true;
      } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        out.available = kb * 1024;
        have_available = true;
      }
    }
    std::fclose(f);
    if (have_total && have_available) return true;
  }
  struct sysinfo si;
  if (::sysinfo(&si) != 0) {
    out = PhysicalMemory();
    return false;
  }
  out.total = static_cast<uint64_t>(si.totalram) * si.mem_unit;
  out.available = static_cast<uint64_t>(si.freeram + si.bufferram) * si.mem_unit;
  return true;
}

}  // namespace platform
