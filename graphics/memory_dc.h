#pragma once
// An off-screen drawing surface: a top-down 16-bit RGB565 bitmap and the canvas
// bound to it, Width() pixels per row (rows padded to 4 bytes, as every bitmap).
#include <cstdint>

#include "graphics/canvas.h"
#include "graphics/dib.h"

class MemoryDC {
 public:
  MemoryDC() = default;
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;

  // Releases what it holds, keeps the size and makes a cleared bitmap of it;
  // false (and no bitmap) when the size is not positive or too large.
  bool Create(int width, int height);
  // Keeps the bitmap, pixels and all, when it exists with this size; else Create.
  bool Ensure(int width, int height);
  void Release();

  bool IsValid() const { return !bitmap_.IsEmpty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Null while there is no bitmap.
  std::uint16_t* Pixels() { return reinterpret_cast<std::uint16_t*>(bitmap_.GetBits()); }
  const std::uint16_t* Pixels() const { return reinterpret_cast<const std::uint16_t*>(bitmap_.GetBits()); }
  // The canvas drawing into the bitmap; null while there is none.
  Canvas* GetDC() { return bitmap_.GetMemoryDC(); }
  TDibIG& Bitmap() { return bitmap_; }

  // Largest width or height accepted.
  static constexpr int kMaxSide = TDibIG::kMaxSide;

 private:
  TDibIG bitmap_;
  int width_ = 0;
  int height_ = 0;
};
