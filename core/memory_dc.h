#pragma once
// An off-screen drawing surface: a bitmap of 16-bit RGB565 pixels, row by row
// from the top, Width() pixels per row.
#include <cstdint>
#include <vector>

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

  bool IsValid() const { return valid_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Null while there is no bitmap.
  std::uint16_t* Pixels() { return valid_ ? bitmap_.data() : nullptr; }
  const std::uint16_t* Pixels() const { return valid_ ? bitmap_.data() : nullptr; }

  // Largest width or height accepted.
  static constexpr int kMaxSide = 32767;

 private:
  std::vector<std::uint16_t> bitmap_;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
};
