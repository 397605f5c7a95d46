/*
 * Turns lines, polygons, rectangles and single pixels into horizontal runs of RGB565 values and
 * writes them to the bound memory. Binding fixes the start of screen row 0, the signed step
 * between rows and the surface size, then rebuilds the list of writable rectangles, so it has to
 * come before drawing; without it the shape methods return early. Pen, brush, raster operation and
 * selected clip are kept from one binding to the next. Runs normally pass through Span, which
 * applies clip and raster operation; for a plain copy with one clip rectangle, wide lines and
 * polygon fills cut the run themselves and call Fill16 directly.
 */
#include "graphics/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/dib.h"
#include "graphics/fill16.h"
#include "graphics/rgb565.h"
#include "graphics/scan_fill.h"

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

// The size is taken for a bitmap of any depth, while base_ is set only for 16 bits. A null base_
// therefore stops drawing, yet GetPixel can still read the bitmap through SourcePixel.
void Canvas::Bind(TDibIG* bitmap) {
  bitmap_ = bitmap;
  base_ = nullptr;
  pitch_ = 0;
  width_ = bitmap && !bitmap->IsEmpty() ? bitmap->GetWidth() : 0;
  height_ = bitmap && !bitmap->IsEmpty() ? std::abs(bitmap->GetHeight()) : 0;
  if (bitmap && bitmap->GetBitsPerPixel() == 16 && bitmap->RowsFit()) {
    const std::ptrdiff_t stride = bitmap->GetRowBytes() / 2;
    auto* pixels = reinterpret_cast<std::uint16_t*>(bitmap->GetBits());
    if (bitmap->IsTopDown()) {
      base_ = pixels;
      pitch_ = stride;
    } else {
      // Bottom-up memory holds the lowest screen row first, so row 0 is the last one stored and
      // the step is negative. With height 3 and a stride of 4 pixels, base_ is at pixel 8 and
      // Row(2) is 8 - 2 * 4 = 0.
      base_ = pixels + stride * (height_ - 1);
      pitch_ = -stride;
    }
  }
  // The limit described the old surface and goes before the clip is rebuilt. The selected clip
  // stays and is cut to the new size.
  limited_ = false;
  ResetClipToSurface();
}

void Canvas::BindPixels(std::uint16_t* pixels, int width, int height, int strideBytes) {
  bitmap_ = nullptr;
  // Arguments that fail this test leave an unbound canvas of size 0 by 0, which is also how Unbind
  // works.
  const bool ok = pixels && width > 0 && height > 0 && strideBytes >= 2 * width;
  base_ = ok ? pixels : nullptr;
  pitch_ = ok ? strideBytes / 2 : 0;
  width_ = ok ? width : 0;
  height_ = ok ? height : 0;
  limited_ = false;
  ResetClipToSurface();
}

void Canvas::Unbind() { BindPixels(nullptr, 0, 0, 0); }

// Rebuilds clip_ from the surface, limit_ and clip_source_, and must run after a change to any of
// them. The flags are separate from the lists because an empty list with its flag set means that
// nothing may be written, while a cleared flag means no restriction. The rectangles within each
// list must not overlap: Span visits every entry of clip_, and an XOR done twice on a pixel undoes
// itself.
void Canvas::ResetClipToSurface() {
  clip_.clear();
  const RectI surface(0, 0, width_, height_);
  const auto add = [this](const RectI& a, const RectI& b) {
    RectI out;
    if (RectI::Intersect(a, b, out) && out.right > out.left && out.bottom > out.top) clip_.push_back(out);
  };
  if (!limited_) {
    if (!clipped_) {
      if (width_ > 0 && height_ > 0) clip_.push_back(surface);
      return;
    }
    for (const RectI& r : clip_source_) add(r, surface);
    return;
  }
  for (const RectI& l : limit_) {
    RectI w;
    if (!RectI::Intersect(l, surface, w) || w.right <= w.left || w.bottom <= w.top) continue;
    if (!clipped_) clip_.push_back(w);
    else
      for (const RectI& r : clip_source_) add(r, w);
  }
}

// The list is copied, so the caller may change its own afterwards. A pointer to an empty list
// blocks all writing, unlike null.
void Canvas::LimitTo(const std::vector<RectI>* rects) {
  limited_ = rects != nullptr;
  limit_ = rects ? *rects : std::vector<RectI>();
  ResetClipToSurface();
}

CanvasPen Canvas::SelectPen(const CanvasPen& pen) {
  CanvasPen previous = pen_;
  pen_ = pen;
  return previous;
}

CanvasBrush Canvas::SelectBrush(const CanvasBrush& brush) {
  CanvasBrush previous = brush_;
  brush_ = brush;
  return previous;
}

std::shared_ptr<const TFont> Canvas::SelectFont(std::shared_ptr<const TFont> font) {
  std::swap(font, font_);
  return font;
}

// The default font is made at the first call that needs it and shared by every canvas. The pointer
// answered for a selected font is good only while something still holds that font.
const TFont* Canvas::Font() const {
  if (font_) return font_.get();
  static const std::shared_ptr<const TFont> system_font = TFont::Create(FontRequest{"Arial", 13, 400});
  return system_font.get();
}

TColorIG Canvas::SetTextColor(TColorIG colour) { return std::exchange(text_colour_, colour); }
TColorIG Canvas::SetBkColor(TColorIG colour) { return std::exchange(bk_colour_, colour); }
int Canvas::SetBkMode(int mode) { return std::exchange(bk_mode_, mode); }
int Canvas::SetROP2(int rop) { return std::exchange(rop_, rop); }

// The region's rectangles are stored uncut, so that binding a larger surface or lifting the limit
// brings back the parts that were cut off.
void Canvas::SelectClipRgn(const GdiRegion* region) {
  clipped_ = region != nullptr;
  clip_source_ = region ? region->Rects() : std::vector<RectI>();
  ResetClipToSurface();
}

void Canvas::SelectClipRect(const RectI* rect) {
  if (!rect) return SelectClipRgn(nullptr);
  GdiRegion region(*rect);
  SelectClipRgn(&region);
}

// Both ends belong to the run, whereas a clip rectangle leaves out its right edge, hence the - 1:
// a run from -1 to 10 in a clip from 0 to 8 writes pixels 0 to 7. Reversed ends are swapped. An
// operation not listed in the switch acts as a plain copy.
void Canvas::Span(int y, int x0, int x1, std::uint16_t value) {
  if (!base_ || y < 0 || y >= height_) return;
  if (x0 > x1) std::swap(x0, x1);
  std::uint16_t* row = Row(y);
  for (const RectI& c : clip_) {
    if (y < c.top || y >= c.bottom) continue;
    const int a = std::max(x0, c.left), b = std::min(x1, c.right - 1);
    switch (rop_) {
      case kRopXorPen:
        for (int x = a; x <= b; ++x) row[x] ^= value;
        break;
      case kRopNotXorPen:
        for (int x = a; x <= b; ++x) row[x] = static_cast<std::uint16_t>(~(row[x] ^ value));
        break;
      case kRopNot:
        for (int x = a; x <= b; ++x) row[x] = static_cast<std::uint16_t>(~row[x]);
        break;
      default:
        if (a <= b) Fill16(row + a, b - a + 1, value);
    }
  }
}

// The pixel is written as a copy whatever operation is selected, and that operation is then
// restored. The answer is read back, so it is the colour as RGB565 keeps it, or the old colour
// where the clip prevented the write.
TColorIG Canvas::SetPixel(int x, int y, TColorIG colour) {
  const int rop = std::exchange(rop_, kRopCopyPen);
  Span(y, x, x, Rgb565(colour));
  rop_ = rop;
  return GetPixel(x, y);
}

TColorIG Canvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return TColorIG(0xFFFFFFFFu);
  return ColourFrom565(SourcePixel(x, y));
}

// The caller checks the range. Without drawable memory the colour comes from the bitmap, whose
// rows are counted in stored order and so are flipped when it is bottom-up.
std::uint16_t Canvas::SourcePixel(int x, int y) const {
  if (base_) return Row(y)[x];
  if (!bitmap_) return 0;
  const int row = bitmap_->IsTopDown() ? y : height_ - 1 - y;
  return Rgb565(bitmap_->GetPixel(x, row));
}

namespace {

// Dash patterns of the thin pen styles, alternating on and off runs in pixels.
const std::vector<int>& DashPattern(int style) {
  static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dash_dot{9, 6, 3, 6}, dash_dot_dot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case kPenDash: return dash;
    case kPenDot: return dot;
    case kPenDashDot: return dash_dot;
    case kPenDashDotDot: return dash_dot_dot;
    default: return none;
  }
}

bool PatternOn(const std::vector<int>& pattern, int position) {
  // An empty pattern means a solid line, and leaving here also avoids a remainder by a period of
  // 0.
  if (pattern.empty()) return true;
  int period = 0;
  for (int v : pattern) period += v;
  // For 9, 6, 3, 6 the period is 24: position 40 becomes 16, loses 9 and then 6, and the 1 left
  // falls in the third run, which is on.
  position %= period;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (position < pattern[i]) return i % 2 == 0;
    position -= pattern[i];
  }
  return true;
}

// Cuts the segment to the box (Liang-Barsky); false when nothing is left.
bool ClipToBox(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
               double bottom) {
  // t0 and t1 are the fractions of the segment where the kept part starts and ends. A negative p
  // enters through that side and can raise t0; a positive one leaves and can lower t1. From x =
  // -10 to 10 with left = -2, t is -8 / -20 = 0.4, which puts the new start at -2.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so it is either wholly outside or not cut by it;
    // dividing would be by 0.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Both new ends are worked out from the old start, so x0 and y0 are overwritten last.
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

}  // namespace

// With `last` false the end pixel is left to the next segment, so a joint is painted once and XOR
// does not cancel it. `pattern_pos` carries the dash on from one segment to the next.
void Canvas::ThinLine(PointI a, PointI b, std::uint16_t value, int& pattern_pos, bool last) {
  const std::vector<int>& pattern = DashPattern(pen_.style);
  // Far ends are brought near the surface first; the pattern then restarts there.
  double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  // The box reaches 2 pixels past the surface, so an end made by the cut is never visible itself.
  const double margin = 2;
  if (!ClipToBox(x0, y0, x1, y1, -margin, -margin, width_ + margin, height_ + margin)) return;
  int ax = static_cast<int>(std::lround(x0)), ay = static_cast<int>(std::lround(y0));
  const int bx = static_cast<int>(std::lround(x1)), by = static_cast<int>(std::lround(y1));
  const bool end_moved = bx != b.x || by != b.y;
  const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
  const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  // dy is kept negative, so err holds the balance between the two directions. From (0, 0) to (3,
  // 1) it starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1), with (3, 1) left out.
  int err = dx + dy;
  for (;;) {
    const bool at_end = ax == bx && ay == by;
    if (at_end && !last && !end_moved) break;
    if (PatternOn(pattern, pattern_pos)) Span(ay, ax, ax, value);
    ++pattern_pos;
    if (at_end) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
}

namespace {

// Ceiling and floor of values well inside the int range, without a call.
int CeilInt(double v) {
  // The cast drops the fraction towards zero, so only positive fractions need the step up: 2.3
  // gives 3 and -2.3 gives -2.
  const int i = static_cast<int>(v);
  return i + (i < v);
}
int FloorInt(double v) {
  const int i = static_cast<int>(v);
  return i - (i > v);
}

}  // namespace

// The centre lies within a few radii of the surface (the wide line's cut box).
template <class SpanFn>
void Canvas::Disc(double cx, double cy, double radius, SpanFn& span) {
  // A row belongs to the disc when its centre, y + 0.5, lies within the radius: cy = 5.5 and
  // radius 1.5 give rows 4 to 6. Only rows are clipped here; columns are left to span.
  const int top = CeilInt(cy - radius - 0.5), bottom = FloorInt(cy + radius - 0.5);
  for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y) {
    const double dy = y + 0.5 - cy, half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
    const int x0 = CeilInt(cx - half - 0.5), x1 = FloorInt(cx + half - 0.5);
    if (x0 <= x1) span(y, x0, x1);
  }
}

// The disc of a pen about the centre of pixel (0, 0): its rows and their
// first and last pixels. A disc about the centre of pixel (X, Y) is the same
// moved by (X, Y): with half-pixel centres and a radius of whole or half
// pixels the row limits differ from whole numbers either by nothing or by far
// more than the rounding of coordinates below 2^22.
struct Canvas::DiscRows {
  // A pen 64 wide has radius 32 and covers rows -32 to 32, which is 65 entries and fits the arrays
  // of 66.
  static constexpr int kMaxWidth = 64;
  int top = 0, count = 0;
  int x0[kMaxWidth + 2], x1[kMaxWidth + 2];

  explicit DiscRows(double radius) {
    top = CeilInt(0.5 - radius - 0.5);
    const int bottom = FloorInt(0.5 + radius - 0.5);
    for (int y = top; y <= bottom; ++y, ++count) {
      const double dy = y + 0.5 - 0.5, half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
      x0[count] = CeilInt(0.5 - half - 0.5);
      x1[count] = FloorInt(0.5 + half - 0.5);
    }
  }
  template <class SpanFn>
  void Paint(PointI centre, int height, SpanFn& span) const {
    for (int k = 0; k < count; ++k) {
      const int y = centre.y + top + k;
      if (y >= 0 && y < height && x0[k] <= x1[k]) span(y, centre.x + x0[k], centre.x + x1[k]);
    }
  }
};

template <class SpanFn>
void Canvas::WideLine(PointI a, PointI b, SpanFn& span, PointD& joint, const DiscRows* disc) {
  // Ends are moved to pixel centres, and the cut box is the pen's radius plus 2 larger than the
  // surface, so the disc at a cut end stays out of sight.
  const double w = pen_.width / 2.0;
  double x0 = a.x + 0.5, y0 = a.y + 0.5, x1 = b.x + 0.5, y1 = b.y + 0.5;
  // Ends within the box are left as they are, which is what the cut gives them.
  const double left = -w - 2, top = -w - 2, right = width_ + w + 2, bottom = height_ + w + 2;
  const bool inside = x0 >= left && x0 <= right && x1 >= left && x1 <= right && y0 >= top && y0 <= bottom &&
                      y1 >= top && y1 <= bottom;
  if (!inside && !ClipToBox(x0, y0, x1, y1, left, top, right, bottom)) {
    // NaN equals nothing, so the next segment paints its starting disc.
    joint = {NAN, NAN};
    return;
  }
  const double len = std::hypot(x1 - x0, y1 - y0);
  if (len > 0) {
    // (nx, ny) is at right angles to the line and half the pen's width long. A horizontal line at
    // y = 0.5 with width 4 gets ny = 2 and a quad from -1.5 to 2.5. A segment of length 0 skips
    // this and is just a disc.
    const double nx = -(y1 - y0) / len * w, ny = (x1 - x0) / len * w;
    const PointD quad[4] = {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
    ScanFill(quad, 4, 0, height_, span);
  }
  // The disc the previous segment ended with is not painted again.
  const bool first = !(joint.x == x0 && joint.y == y0);
  // The prepared rows suit only centres of whole pixels, which a cut end need not be.
  if (inside && disc != nullptr) {
    if (first) disc->Paint(a, height_, span);
    disc->Paint(b, height_, span);
  } else {
    if (first) Disc(x0, y0, w, span);
    Disc(x1, y1, w, span);
  }
  joint = {x1, y1};
}

void Canvas::Polyline(const PointI* points, int n) {
  if (!base_ || !points || n < 2 || pen_.style == kPenNull) return;
  const std::uint16_t value = Rgb565(pen_.colour);
  if (pen_.width > 1) {
    const bool copy = rop_ == kRopCopyPen;
    PointD joint{NAN, NAN};
    std::optional<DiscRows> rows;
    if (pen_.width <= DiscRows::kMaxWidth && width_ < (1 << 22) && height_ < (1 << 22)) rows.emplace(pen_.width / 2.0);
    const DiscRows* disc = rows ? &*rows : nullptr;
    // Limiting the ends to one pixel outside the surface keeps an outside run outside. On a width
    // of 800, 900 to 950 becomes 900 to 800; Span swaps the ends and finds nothing within the
    // clip.
    auto span = [&](int y, int xa, int xb) { Span(y, std::max(xa, -1), std::min(xb, width_), value); };
    if (copy && clip_.size() == 1) {
      // The common case: one clip rectangle.
      const RectI c = clip_[0];
      auto plain = [&](int y, int xa, int xb) {
        xa = std::max(xa, c.left), xb = std::min(xb, c.right - 1);
        if (y >= c.top && y < c.bottom && xa <= xb) Fill16(Row(y) + xa, xb - xa + 1, value);
      };
      for (int i = 1; i < n; ++i) WideLine(points[i - 1], points[i], plain, joint, disc);
    } else if (copy) {
      for (int i = 1; i < n; ++i) WideLine(points[i - 1], points[i], span, joint, disc);
    } else {
      // Another operation must touch each pixel of the line once, as a line drawn
      // in XOR is taken away by drawing it again: the pieces (quads and discs,
      // which overlap) are gathered and each row's union is painted.
      std::vector<std::array<int, 3>> pieces;
      auto gather = [&](int y, int xa, int xb) { pieces.push_back({y, std::max(xa, -1), std::min(xb, width_)}); };
      for (int i = 1; i < n; ++i) WideLine(points[i - 1], points[i], gather, joint, disc);
      // Sorting by row and then by left end lets one pass join runs that overlap or touch: 2 to 5,
      // 4 to 9 and 10 to 12 are painted as 2 to 12.
      std::sort(pieces.begin(), pieces.end());
      for (size_t i = 0; i < pieces.size();) {
        const int y = pieces[i][0], xa = pieces[i][1];
        int xb = pieces[i][2];
        for (++i; i < pieces.size() && pieces[i][0] == y && pieces[i][1] <= xb + 1; ++i) xb = std::max(xb, pieces[i][2]);
        Span(y, xa, xb, value);
      }
    }
    return;
  }
  int pattern_pos = 0;
  for (int i = 1; i < n; ++i) ThinLine(points[i - 1], points[i], value, pattern_pos, false);
}

// The brush goes first so that the outline lies on top. The first point is added again at the end
// because Polyline does not close the shape. Two points have no inside and get only the outline.
void Canvas::Polygon(const PointI* points, int n) {
  if (!base_ || !points || n < 2) return;
  try {
    FillPolygon(points, n);
    if (pen_.style == kPenNull) return;
    std::vector<PointI> ring(points, points + n);
    ring.push_back(points[0]);
    Polyline(ring.data(), n + 1);
  } catch (const std::bad_alloc&) {
    // No memory for the edges: this polygon is left out, nothing else is touched.
  }
}

void Canvas::FillPolygon(const PointI* points, int n) {
  if (!brush_.hollow && n >= 3) {
    // The buffer keeps its memory between calls on the same thread, so span code run from ScanFill
    // must not call back into this method.
    thread_local std::vector<PointD> pts;
    pts.resize(n);
    for (int i = 0; i < n; ++i) pts[i] = {double(points[i].x), double(points[i].y)};
    const std::uint16_t value = Rgb565(brush_.colour);
    if (rop_ == kRopCopyPen && clip_.size() == 1) {
      // The common case: one clip rectangle, plain copy.
      const RectI c = clip_[0];
      // The clip's top and bottom go to ScanFill as the row range, which is why the span code
      // checks columns only.
      ScanFill(pts.data(), n, c.top, c.bottom, [&](int y, int xa, int xb) {
        xa = std::max(xa, c.left), xb = std::min(xb, c.right - 1);
        if (xa <= xb) Fill16(Row(y) + xa, xb - xa + 1, value);
      });
    } else {
      ScanFill(pts.data(), n, 0, height_,
               [&](int y, int xa, int xb) { Span(y, std::max(xa, -1), std::min(xb, width_), value); });
    }
  }
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
  if (!base_) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Edges far outside act like edges just outside; this keeps the arithmetic in range.
  const int far = 1 << 20;
  left = std::clamp(left, -far, far), right = std::clamp(right, -far, far);
  top = std::clamp(top, -far, far), bottom = std::clamp(bottom, -far, far);
  const bool outline = pen_.style != kPenNull;
  if (!brush_.hollow) {
    // For edges 10 and 20 with a pen, the brush covers 11 to 19 and the pen then passes over 10
    // and 19. With the null pen the brush covers 10 to 18.
    const int inset = outline ? 1 : 0, shrink = outline ? 1 : 2;
    const std::uint16_t value = Rgb565(brush_.colour);
    const int y0 = std::max(top + inset, 0), y1 = std::min(bottom - shrink, height_ - 1);
    for (int y = y0; y <= y1; ++y)
      if (left + inset <= right - shrink) Span(y, std::max(left + inset, -1), std::min(right - shrink, width_), value);
  }
  if (outline && right - left >= 1 && bottom - top >= 1) {
    // Polyline leaves out the last point of a thin line, so repeating the first corner closes the
    // ring without painting that corner twice.
    const PointI ring[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    Polyline(ring, 5);
  }
}

void Canvas::FillRect(const RectI& r, TColorIG colour) {
  const int rop = std::exchange(rop_, kRopCopyPen);
  const std::uint16_t value = Rgb565(colour);
  // The subtraction is done in 64 bits because a right edge at the lowest int would overflow. An
  // empty or reversed rectangle ends with x0 above x1 and paints nothing.
  const int x0 = std::max(r.left, -1), x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t(r.right) - 1, width_));
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, height_); ++y)
    if (x0 <= x1) Span(y, x0, x1, value);
  rop_ = rop;
}
