#include "graphics/memory_dc.h"

bool MemoryDC::Create(int width, int height) {
  Release();
  width_ = width;
  height_ = height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return bitmap_.Create(width, -height, 16) == 1;
}

bool MemoryDC::Ensure(int width, int height) {
  if (IsValid() && width == width_ && height == height_) return true;
  return Create(width, height);
}

void MemoryDC::Release() { bitmap_.Free(); }
