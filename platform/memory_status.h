#pragma once
// The machine's physical memory, for the map memory budget, and the hint for
// large blocks.
#include <cstddef>
#include <cstdint>

namespace platform {

struct PhysicalMemory {
  uint64_t total = 0;      // bytes of physical memory
  uint64_t available = 0;  // bytes that can be given to programs without swapping
};

// Reads MemTotal and MemAvailable from /proc/meminfo (sysinfo() when that file
// cannot be read). False when neither source answered; `out` is then zero.
bool QueryPhysicalMemory(PhysicalMemory& out);

// Asks the system to back the block [data, data + bytes) with large pages
// where it can, before its first use: a large grid or picture read at random
// places then misses far less in the address translation, and its first
// touch costs a few faults instead of thousands. Only a hint: the contents
// and the block stay as they are; nothing for blocks smaller than a large page.
void HintLargePages(void* data, std::size_t bytes);

// Backs the whole small pages inside a block that is about to be written whole
// with memory now, in one call: otherwise the first write to each page takes a
// fault, which costs far more than the write (some microseconds each, more in
// a virtual machine). Only for blocks of 64 KB and more, which come fresh from
// the system. False when nothing was done (a smaller block, or a system that
// cannot: the faults then come as before).
bool PrepareForWrite(void* data, std::size_t bytes);

// Gives the whole small pages inside [data, data + bytes), the unused end of a
// block that stays allocated, back to the system: they no longer count in the
// program's memory, and read as zeros if touched again. Only for blocks of
// 64 KB and more; false when nothing was given back.
bool GiveBackPages(void* data, std::size_t bytes);

}  // namespace platform
