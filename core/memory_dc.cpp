/*
 * Manages a pixel bitmap whose valid_ flag is raised only once the storage is filled, so a failed
 * Create exposes no pixels.
 */
#include "core/memory_dc.h"

#include <cstddef>
#include <new>

bool MemoryDC::Create(int width, int height) {
  Release();
  width_ = width;
  height_ = height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  try {
    bitmap_.assign(std::size_t(width) * std::size_t(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  valid_ = true;
  return true;
}

bool MemoryDC::Ensure(int width, int height) {
  if (valid_ && width == width_ && height == height_) return true;
  return Create(width, height);
}

void MemoryDC::Release() {
  valid_ = false;
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<std::uint16_t>().swap(bitmap_);
}
