#pragma once
// A plain description of RGB565 pixels that the window system paints into and
// the display back ends present: no drawing here beyond fills and copies.
#include <cstdint>
#include <vector>

#include "platform/gui_types.h"

namespace platform {

// Pixels of 16 bits (red 5, green 6, blue 5 from the high bit down), rows from
// the top; `stride` is the distance between rows in pixels (>= width). The
// description does not own the pixels.
struct Pixels565 {
  uint16_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  Rect Bounds() const { return {0, 0, width, height}; }
  uint16_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }
  uint16_t At(int x, int y) const { return Row(y)[x]; }
};

// A surface that owns its pixels.
class OwnedPixels565 {
 public:
  OwnedPixels565() = default;
  OwnedPixels565(int width, int height, uint16_t fill = 0);
  void Resize(int width, int height, uint16_t fill = 0);
  Pixels565 View() { return {pixels_.data(), width_, height_, width_}; }
  Pixels565 View() const { return {const_cast<uint16_t*>(pixels_.data()), width_, height_, width_}; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::vector<uint16_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

constexpr uint16_t MakeRgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

// A run of `count` RGB565 pixels to 32-bit pixels 0xFFRRGGBB (the usual X and
// desktop format; alpha opaque), each channel widened to 8 bits with the window
// library's own table (red and blue v * 255 / 31, green 4v + v / 24, rounded
// down), so a picture shows as it did through the library; with vector
// instructions where the processor has them.
void Rgb565ToXrgb8888(const uint16_t* in, uint32_t* out, int count);

// Fills the rectangle (clipped to the surface and to `clip`) with one colour.
void FillRect(const Pixels565& dst, const Rect& r, uint16_t colour, const Rect& clip);
void FillRect(const Pixels565& dst, const Rect& r, uint16_t colour);

// Copies the source rectangle so that its top-left lands on (dx, dy), clipped
// to both surfaces and to `clip` (a rectangle of the destination).
void Blit(const Pixels565& dst, int dx, int dy, const Pixels565& src, const Rect& srcRect, const Rect& clip);
// As Blit, skipping source pixels of the key colour.
void BlitKeyed(const Pixels565& dst, int dx, int dy, const Pixels565& src, const Rect& srcRect, const Rect& clip,
               uint16_t key);
// Scales the source rectangle onto the destination rectangle by nearest
// neighbour (pixel centres, integer arithmetic), clipped as Blit.
void StretchBlit(const Pixels565& dst, const Rect& dstRect, const Pixels565& src, const Rect& srcRect,
                 const Rect& clip);

}  // namespace platform
