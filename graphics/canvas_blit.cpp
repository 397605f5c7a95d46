// Blits between canvases: scaled copies with a raster operation or a colour key.
#include <algorithm>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/rgb565.h"

namespace {

// Works on whole packed 565 values, which is sound because OR, AND, XOR and NOT carry nothing
// between channels: 0xF800 ^ 0xFFFF gives 0x07FF. kSrcCopy has no case of its own and takes the
// default.
inline std::uint16_t Combine(std::uint32_t rop, std::uint16_t src, std::uint16_t dst) {
  switch (rop) {
    case kSrcPaint: return static_cast<std::uint16_t>(src | dst);
    case kSrcAnd: return static_cast<std::uint16_t>(src & dst);
    case kSrcInvert: return static_cast<std::uint16_t>(src ^ dst);
    case kNotSrcCopy: return static_cast<std::uint16_t>(~src);
    case kBlackness: return 0;
    case kWhiteness: return 0xFFFF;
    default: return src;
  }
}

// Must list the same codes as Combine: one accepted here without a case there would act as a plain
// copy.
bool KnownRop(std::uint32_t rop) {
  return rop == kSrcCopy || rop == kSrcPaint || rop == kSrcAnd || rop == kSrcInvert || rop == kNotSrcCopy ||
         rop == kBlackness || rop == kWhiteness;
}

// Everything a scaled blit needs: destination (x, y, w, h), source (sx, sy, sw, sh).
struct BlitGeometry {
  int x, y, w, h, sx, sy, sw, sh;
  // Multiplies before dividing, in 64 bits, so the fraction is kept until the end. With sx 0, sw 2
  // and w 4, columns 0 to 3 read source columns 0, 0, 1, 1. w must not be zero; the callers reject
  // that first.
  int SourceColumn(int dx) const { return sx + static_cast<int>((std::int64_t(dx) - x) * sw / w); }
  int SourceRow(int dy) const { return sy + static_cast<int>((std::int64_t(dy) - y) * sh / h); }
};

// Calls `pixel` with a row and a half-open column range for each clipped row. Only the destination
// is clipped here, so the callbacks check the source bounds.
template <class PixelFn>
void ForEachDestination(const Canvas& dst, const BlitGeometry& g, PixelFn&& pixel) {
  // x 100 with a width of INT_MAX would overflow an int, so the far edges are summed in 64 bits
  // and capped.
  const RectI target(g.x, g.y, static_cast<int>(std::min<std::int64_t>(std::int64_t(g.x) + g.w, 1 << 30)),
                     static_cast<int>(std::min<std::int64_t>(std::int64_t(g.y) + g.h, 1 << 30)));
  for (const RectI& c : dst.ClipRects()) {
    RectI r;
    if (!RectI::Intersect(c, target, r) || r.right <= r.left || r.bottom <= r.top) continue;
    for (int y = r.top; y < r.bottom; ++y) pixel(y, r.left, r.right);
  }
}

}  // namespace

// True means the arguments were usable, not that pixels changed. Destination pixels whose source
// falls outside `src` keep their value, even under kBlackness or kWhiteness.
bool Canvas::StretchBlt(int x, int y, int width, int height, const Canvas& src, int sx, int sy, int sw, int sh,
                        std::uint32_t rop) {
  if (!base_ || width <= 0 || height <= 0 || sw <= 0 || sh <= 0 || !KnownRop(rop)) return false;
  const BlitGeometry g{x, y, width, height, sx, sy, sw, sh};
  // An unscaled plain copy can move whole runs; it reads src.Row directly, hence the test of
  // src.base_.
  const bool straight = width == sw && height == sh && rop == kSrcCopy && src.base_;
  ForEachDestination(*this, g, [&](int dy, int x0, int x1) {
    const int row = g.SourceRow(dy);
    if (row < 0 || row >= src.height_) return;
    std::uint16_t* out = Row(dy);
    if (straight) {
      // With x 100 and sx 20 the shift is 80: destination column 100 reads source column 20, and a
      // source 50 wide covers columns 80 to 129.
      const std::int64_t shift = std::int64_t(x) - sx;  // destination column of source column 0
      const std::int64_t a = std::max<std::int64_t>(x0, shift), b = std::min<std::int64_t>(x1, shift + src.width_);
      // memmove, because both runs may lie in the same row when a canvas is copied onto itself.
      if (a < b) std::memmove(out + a, src.Row(row) + (a - shift), std::size_t(b - a) * 2);
      return;
    }
    for (int dx = x0; dx < x1; ++dx) {
      const int col = g.SourceColumn(dx);
      if (col < 0 || col >= src.width_) continue;
      out[dx] = Combine(rop, src.SourcePixel(col, row), out[dx]);
    }
  });
  return true;
}

bool Canvas::BitBlt(int x, int y, int width, int height, const Canvas& src, int sx, int sy, std::uint32_t rop) {
  return StretchBlt(x, y, width, height, src, sx, sy, width, height, rop);
}

bool Canvas::TransparentImage(int x, int y, int width, int height, const Canvas& src, int sx, int sy, int sw,
                              int sh, TColorIG key) {
  if (!base_ || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return false;
  const BlitGeometry g{x, y, width, height, sx, sy, sw, sh};
  const std::uint16_t key_value = Rgb565(key);
  ForEachDestination(*this, g, [&](int dy, int x0, int x1) {
    const int row = g.SourceRow(dy);
    if (row < 0 || row >= src.height_) return;
    std::uint16_t* out = Row(dy);
    for (int dx = x0; dx < x1; ++dx) {
      const int col = g.SourceColumn(dx);
      if (col < 0 || col >= src.width_) continue;
      // Compared after reduction to 565, so different colours that reduce to the key's value are
      // skipped too. Scaling picks single pixels without mixing, so no blended key colour appears
      // at the edges.
      const std::uint16_t v = src.SourcePixel(col, row);
      if (v != key_value) out[dx] = v;
    }
  });
  return true;
}
