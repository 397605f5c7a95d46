// TDibIG::StretchFrom and TDibIG::RotateFrom: the scaled copy every raster tile
// is built with, and the turned copy of the rotatable symbols.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "graphics/dib.h"
#include "graphics/kit_surfaces.h"
#include "graphics/rgb565.h"
#include "graphics/read_progress.h"

namespace {

bool Inside(const RectI& s, const TDibIG& bitmap) {
  return s.left >= 0 && s.top >= 0 && s.right <= bitmap.GetWidth() && s.bottom <= std::abs(bitmap.GetHeight());
}

}  // namespace

int TDibIG::StretchFrom(const RectI& d, const RectI& s, const TDibIG& bitmap) {
  if (IsEmpty() || bitmap.IsEmpty() || s.right - s.left < 1 || std::abs(s.bottom - s.top) < 1 || !Inside(s, bitmap) ||
      d.right - d.left < 1 || std::abs(d.bottom - d.top) < 1 || d.left < 0 || d.top < 0)
    return 0;
  const double hscale = double(s.right - s.left) / (d.right - d.left);
  const double vscale = double(std::abs(s.bottom - s.top)) / std::abs(d.bottom - d.top);
  for (int i = 0; i < std::min(GetColourCount(), bitmap.GetColourCount()); ++i)
    SetColourEntry(i, *bitmap.GetColourEntry(i));
  const int right = std::min(d.right, GetWidth()), bottom = std::min(d.bottom, std::abs(GetHeight()));
  if (d.top >= bottom || d.left >= right) return 1;
  const int bits = GetBitsPerPixel(), source_bits = bitmap.GetBitsPerPixel();
  const int bytes = bits / 8, last_column = s.right - 1, count = right - d.left;
  // The source column of every destination column, worked out once for all
  // rows (the same stepping as one row would take), and the runs of
  // consecutive source columns in it: a copy at nearly the source's scale is
  // a few long runs, copied or converted as blocks.
  std::vector<int> columns(static_cast<std::size_t>(count));
  double sx = s.left;
  for (int& c : columns) {
    c = std::min(static_cast<int>(sx), last_column);
    sx += hscale;
  }
  struct Run {
    int x, length;
  };
  constexpr int kLongRun = 8;
  std::vector<Run> runs;
  for (int x = 0; x < count;) {
    int end = x + 1;
    while (end < count && columns[end] == columns[end - 1] + 1) ++end;
    runs.push_back({x, end - x});
    x = end;
  }
  for (int y = d.top; y < bottom; ++y) {
    const int sy = std::min(static_cast<int>((y - d.top) * vscale + s.top), s.bottom - 1);
    if (bits == source_bits && bits >= 8) {
      // Whole pixels as bytes: the inner loop of tile building.
      const std::uint8_t* in = bitmap.RowAddress(sy);
      std::uint8_t* out = RowAddress(y) + std::ptrdiff_t(d.left) * bytes;
      for (const Run& r : runs)
        std::memcpy(out + std::ptrdiff_t(r.x) * bytes, in + std::ptrdiff_t(columns[r.x]) * bytes,
                    std::size_t(r.length) * bytes);
    } else if (bits == 16 && source_bits == 24) {
      // 24-bit tiles into a 16-bit picture (the usual map read), converted inline.
      const std::uint8_t* in = bitmap.RowAddress(sy);
      std::uint8_t* out = RowAddress(y) + std::ptrdiff_t(d.left) * 2;
      for (const Run& r : runs) {
        if (r.length >= kLongRun) {
          Bgr24To565(in + std::ptrdiff_t(columns[r.x]) * 3, out + std::ptrdiff_t(r.x) * 2, r.length);
          continue;
        }
        for (int x = r.x; x < r.x + r.length; ++x) {
          const std::uint8_t* p = in + std::ptrdiff_t(columns[x]) * 3;
          const std::uint16_t v = Rgb565(p[2], p[1], p[0]);
          std::memcpy(out + std::ptrdiff_t(x) * 2, &v, 2);
        }
      }
    } else if (bits == source_bits) {
      for (int x = 0; x < count; ++x) SetPixelValue(d.left + x, y, bitmap.GetPixelValue(columns[x], sy));
    } else {
      for (int x = 0; x < count; ++x) SetPixel(d.left + x, y, bitmap.GetPixel(columns[x], sy));
    }
  }
  return 1;
}

int TDibIG::RotateFrom(TDibIG& source, double angle, TColorIG background, bool, TColorIG, ReadProgress* progress) {
  Free();
  const BitmapInfoHeader* h = source.GetHeader();
  if (!h || (h->compression != kBiRgb && h->compression != kBiBitfields) || !std::isfinite(angle)) return 0;
  if (source.IsTopDown()) angle = -angle;
  const double w = source.GetWidth(), rows = std::abs(source.GetHeight());
  const double c = std::cos(angle), sn = std::sin(angle);
  const double xs[] = {0, w * c, -rows * sn, w * c - rows * sn}, ys[] = {0, w * sn, rows * c, w * sn + rows * c};
  const int width = static_cast<int>(std::ceil(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4)));
  const int height = static_cast<int>(std::ceil(*std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4)));
  if (progress) progress->total = height;
  // The kit writes 16-bit surfaces only: a 32-bit source is blended into a
  // 16-bit copy.
  const int bits = source.GetBitsPerPixel() == 32 ? 16 : source.GetBitsPerPixel();
  int count = 0;
  const std::vector<RGBQuadIG> table = bits <= 8 ? source.GetPalette(count) : std::vector<RGBQuadIG>();
  if (!Create(width, source.IsTopDown() ? -height : height, bits, count, table.data()) ||
      !GetGapiSurface(&background) || !source.GetGapiSurface()) {
    Free();
    return 0;
  }
  Fill(background);
  KitBltFx fx;
  fx.rotation = static_cast<int>(angle * 180.0 / std::numbers::pi * 100.0);
  // The source keeps its size, centred in the box; the kit turns it about the
  // centre of that rectangle.
  const int sw = source.GetWidth(), sh = static_cast<int>(rows);
  const int left = (width - sw) / 2, top = (height - sh) / 2;
  const RectI place(left, top, left + sw, top + sh);
  const int result = source.GetSurface32()
                         ? surface16_->AlphaBlt(&place, *source.GetSurface32(), nullptr, kBltRotate, &fx)
                         : surface16_->Blt(&place, *source.GetSurface16(), nullptr, kBltRotate, &fx);
  if (result != kKitOk) {
    Free();
    return 0;
  }
  if (progress) progress->done = height;
  return 1;
}
