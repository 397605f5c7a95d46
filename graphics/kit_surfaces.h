#pragma once
// Kit surfaces over a bitmap's own pixels: the blitter then writes the same memory
// as the renderer and the canvas, without a copy. A bitmap owns at most one of each
// (TDibIG::GetGapiSurface binds them).
#include "graphics/kit.h"

class TDibIG;

// Over a 16-bit (RGB565) bitmap.
class CGapiSurfaceQJX : public KitSurface {
 public:
  CGapiSurfaceQJX() = default;
  // Clears the description, so the surface never refers to freed pixels.
  ~CGapiSurfaceQJX() override;
  // 0 when bound, 1 when the bitmap is not 16 bits per pixel (nothing written).
  // Flags of -1 take the defaults 1 and 258.
  int Bind(const TDibIG& bitmap, int flags1 = -1, int flags2 = -1);
};

// Over a 32-bit bitmap of blue, green, red and alpha bytes, read as they are.
class CGapiSurfaceAQJX : public KitRGBASurface {
 public:
  CGapiSurfaceAQJX() = default;
  ~CGapiSurfaceAQJX() override;
  // 0 when bound, 1 when the bitmap is not 32 bits per pixel. Flags -1: 320.
  int Bind(const TDibIG& bitmap, int flags = -1);
};
