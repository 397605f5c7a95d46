/*
 * Copies 16-bit and 32-bit images onto 16-bit surfaces, with optional scaling, rotation,
 * mirroring, colour key, opacity and alpha. Each public blit wraps its source in a BlitSource,
 * checks the rectangles and hands over to a KitBlitter. Fast handles unscaled copies and Run the
 * rest, passing unturned ones to Straight. Destination writes are bounded by ClipRect, while
 * source rectangles must fit their image beforehand. A surface needs a successful CreateSurface
 * before it can take part, and the display manages one such surface as its back buffer.
 */
#include "graphics/kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

#include "graphics/rgb565.h"

namespace {

// What a blit reads: 16-bit pixels with an optional key, or 32-bit pixels of
// blue, green, red and alpha bytes.
struct BlitSource {
  const void* pixels;
  // Counted in pixels, not bytes, for both kinds of source; Put multiplies by 4 for the 32-bit
  // one.
  int pitch;
  int width;
  int height;
  bool rgba;
  // Looked at only for 16-bit sources; 32-bit ones get their transparency from the alpha byte.
  bool keyed;
  std::uint16_t key;
};

// Mixes each channel at its own bit width. Weight 256 returns src exactly and 0 returns dst; red
// 31 over red 0 at 128 gives 3968 >> 8 = 15.
inline std::uint16_t Blend565(std::uint16_t src, std::uint16_t dst, int a) {  // a: 0..256
  const int r = (((src >> 11) & 31) * a + ((dst >> 11) & 31) * (256 - a)) >> 8;
  const int g = (((src >> 5) & 63) * a + ((dst >> 5) & 63) * (256 - a)) >> 8;
  const int b = ((src & 31) * a + (dst & 31) * (256 - a)) >> 8;
  return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

// Adds 1 from 128 upwards, so 255 becomes 256 and full opacity survives the shift by 8 without
// loss; 127 stays 127.
inline int Weight255(int v) { return v + (v >> 7); }  // 0..255 -> 0..256

// Right and bottom are exclusive. The pixel loops read the source without comparing against the
// image size, so a rectangle reaching outside must be refused here and not clipped.
bool ValidSourceRect(const RectI& s, int width, int height) {
  return s.left >= 0 && s.top >= 0 && s.right <= width && s.bottom <= height && s.left < s.right && s.top < s.bottom;
}

}  // namespace

// The blit engine: maps every destination pixel centre back into the source.
struct KitBlitter {
  KitSurface& dst;
  BlitSource src;
  unsigned flags;
  KitBltFx fx;

  // Writes one source pixel over `out` with key, opacity and alpha.
  void Put(std::uint16_t& out, int sx, int sy) const {
    // Without the opacity flag the weight is full and fx.opacity is ignored.
    int weight = (flags & kBltOpacity) ? Weight255(std::clamp(fx.opacity, 0, 255)) : 256;
    std::uint16_t v;
    if (src.rgba) {
      // The bitmap's own bytes, never rewritten for the blit: the bitmap stays
      // what its other readers take it for.
      const auto* p = static_cast<const std::uint8_t*>(src.pixels) + (std::ptrdiff_t(sy) * src.pitch + sx) * 4;
      v = Rgb565(p[2], p[1], p[0]);
      // Opacity and alpha multiply: 128 and 128 become weights 129 and 129, and 129 * 129 >> 8 is
      // 65.
      weight = weight * Weight255(p[3]) >> 8;
    } else {
      v = static_cast<const std::uint16_t*>(src.pixels)[std::ptrdiff_t(sy) * src.pitch + sx];
      // A key match leaves the destination pixel as it was, whatever the opacity.
      if (src.keyed && v == src.key) return;
    }
    // Full weight stores the pixel without reading the destination, and weight 0 writes nothing.
    if (weight >= 256) out = v;
    else if (weight > 0) out = Blend565(v, out, weight);
  }

  int Run(RectI d, RectI s) {
    if (d.right <= d.left || d.bottom <= d.top) return kKitInvalidParams;
    const RectI clip = dst.ClipRect();
    // Rotation counts hundredths of a degree, so whole turns such as 36000 or 0 take the unturned
    // path.
    const bool rotate = (flags & kBltRotate) && fx.rotation % 36000 != 0;
    double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
    if (flags & kBltRotationCentre) cx = fx.centreX, cy = fx.centreY;
    const double angle = rotate ? fx.rotation / 100.0 * std::numbers::pi / 180.0 : 0.0;
    const double c = std::cos(angle), sn = std::sin(angle);
    // The destination box: the corners of d turned about the centre.
    double x0 = d.left, x1 = d.right, y0 = d.top, y1 = d.bottom;
    if (rotate) {
      x0 = y0 = 1e300;
      x1 = y1 = -1e300;
      for (double px : {double(d.left), double(d.right)})
        for (double py : {double(d.top), double(d.bottom)}) {
          // This is the inverse of the turn in the pixel loop, which goes from destination to
          // source, so the signs of sn must stay opposite. At 9000 a corner 10 to the right of the
          // centre lands 10 above it.
          const double rx = cx + (px - cx) * c + (py - cy) * sn, ry = cy - (px - cx) * sn + (py - cy) * c;
          x0 = std::min(x0, rx), x1 = std::max(x1, rx), y0 = std::min(y0, ry), y1 = std::max(y1, ry);
        }
    }
    // Rounded outwards so that no partly covered pixel is missed, and limited before the cast
    // because converting a double beyond the int range is undefined.
    const int bx0 = std::max(clip.left, static_cast<int>(std::max(std::floor(x0), -1e9)));
    const int bx1 = std::min(clip.right, static_cast<int>(std::min(std::ceil(x1), 1e9)));
    const int by0 = std::max(clip.top, static_cast<int>(std::max(std::floor(y0), -1e9)));
    const int by1 = std::min(clip.bottom, static_cast<int>(std::min(std::ceil(y1), 1e9)));
    if (bx0 >= bx1 || by0 >= by1) return kKitOk;
    // Source pixels per destination pixel: a source 50 wide drawn 100 wide gives 0.5. The
    // subtraction is done in double, so far-apart edges cannot overflow an int.
    const double kx = double(s.Width()) / (double(d.right) - d.left), ky = double(s.Height()) / (double(d.bottom) - d.top);
    const bool mirror = flags & kBltMirrorUpDown;
    std::uint16_t* base = dst.GetBuffer();
    if (!rotate) return Straight(d, s, bx0, bx1, by0, by1, cx, cy, kx, ky, mirror);
    for (int y = by0; y < by1; ++y) {
      std::uint16_t* row = base + std::ptrdiff_t(y) * dst.GetPitch();
      const double py = y + 0.5 - cy;
      // Source position of the row's first pixel centre and its step per pixel.
      double qx = cx + (bx0 + 0.5 - cx) * c - py * sn, qy = cy + (bx0 + 0.5 - cx) * sn + py * c;
      const double ux = (qx - d.left) * kx + s.left, uy = (qy - d.top) * ky + s.top;
      const double step_x = c * kx, step_y = sn * ky;
      for (int x = bx0; x < bx1; ++x) {
        // Computed from the row start each time instead of being accumulated, so rounding errors
        // do not build up along the row.
        const double fx_ = ux + (x - bx0) * step_x, fy_ = uy + (x - bx0) * step_y;
        // floor and not a plain cast: -0.3 has to become -1 and be rejected, where a cast would
        // give column 0.
        const int sx = static_cast<int>(std::floor(fx_)), sy0 = static_cast<int>(std::floor(fy_));
        // The box round a turned rectangle also holds pixels outside it; they map outside s and
        // are left alone.
        if (sx < s.left || sx >= s.right || sy0 < s.top || sy0 >= s.bottom) continue;
        // Counts rows from the other end: with top 0 and bottom 10, row 0 reads row 9.
        const int sy = mirror ? s.top + s.bottom - 1 - sy0 : sy0;
        Put(row[x], sx, sy);
      }
    }
    return kKitOk;
  }

  // Run's loop for an unturned blit: every row takes its pixels from the same
  // source columns, found once (by the same sums as the turned loop, so each
  // pixel is the one it takes), and a plain 16-bit source is copied pixel by
  // pixel without the per-pixel key, opacity and alpha.
  int Straight(const RectI& d, const RectI& s, int bx0, int bx1, int by0, int by1, double cx, double cy, double kx,
               double ky, bool mirror) {
    std::vector<int> columns(static_cast<std::size_t>(bx1 - bx0));
    // Cancelling cx looks harmless but would alter the floating-point rounding, and pixels on a
    // boundary could take another column. The row sum with cy below is written out for the same
    // reason.
    const double ux = (cx + (bx0 + 0.5 - cx) - d.left) * kx + s.left;
    for (int x = bx0; x < bx1; ++x) {
      const int sx = static_cast<int>(std::floor(ux + (x - bx0) * kx));
      // -1 marks a destination column to skip. Two source columns stretched over four sample at
      // 0.25, 0.75, 1.25 and 1.75, giving 0, 0, 1, 1.
      columns[static_cast<std::size_t>(x - bx0)] = sx < s.left || sx >= s.right ? -1 : sx;
    }
    const bool plain = !src.rgba && !src.keyed && !(flags & kBltOpacity);
    std::uint16_t* base = dst.GetBuffer();
    for (int y = by0; y < by1; ++y) {
      const double uy = (cy + (y + 0.5 - cy) - d.top) * ky + s.top;
      const int sy0 = static_cast<int>(std::floor(uy));
      if (sy0 < s.top || sy0 >= s.bottom) continue;
      const int sy = mirror ? s.top + s.bottom - 1 - sy0 : sy0;
      // Already moved on by bx0, so row[i] pairs with columns[i]; in the turned loop the row is
      // indexed by x itself.
      std::uint16_t* row = base + std::ptrdiff_t(y) * dst.GetPitch() + bx0;
      if (plain) {
        const auto* in = static_cast<const std::uint16_t*>(src.pixels) + std::ptrdiff_t(sy) * src.pitch;
        for (std::size_t i = 0; i < columns.size(); ++i)
          if (columns[i] >= 0) row[i] = in[columns[i]];
        continue;
      }
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0) Put(row[i], columns[i], sy);
    }
    return kKitOk;
  }

  // Unscaled, unturned copy with the top-left at (x, y).
  int Fast(int x, int y, RectI s) {
    const RectI clip = dst.ClipRect();
    // 64-bit, so that x plus a width near the int limit cannot overflow. At x = -3, width 10 and
    // clip left 0, the run covers columns 0 to 6 and reading starts 3 pixels into the source.
    const std::int64_t l = std::max<std::int64_t>(x, clip.left), t = std::max<std::int64_t>(y, clip.top);
    const std::int64_t r = std::min<std::int64_t>(std::int64_t(x) + s.Width(), clip.right);
    const std::int64_t b = std::min<std::int64_t>(std::int64_t(y) + s.Height(), clip.bottom);
    if (l >= r || t >= b) return kKitOk;
    const bool plain = !src.rgba && !src.keyed && !(flags & kBltOpacity);
    const std::int64_t run = r - l;
    // The clip lies within the surface, so a run as long as the destination pitch must begin at
    // column 0. That is why l is absent from the address of the block copy.
    if (plain && run == dst.GetPitch() && run == src.pitch && s.left + (l - x) == 0) {
      // Whole rows on both sides: one copy of the block.
      const auto* in = static_cast<const std::uint16_t*>(src.pixels) + std::ptrdiff_t(s.top + (t - y)) * src.pitch;
      std::memmove(dst.GetBuffer() + std::ptrdiff_t(t) * run, in, std::size_t(run) * std::size_t(b - t) * 2);
      return kKitOk;
    }
    for (std::int64_t dy = t; dy < b; ++dy) {
      std::uint16_t* row = dst.GetBuffer() + std::ptrdiff_t(dy) * dst.GetPitch();
      const int sy = s.top + static_cast<int>(dy - y), sx0 = s.left + static_cast<int>(l - x);
      if (plain) {
        const auto* in = static_cast<const std::uint16_t*>(src.pixels) + std::ptrdiff_t(sy) * src.pitch + sx0;
        // memmove, because a surface may be copied onto itself and the two runs within a row may
        // overlap.
        std::memmove(row + l, in, std::size_t(r - l) * 2);
        continue;
      }
      for (std::int64_t dx = l; dx < r; ++dx) Put(row[dx], sx0 + static_cast<int>(dx - l), sy);
    }
    return kKitOk;
  }
};

// With null pixels the surface allocates its own memory and ignores pitch. Otherwise it borrows
// the caller's buffer, which must stay alive while the surface uses it and have a pitch, in
// pixels, of at least the width.
int KitSurface::CreateSurface(int width, int height, std::uint16_t* pixels, int pitch) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || (pixels != nullptr && pitch < width))
    return kKitInvalidParams;
  try {
    // Own pixels start at 0. When a buffer is borrowed, the swap with an empty vector gives up the
    // old memory, which clear() would keep as capacity.
    if (pixels == nullptr) own_.assign(std::size_t(width) * height, 0);
    else std::vector<std::uint16_t>().swap(own_);
  } catch (const std::bad_alloc&) {
    return kKitOutOfMemory;
  }
  // Replaced only after the allocation has succeeded, so the out-of-memory return leaves the
  // description alone.
  desc_ = KitSurfaceDesc();
  desc_.width = width;
  desc_.height = height;
  desc_.planes = 1;
  desc_.pitch = pixels == nullptr ? width : pitch;
  // Two bytes per pixel over the full pitch: 640 x 480 with pitch 640 is 614400.
  desc_.byteSize = std::int64_t(desc_.pitch) * height * 2;
  desc_.one = 1;
  desc_.pixels = pixels == nullptr ? own_.data() : pixels;
  // A clipper does not carry over to the new surface; SetClipper has to follow CreateSurface.
  has_clip_ = false;
  return kKitOk;
}

// Frees the surface's own memory only; a borrowed buffer remains the caller's to free.
void KitSurface::ReleaseSurface() {
  std::vector<std::uint16_t>().swap(own_);
  desc_ = KitSurfaceDesc();
  has_clip_ = false;
}

// The key is held in the surface's pixel format, so colours that reduce to the same 16-bit value
// share one key.
std::uint16_t KitSurface::KeyValue(TColorIG key) { return Rgb565(key); }

// Copies the rectangle, so the caller's need not persist, and null removes the clipper. It may
// reach past the surface, because ClipRect cuts it down on use.
int KitSurface::SetClipper(const RectI* rect) {
  has_clip_ = rect != nullptr;
  if (rect) clip_ = *rect;
  return kKitOk;
}

// Run and Fast rely on this staying within the surface, as they do no other bounds check before
// writing. A clipper that misses the surface yields a default RectI and not the whole area.
RectI KitSurface::ClipRect() const {
  RectI whole(0, 0, GetWidth(), GetHeight()), out;
  if (!has_clip_) return whole;
  if (!RectI::Intersect(whole, clip_, out) || out.right < out.left || out.bottom < out.top) return RectI();
  return out;
}

namespace {

// The key value belongs to the source surface, but it takes effect only when the caller passes
// kBltKeySrc.
BlitSource SourceOf(const KitSurface& s, unsigned flags) {
  return {s.GetBuffer(), s.GetPitch(), s.GetWidth(), s.GetHeight(), false, (flags & kBltKeySrc) != 0,
          s.GetColorKey()};
}

BlitSource SourceOf(const KitRGBASurface& s) {
  return {s.GetBuffer(), s.GetPitch(), s.GetWidth(), s.GetHeight(), true, false, 0};
}

// The rectangles of a blit; false when they are unusable.
bool Placement(const KitSurface& dst, const BlitSource& src, const RectI* d, const RectI* s, unsigned flags,
               const KitBltFx& fx, RectI& dr, RectI& sr) {
  sr = s ? *s : RectI(0, 0, src.width, src.height);
  // Zoom takes the whole source and overrides both rectangles passed in. The picture is centred on
  // the given centre, or else on the middle of the destination.
  if (flags & kBltZoom) {
    sr = RectI(0, 0, src.width, src.height);
    // Zoom is a percentage: a source 100 wide at 150 becomes 150, and on a destination 640 wide it
    // spans 245 to 395.
    const int w = static_cast<int>(std::int64_t(src.width) * fx.zoom / 100);
    const int h = static_cast<int>(std::int64_t(src.height) * fx.zoom / 100);
    const int cx = (flags & kBltRotationCentre) ? fx.centreX : dst.GetWidth() / 2;
    const int cy = (flags & kBltRotationCentre) ? fx.centreY : dst.GetHeight() / 2;
    // Keeps edges far off the surface within the int range of RectI.
    auto limit = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); };
    const std::int64_t left = std::int64_t(cx) - w / 2, top = std::int64_t(cy) - h / 2;
    dr = RectI(limit(left), limit(top), limit(left + w), limit(top + h));
  } else {
    dr = d ? *d : RectI(0, 0, dst.GetWidth(), dst.GetHeight());
  }
  // The destination rectangle only has to be non-empty. It may lie partly or wholly off the
  // surface, since the blitter clips it.
  return src.pixels && dst.GetBuffer() && ValidSourceRect(sr, src.width, src.height) && dr.right > dr.left &&
         dr.bottom > dr.top;
}

}  // namespace

int KitSurface::Blt(const RectI* dst, const KitSurface& src, const RectI* srcRect, unsigned flags,
                    const KitBltFx* fx) {
  KitBlitter blitter{*this, SourceOf(src, flags), flags, fx ? *fx : KitBltFx()};
  RectI d, s;
  if (!Placement(*this, blitter.src, dst, srcRect, flags, blitter.fx, d, s)) return kKitInvalidParams;
  // Equal sizes without turn or mirror allow the direct copy. A rotate flag with angle 0 still
  // goes to Run, which then takes its unturned path.
  const bool plain = !(flags & (kBltRotate | kBltMirrorUpDown)) && std::int64_t(d.right) - d.left == s.Width() &&
                     std::int64_t(d.bottom) - d.top == s.Height();
  return plain ? blitter.Fast(d.left, d.top, s) : blitter.Run(d, s);
}

int KitSurface::BltFast(int x, int y, const KitSurface& src, const RectI* srcRect, unsigned flags) {
  // Flags other than the source key are dropped, so opacity, zoom and rotation have no effect
  // here.
  KitBlitter blitter{*this, SourceOf(src, flags), flags & kBltKeySrc, KitBltFx()};
  const RectI s = srcRect ? *srcRect : RectI(0, 0, src.GetWidth(), src.GetHeight());
  if (!src.GetBuffer() || !GetBuffer() || !ValidSourceRect(s, src.GetWidth(), src.GetHeight())) return kKitInvalidParams;
  return blitter.Fast(x, y, s);
}

int KitSurface::AlphaBlt(const RectI* dst, const KitRGBASurface& src, const RectI* srcRect, unsigned flags,
                         const KitBltFx* fx) {
  // The key flag is cleared, and even a blit at equal size goes through Run.
  KitBlitter blitter{*this, SourceOf(src), flags & ~kBltKeySrc, fx ? *fx : KitBltFx()};
  RectI d, s;
  if (!Placement(*this, blitter.src, dst, srcRect, flags, blitter.fx, d, s)) return kKitInvalidParams;
  return blitter.Run(d, s);
}

int KitSurface::AlphaBltFast(int x, int y, const KitRGBASurface& src, const RectI* srcRect, unsigned flags) {
  // Only the opacity flag is kept, and the opacity is then the default one of KitBltFx. Pixel
  // alpha applies either way.
  KitBlitter blitter{*this, SourceOf(src), flags & kBltOpacity, KitBltFx()};
  const RectI s = srcRect ? *srcRect : RectI(0, 0, src.GetWidth(), src.GetHeight());
  if (!src.GetBuffer() || !GetBuffer() || !ValidSourceRect(s, src.GetWidth(), src.GetHeight())) return kKitInvalidParams;
  return blitter.Fast(x, y, s);
}

// Accepts orientation 1 alone and stores nothing.
int KitDisplay::SetDisplayMode(int orientation) { return orientation == 1 ? kKitOk : kKitInvalidParams; }

int KitDisplay::OpenOffscreenDisplay(int width, int height, std::uint16_t* pixels, int pitch) {
  // The old surface goes first, so a failed open leaves the display closed and does not bring back
  // the previous one.
  CloseDisplay();
  // Ownership is as in CreateSurface: given pixels are borrowed, and null makes the back surface
  // allocate its own.
  const int result = back_.CreateSurface(width, height, pixels, pitch);
  open_ = result == kKitOk;
  return result;
}

void KitDisplay::CloseDisplay() {
  back_.ReleaseSurface();
  open_ = false;
}
