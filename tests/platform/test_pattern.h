#pragma once
// A test picture drawn pixel by pixel without the graphics layer: colour bars,
// ramps of every red and green level, a checkerboard and a one-pixel frame,
// so that a shifted, scaled or colour-swapped copy shows at once.
#include <cstdint>

#include "platform/surface.h"

namespace guitest {

inline uint16_t PatternPixel(int x, int y, int w, int h) {
  if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return 0xFFFF;
  if (y < h / 2) {
    static const uint16_t bars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};
    return bars[(x * 8) / w];
  }
  if (y < (3 * h) / 4) {
    const int red = (x * 32) / w, green = ((y - h / 2) * 64) / (h / 4 + 1);
    return static_cast<uint16_t>((red << 11) | (green << 5) | ((x / 8 + y / 8) & 31));
  }
  return ((x / 8 + y / 8) % 2) != 0 ? 0x8410 : 0x4208;
}

// Paints the pattern of a w x h picture into the clip, the picture's origin at `origin`.
inline void PaintPattern(const platform::Pixels565& s, platform::Point origin, int w, int h,
                         const platform::Rect& clip) {
  const platform::Rect r = clip.Intersect(s.Bounds());
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) s.Row(y)[x] = PatternPixel(x - origin.x, y - origin.y, w, h);
}

}  // namespace guitest
