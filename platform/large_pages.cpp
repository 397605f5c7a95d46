#include "platform/large_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/memory_status.h"

namespace platform {

namespace {

std::size_t Small_Pages(std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// An aligned run of `length` bytes (whole small pages): a larger mapping with
// its unaligned head and tail given back.
char* Map_Aligned(std::size_t length) {
  const std::size_t span = length + kLargePageBytes;
  void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* const raw = static_cast<char*>(p);
  const auto inicio = reinterpret_cast<std::uintptr_t>(raw);
  char* const aligned = raw + ((kLargePageBytes - inicio % kLargePageBytes) % kLargePageBytes);
  if (aligned > raw) ::munmap(raw, static_cast<std::size_t>(aligned - raw));
  char* const tail = aligned + length;
  if (tail < raw + span) ::munmap(tail, static_cast<std::size_t>(raw + span - tail));
  return aligned;
}

}  // namespace

void* MapLargePages(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  const std::size_t length = Small_Pages(bytes);
  char* p = Map_Aligned(length);
  // Before the first touch, so the first faults already take large pages.
  if (p != nullptr) HintLargePages(p, length);
  return p;
}

void* RemapLargePages(void* block, std::size_t bytes, std::size_t new_bytes) {
  if (block == nullptr || new_bytes == 0) return nullptr;
  const std::size_t length = Small_Pages(bytes), new_length = Small_Pages(new_bytes);
  if (new_length == length) return block;
#ifdef MREMAP_FIXED
  // In place when the addresses after the block are free (or it shrinks) ...
  void* p = ::mremap(block, length, new_length, 0);
  if (p == MAP_FAILED) {
    // ... else its pages move to a fresh aligned run, which the move replaces.
    char* destino = Map_Aligned(new_length);
    if (destino == nullptr) return nullptr;
    p = ::mremap(block, length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, destino);
    if (p == MAP_FAILED) {
      ::munmap(destino, new_length);
      return nullptr;
    }
  }
  HintLargePages(p, new_length);
  return p;
#else
  void* p = MapLargePages(new_length);
  if (p == nullptr) return nullptr;
  std::memcpy(p, block, length < new_length ? length : new_length);
  ::munmap(block, length);
  return p;
#endif
}

void UnmapLargePages(void* block, std::size_t bytes) {
  if (block != nullptr && bytes != 0) ::munmap(block, Small_Pages(bytes));
}

}  // namespace platform
