#include "platform/memory_status.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/large_pages.h"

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

bool PrepareForWrite(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t kPagina = 4096, kMinimo = 64 * 1024;
  if (data == nullptr || bytes < kMinimo) return false;
  const auto inicio = (reinterpret_cast<std::uintptr_t>(data) + kPagina - 1) & ~std::uintptr_t{kPagina - 1};
  const auto fin = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t{kPagina - 1};
  return madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_POPULATE_WRITE) == 0;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

bool GiveBackPages(void* data, std::size_t bytes) {
  constexpr std::size_t kPagina = 4096, kMinimo = 64 * 1024;
  if (data == nullptr || bytes < kMinimo) return false;
  const auto inicio = (reinterpret_cast<std::uintptr_t>(data) + kPagina - 1) & ~std::uintptr_t{kPagina - 1};
  const auto fin = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t{kPagina - 1};
  return fin > inicio && madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_DONTNEED) == 0;
}

void HintLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // The hint covers whole small pages inside the block; a block smaller than
  // a large page cannot hold one.
  constexpr std::size_t kPagina = 4096;
  if (data == nullptr || bytes < kLargePageBytes) return;
  const auto inicio = (reinterpret_cast<std::uintptr_t>(data) + kPagina - 1) & ~std::uintptr_t{kPagina - 1};
  const auto fin = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t{kPagina - 1};
  if (fin > inicio) madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace platform
