/*
 * Turns lines, discs, rectangles and warped images into clipped pixel runs in the 16-bit buffer
 * given to Attach. Thick lines, tapered lines and discs are cut into spans that end in HLine or
 * VLine; those two clip to the surface, so the geometry above them may hand over coordinates
 * outside it. Line, BlendHLine, Fill and DrawWarped write pixels themselves and bound their
 * coordinates first. The drawing calls share the pen state: SetPenWidth and then SetPenStyle
 * derive the half widths and the gap, in that order, before a segment or disc is drawn.
 */
#include "graphics/surface565.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/fill16.h"
#include "graphics/rgb565.h"

namespace {

// Rounded integer square root.
std::int64_t RoundSqrt(std::int64_t n) {
  // The floating-point root is only a first guess; the two loops correct it to the exact floor s.
  // The root is rounded up when n exceeds s * s + s, the integer form of (s + 1/2) squared: 6
  // gives 2, 7 gives 3.
  if (n <= 0) return 0;
  std::int64_t s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return n - s * s > s ? s + 1 : s;
}

// Brings a 64-bit coordinate into int range before the cast. The limit of 2^30 lets HLine and
// VLine do the real clipping afterwards.
int Clamp(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); }

}  // namespace

Surface565::Surface565() {
  for (int i = 0; i < 16; ++i) {
    // i * i + i is (i + 1/2) squared less a quarter, so the integer test matches a radius of i +
    // 1/2. For i = 3 it is 12, the half widths from the top row to the centre row are 1, 2, 3, 3,
    // and the stored increments are 1, 1, 1, 0.
    const int r2 = i * i + i;
    int previous = 0;
    for (int j = 0; j <= i; ++j) {
      const int f = i - j;
      const int h = static_cast<int>(std::floor(std::sqrt(static_cast<double>(r2 - f * f))));
      disc_[i][j] = static_cast<std::uint8_t>(h - previous);
      previous = h;
    }
  }
}

void Surface565::Attach(int width, int height, int format, std::uint16_t* pixels) {
  // Bad arguments leave a detached surface of size 0 with null pixels, which the drawing methods
  // test for. The caller keeps ownership of the memory, which must hold stride * height pixels: a
  // width of 5 has a stride of 6.
  const bool ok = pixels && width > 0 && height > 0;
  width_ = ok ? width : 0;
  height_ = ok ? height : 0;
  stride_ = width_ + (width_ & 1);
  format_ = format;
  pixels_ = ok ? pixels : nullptr;
  ResetClip();
}

void Surface565::ResetClip() {
  clip_left_ = clip_top_ = 0;
  clip_right_ = width_;
  clip_bottom_ = height_;
}

void Surface565::SetPenColor(TColorIG colour) {
  if (colour == pen_colour_) return;
  pen_colour_ = colour;
  pen_value_ = Rgb565(colour);
}

void Surface565::SetBrushColor(TColorIG colour) {
  if (colour == brush_colour_) return;
  brush_colour_ = colour;
  brush_value_ = Rgb565(colour);
}

void Surface565::SetPenWidth(int width) {
  // The centre row belongs to neither half, so upper + lower + 1 gives the width: 4 splits into 2
  // and 1, 5 into 2 and 2. The gap and the halves of the double styles are not worked out here, so
  // SetPenStyle has to follow a change of width.
  width = std::min(width, kMaxPenWidth);
  if (width == pen_width_) return;
  pen_width_ = width;
  upper_ = width / 2;
  lower_ = (width - 1) / 2;
  half_ = width / 2;
}

void Surface565::SetPenStyle(int style) {
  style_ = style;
  // The gap grows with the pen: 1 below 16 pixels, 2 for a width of 20. A negative style keeps the
  // halves as they were and changes only the style and the gap.
  gap_ = pen_width_ < 16 ? 1 : pen_width_ / 8;
  if (style < 0) return;
  if (style == kStyleHollowDouble) {
    // Equal halves make the span symmetric, so an even width draws one pixel wider: 4 covers 2 + 2
    // + 1 = 5.
    upper_ = lower_ = half_ = pen_width_ >> 1;
  } else if (style == kStyleInsetDouble) {
    // The inset is already taken off these halves, for the axis-parallel lines in Segment. half_
    // stays at the full value because ThickDiagonal subtracts the gap itself.
    upper_ = lower_ = pen_width_ / 2 - gap_;
    half_ = pen_width_ / 2;
  } else {
    upper_ = pen_width_ / 2;
    lower_ = (pen_width_ - 1) / 2;
    half_ = pen_width_ / 2;
    if (style == 0 || style == 1) gap_ = 0;
  }
}

void Surface565::Fill(TColorIG colour) {
  if (!pixels_) return;
  const std::uint16_t v = Rgb565(colour);
  const std::size_t n = std::size_t(stride_) * height_;
  // memset can only repeat one byte, so it serves just the values whose two bytes are equal, such
  // as 0xFFFF.
  if ((v & 0xFF) == (v >> 8)) std::memset(pixels_, v & 0xFF, n * 2);
  else std::fill(pixels_, pixels_ + n, v);
}

void Surface565::HLine(int x1, int x2, int y, std::uint16_t value) {
  if (!pixels_ || y < 0 || y >= height_) return;
  // Both ends are inclusive and may come in either order. The bounds here are those of the
  // surface, not of the clip rectangle, which FillRect applies before calling.
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, width_ - 1);
  if (x1 > x2) return;
  Fill16(pixels_ + std::ptrdiff_t(y) * stride_ + x1, x2 - x1 + 1, value);
}

void Surface565::VLine(int x, int y1, int y2, std::uint16_t value) {
  if (!pixels_ || x < 0 || x >= width_) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max(y1, 0);
  y2 = std::min(y2, height_ - 1);
  for (std::uint16_t* p = pixels_ + std::ptrdiff_t(y1) * stride_ + x; y1 <= y2; ++y1, p += stride_) *p = value;
}

void Surface565::BlendHLine(int x1, int x2, int y, std::uint16_t value, int alpha) {
  if (!pixels_ || y < 0 || y >= height_) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, width_ - 1);
  // Alpha runs to 256, not 255, so that the shift by 8 reproduces the source exactly at full
  // strength. The weights add up to 256, so no channel can spill into its neighbour. Each product
  // is truncated by itself: 31 over 31 at alpha 128 gives 15 + 15 = 30.
  alpha = std::clamp(alpha, 0, 256);
  const int r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31, inv = 256 - alpha;
  std::uint16_t* row = pixels_ + std::ptrdiff_t(y) * stride_;
  for (int x = x1; x <= x2; ++x) {
    const int d = row[x];
    const int nr = (alpha * r >> 8) + (inv * ((d >> 11) & 31) >> 8);
    const int ng = (alpha * g >> 8) + (inv * ((d >> 5) & 63) >> 8);
    const int nb = (alpha * b >> 8) + (inv * (d & 31) >> 8);
    row[x] = static_cast<std::uint16_t>(nr << 11 | ng << 5 | nb);
  }
}

void Surface565::FillRect(const RectI& r) {
  const int left = std::max(r.left, clip_left_), right = std::min(r.right, clip_right_);
  const int top = std::max(r.top, clip_top_), bottom = std::min(r.bottom, clip_bottom_);
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) HLine(left, right - 1, y, static_cast<std::uint16_t>(brush_value_));
}

int Surface565::ClipSegment(PointI p1, PointI p2, PointI& a, PointI& b, int* u, int* v, int margin) const {
  // 64-bit bounds keep the growth by the margin from overflowing.
  std::int64_t left = clip_left_, top = clip_top_, right = clip_right_, bottom = clip_bottom_;
  if (margin > 0) left -= margin, top -= margin, right += margin, bottom += margin;
  auto inside = [&](const PointI& p) { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; };
  a = p1;
  b = p2;
  // Two ends inside need no work, and two ends beyond the same side cannot cross the rectangle.
  // What remains may still miss it past a corner, which is found after the ends have been moved.
  const bool in_a = inside(a), in_b = inside(b);
  if (in_a && in_b) return 7;
  if (!in_a && !in_b &&
      ((a.x < left && b.x < left) || (a.y < top && b.y < top) || (a.x >= right && b.x >= right) ||
       (a.y >= bottom && b.y >= bottom)))
    return 0;
  // Moves q along the line from the fixed p onto the rectangle; wq follows wp.
  auto move = [&](const PointI& p, PointI& q, const int* wp, int* wq) {
    // Kept because the width below is interpolated by the share of the vertical distance that
    // remains after the move.
    const int old_y = q.y;
    const double right1 = double(right - 1), bottom1 = double(bottom - 1);
    if (p.x == q.x) {
      q.y = static_cast<int>(std::clamp<std::int64_t>(q.y, top, bottom - 1));
    } else {
      // The line as y = k * x + c. The x bounds are applied first, then the y bounds on the
      // result; a level line has k = 0 and must skip the division by k.
      const double k = (double(q.y) - p.y) / (double(q.x) - p.x), c = p.y - p.x * k;
      if (q.x > right1 || q.x < left) {
        q.x = static_cast<int>(q.x > right1 ? right - 1 : left);
        q.y = TruncToInt(q.x * k + c);
      }
      if ((q.y > bottom1 || q.y < top) && k != 0) {
        q.y = static_cast<int>(q.y > bottom1 ? bottom - 1 : top);
        q.x = TruncToInt((q.y - c) / k);
      }
    }
    // The width changes linearly with y. With widths 10 at p and 30 at q, moving q from 100 rows
    // away to 50 gives 10 + 20 * 50 / 100 = 20. Ends less than a row apart take the width at p.
    if (wp && wq && *wp > 0) {
      const double dy_old = double(old_y) - p.y;
      *wq = std::abs(dy_old) >= 1 ? TruncToInt(*wp + (*wq - *wp) * (double(q.y) - p.y) / dy_old) : *wp;
    }
  };
  bool moved_a = false, moved_b = false;
  if (!in_b) move(a, b, u, v), moved_b = true;
  // Runs after the move of b and so measures from the new b, with the width already adjusted
  // there.
  if (!in_a) move(b, a, v, u), moved_a = true;
  if (!in_a && !in_b && (!inside(a) || !inside(b))) return 0;
  // Bit 0 stays set while a is the caller's own end point, bit 1 while b is: 6 means a was moved,
  // 5 b, 4 both. ThickDiagonal reads these bits to decide which ends get a square cap.
  return 7 - (moved_a ? 1 : 0) - (moved_b ? 2 : 0);
}

void Surface565::Line(PointI p1, PointI p2, std::uint16_t value) {
  PointI a, b;
  if (!pixels_ || ClipSegment(p1, p2, a, b, nullptr, nullptr, 0) == 0) return;
  // Rounding of a moved end never takes it off the surface.
  for (PointI* p : {&a, &b}) {
    p->x = std::clamp(p->x, 0, width_ - 1);
    p->y = std::clamp(p->y, 0, height_ - 1);
  }
  // Upright and level lines must leave here, since the code below divides by dx or dy.
  if (a.x == b.x) return VLine(a.x, a.y, b.y, value);
  if (a.y == b.y) return HLine(a.x, b.x, a.y, value);
  const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  if (dx < dy) {
    if (a.y > b.y) std::swap(a, b);
    // step is the number of rows per column in 8.8 fixed point. Each row takes 256 off the
    // counter, and x moves on once it falls below 1. For dx = 2, dy = 5 the step is 640 and the
    // columns get 3, 2 and 1 rows. The test against b.x stops rounding from carrying x past the
    // end.
    const int sx = b.x > a.x ? 1 : -1, step = 256 * dy / dx;
    int x = a.x, counter = step;
    std::uint16_t* p = pixels_ + std::ptrdiff_t(a.y) * stride_;
    for (int y = a.y; y <= b.y; ++y, p += stride_) {
      if (counter < 1 && x != b.x) x += sx, counter += step;
      p[x] = value;
      counter -= 256;
    }
  } else {
    if (a.x > b.x) std::swap(a, b);
    // sy is the pointer distance to the next row, its sign giving the direction. This branch also
    // takes exact diagonals, and its loop stops before the column of the right end, while the
    // steep branch draws its last row.
    const int sy = b.y > a.y ? stride_ : -stride_, step = 256 * dx / dy;
    int counter = step, y = a.y;
    std::uint16_t* p = pixels_ + std::ptrdiff_t(a.y) * stride_;
    for (int x = a.x; x < b.x; ++x) {
      if (counter < 1 && y != b.y) y += sy > 0 ? 1 : -1, p += sy, counter += step;
      p[x] = value;
      counter -= 256;
    }
  }
}

// A span across the line at `major` (a row of a steep line, a column of a shallow
// one) from `from` to `to` on the minor axis.
void Surface565::SpanAcross(bool steep, int major, int from, int to, std::uint16_t value) {
  if (steep) HLine(from, to, major, value);
  else VLine(major, from, to, value);
}

// The same with the double-line styles: two outer strips, or shortened by the gap.
void Surface565::StyledSpan(bool steep, int major, int from, int to, std::uint16_t value) {
  // Each strip is gap + 1 pixels thick, so the limit is the shortest span that leaves an open
  // pixel between them. With a gap of 1, a span from 0 to 4 draws 0-1 and 3-4; from 0 to 3 it is
  // drawn solid.
  if (style_ == kStyleHollowDouble && to - from > 2 * gap_ + 1) {
    SpanAcross(steep, major, from, from + gap_, value);
    SpanAcross(steep, major, to - gap_, to, value);
    return;
  }
  SpanAcross(steep, major, from, to, value);
}

void Surface565::Segment(PointI p1, PointI p2) {
  if (pen_width_ <= 1) return Line(p1, p2, static_cast<std::uint16_t>(pen_value_));
  PointI a, b;
  // The margin of one pen width keeps a line whose centre runs just outside but whose body reaches
  // in. It also puts the cut ends outside the surface, where their missing caps do not show.
  const int code = ClipSegment(p1, p2, a, b, nullptr, nullptr, pen_width_);
  if (code == 0 || a == b || !pixels_) return;
  const auto value = static_cast<std::uint16_t>(pen_value_);
  // Level and upright lines are finished here, which guarantees ThickDiagonal a nonzero extent on
  // both axes for its divisions.
  if (a.y == b.y) {
    for (int y = a.y - upper_; y <= a.y + lower_; ++y) {
      if (style_ == kStyleHollowDouble && y > a.y - upper_ + gap_ && y < a.y + lower_ - gap_) continue;
      HLine(a.x, b.x, y, value);
    }
    return;
  }
  if (a.x == b.x) {
    for (int y = std::max(std::min(a.y, b.y), 0); y <= std::min(std::max(a.y, b.y), height_ - 1); ++y)
      StyledSpan(true, y, a.x - upper_, a.x + lower_, value);
    return;
  }
  ThickDiagonal(a, b, code);
}

// The body of a thick line as spans across its minor direction, with square ends
// at the ends ClipSegment left in place (`code` bits 0 and 1).
void Surface565::ThickDiagonal(PointI a, PointI b, int code) {
  const bool steep = std::abs(b.x - a.x) < std::abs(b.y - a.y);
  // Major and minor coordinates, start at the smaller major.
  int M0 = steep ? a.y : a.x, m0 = steep ? a.x : a.y, M1 = steep ? b.y : b.x, m1 = steep ? b.x : b.y;
  bool cap0 = code & 1, cap1 = code & 2;
  if (M0 > M1) std::swap(M0, M1), std::swap(m0, m1), std::swap(cap0, cap1);
  const std::int64_t dM = M1 - M0, dm = m1 - m0, adm = std::abs(dm), h = half_;
  // q is four times the sideways shift h * slope, kept in quarters for rounding. r is the half
  // length of a span, h * sqrt(1 + slope^2), and K is how far a square end reaches past the end
  // point along the major axis. For h = 10, dM = 100, adm = 75: q = 30, r = 13, m = 8, K = 6. When
  // m is below 2 the line is so close to an axis that no cap is made.
  const std::int64_t q = 4 * h * adm / dM;
  const std::int64_t r = (RoundSqrt(16 * h * h + q * q) + 2) / 4;
  const std::int64_t m = (q + 2) / 4;
  const std::int64_t K = r > 0 && m >= 2 ? h * m / r : 0;
  cap0 = cap0 && K > 0;
  cap1 = cap1 && K > 0;
  const int inset = style_ == kStyleInsetDouble ? gap_ : 0;
  const auto value = static_cast<std::uint16_t>(pen_value_);
  const int limit = steep ? height_ : width_;
  const std::int64_t first = std::max<std::int64_t>(M0 - (cap0 ? K : 0), 0);
  const std::int64_t last = std::min<std::int64_t>(M1 + (cap1 ? K : 0), limit - 1);
  // The centre by the 8.8 counter of Line between the ends, extrapolated beyond.
  const int sm = dm > 0 ? 1 : -1;
  const std::int64_t step = 256 * dM / adm;
  std::int64_t counter = step, centre = m0;
  // Steps the counter through the part before the surface, so the visible part has the same
  // centres as if the whole line had been drawn.
  for (std::int64_t M = M0; M < first; ++M) {
    if (counter < 1 && centre != m1) centre += sm, counter += step;
    counter -= 256;
  }
  for (std::int64_t M = first; M <= last; ++M) {
    std::int64_t c;
    if (M < M0) {
      c = m0 + static_cast<std::int64_t>(std::lround(double(M - M0) * dm / dM));
    } else if (M > M1) {
      c = m1 + static_cast<std::int64_t>(std::lround(double(M - M1) * dm / dM));
    } else {
      if (counter < 1 && centre != m1) centre += sm, counter += step;
      counter -= 256;
      c = centre;
    }
    std::int64_t lo = c - r + inset, hi = c + r - inset;
    // A square end: only the side of the perpendicular through the end point.
    auto cut = [&](std::int64_t EM, std::int64_t Em, bool start) {
      // t is where the perpendicular through the end point crosses this row or column. Which side
      // survives depends on the end and on the direction of the slope. In the example of h = 10
      // with a start at (0, 0), the span at M = -6 runs from -18 to 8 and t is 8, so only the
      // corner pixel is left.
      const double t = Em - double(M - EM) * dM / dm;
      if ((dm > 0) == start) lo = std::max<std::int64_t>(lo, static_cast<std::int64_t>(std::ceil(t)));
      else hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(std::floor(t)));
    };
    if (cap0 && M < M0 + K) cut(M0, m0, true);
    if (cap1 && M > M1 - K) cut(M1, m1, false);
    if (lo <= hi) StyledSpan(steep, static_cast<int>(M), Clamp(lo), Clamp(hi), value);
  }
}

void Surface565::Disc(PointI centre) { FilledCircle(centre, upper_ - 1); }

void Surface565::FilledCircle(PointI centre, int r) {
  if (!pixels_ || r < 0) return;
  const std::int64_t cx = centre.x, cy = centre.y;
  // Drops discs wholly off the surface early; 64-bit sums keep large centres and radii from
  // overflowing.
  if (cx < -std::int64_t(r) || cy < -std::int64_t(r) || cx > std::int64_t(width_) + r || cy > std::int64_t(height_) + r)
    return;
  // The table ends at radius 15, so a larger radius is halved until it fits and each table row
  // then stands for a rows. r = 20 gives t = 10 and a = 2, and the half widths start 3, 6, 8.
  int t = r;
  std::int64_t a = 1;
  while (t > 15) t /= 2, a *= 2;
  // cumulative[j]: the half width after the whole entries 0..j-1.
  std::int64_t cumulative[17] = {0};
  for (int j = 0; j < 16; ++j) cumulative[j + 1] = cumulative[j] + disc_[t][j];
  // Half width after k + 1 rows, each entry counting for a rows.
  auto half_after = [&](std::int64_t k) {
    // whole can reach 16, for example with r = 31 on the centre row. That is a valid index of
    // cumulative but one past the end of a disc_ row, hence the guards.
    const std::int64_t rows = k + 1, whole = std::min<std::int64_t>(rows / a, 16);
    const std::int64_t rest = whole < 16 ? rows - whole * a : 0;
    return a * cumulative[whole] + rest * (whole < 16 ? disc_[t][whole] : 0);
  };
  const auto value = static_cast<std::uint16_t>(pen_value_);
  // Upper half: rows cy - r .. cy; lower half: rows cy + r up to cy + 1.
  for (std::int64_t y = std::max<std::int64_t>(cy - r, 0); y <= std::min<std::int64_t>(cy, height_ - 1); ++y) {
    const std::int64_t s = half_after(y - (cy - r));
    HLine(Clamp(cx - s), Clamp(cx + s), static_cast<int>(y), value);
  }
  for (std::int64_t y = std::max<std::int64_t>(cy + 1, 0); y <= std::min<std::int64_t>(cy + r, height_ - 1); ++y) {
    const std::int64_t s = half_after(cy + r - y);
    HLine(Clamp(cx - s), Clamp(cx + s), static_cast<int>(y), value);
  }
}

void Surface565::TaperedSegment(PointI p1, int w1, PointI p2, int w2) {
  w1 = std::min(w1, kMaxPenWidth);
  w2 = std::min(w2, kMaxPenWidth);
  // Too little height, nearly equal widths or two thin ends are drawn as a plain segment of the
  // smaller width. Both this path and the tapered one leave the pen set to a new width, so a
  // caller that needs the old one must set it again.
  if (std::abs(std::int64_t(p2.y) - p1.y) <= 5 || std::abs(w1 - w2) <= 1 || (w1 <= 2 && w2 <= 2)) {
    SetPenWidth(std::min(w1, w2));
    SetPenStyle(style_);
    return Segment(p1, p2);
  }
  PointI a, b;
  // u and v become the widths at the clipped ends, so the taper keeps its slope when part of the
  // line is cut off.
  int u = w1, v = w2;
  if (ClipSegment(p1, p2, a, b, &u, &v, 0) == 0 || !pixels_) return;
  SetPenWidth(std::min(u, v));
  SetPenStyle(style_);
  // Clipping may have left a piece too short or too even to taper. Segment gets the original ends
  // because it clips again with its own margin.
  if (std::abs(b.y - a.y) < 6 || std::abs(u - v) < 2) return Segment(p1, p2);
  const bool steep = std::abs(b.x - a.x) < std::abs(b.y - a.y);
  int M0 = steep ? a.y : a.x, m0 = steep ? a.x : a.y, M1 = steep ? b.y : b.x, m1 = steep ? b.x : b.y;
  if (M0 > M1) std::swap(M0, M1), std::swap(m0, m1), std::swap(u, v);
  const std::int64_t major = M1 - M0, minor = std::abs(m1 - m0);
  // Half the extent of a width w measured along the minor axis, longer than w / 2 on a slanted
  // line: w = 10 at slope 3/4 gives 12 / 2 = 6. The inset is worked out from w here because gap_
  // belongs to the smaller of the two widths.
  auto cross = [&](std::int64_t w) {
    const std::int64_t slanted = major > 0 ? w * minor / major : 0;
    std::int64_t half = RoundSqrt(w * w + slanted * slanted) / 2;
    if (style_ == kStyleInsetDouble) half -= w < 16 ? 1 : w / 8;
    return std::max<std::int64_t>(half, 0);
  };
  const std::int64_t h0 = cross(u), h1 = cross(v);
  const auto value = static_cast<std::uint16_t>(pen_value_);
  const int limit = steep ? height_ : width_;
  for (std::int64_t M = std::max(M0, 0); M <= std::min(M1, limit - 1); ++M) {
    // The two long edges join the corners of the ends.
    const double t = major > 0 ? double(M - M0) / major : 0.0;
    // Centre and half extent are interpolated together: half extents of 2 and 10 give 6 midway.
    // The spans bypass StyledSpan, so the hollow style is filled solid here.
    const double c = m0 + t * (m1 - m0), half = h0 + t * (h1 - h0);
    const std::int64_t lo = std::lround(c - half), hi = std::lround(c + half);
    SpanAcross(steep, static_cast<int>(M), Clamp(lo), Clamp(hi), value);
  }
}

bool Surface565::DrawWarped(const RectI&, const RectI& source, const Surface565& surface, const TMatriz3& m) {
  TMatriz3 n;
  if (!pixels_ || !surface.pixels_ || m.Inverse(n) == 0) return false;
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  bool any = false;
  for (double x : {double(source.left - 1), double(source.right + 1)})
    for (double y : {double(source.top - 1), double(source.bottom + 1)}) {
      // The box to scan comes from the four source corners, each pushed out by a pixel. A corner
      // with z at or near zero has no usable projection and is left out.
      const vector3D p = m.Transform(vector3D(x, y, 1.0));
      if (p.z <= 1e-6) continue;
      any = true;
      left = std::min(left, std::trunc(p.x / p.z));
      top = std::min(top, std::trunc(p.y / p.z));
      right = std::max(right, std::trunc(p.x / p.z + 0.5));
      bottom = std::max(bottom, std::trunc(p.y / p.z + 0.5));
    }
  if (!any) return false;
  const int bl = static_cast<int>(std::clamp(left, 0.0, double(width_ - 1)));
  const int bt = static_cast<int>(std::clamp(top, 0.0, double(height_ - 1)));
  const int br = static_cast<int>(std::clamp(right, 0.0, double(width_ - 1)));
  const int bb = static_cast<int>(std::clamp(bottom, 0.0, double(height_ - 1)));
  if (bl >= br || bt >= bb) return false;
  // The source rectangle, limited to the source surface, in 16.16.
  const std::int64_t sl = std::int64_t(std::max(source.left, 0)) << 16;
  // Taking 1 off turns the exclusive edge into the last 16.16 value inside: for a width of 64, the
  // shift by 16 then gives column 63.
  const std::int64_t sr = (std::int64_t(std::min(source.right, surface.width_)) << 16) - 1;
  const std::int64_t st = std::int64_t(std::max(source.top, 0)) << 16;
  const std::int64_t sb = (std::int64_t(std::min(source.bottom, surface.height_)) << 16) - 1;
  auto fixed = [](double v) { return static_cast<double>(static_cast<std::int64_t>(v * 65536.0)) / 65536.0; };
  const double n00 = fixed(n.m[0][0]), n01 = fixed(n.m[0][1]), n02 = fixed(n.m[0][2]);
  const double n10 = fixed(n.m[1][0]), n11 = fixed(n.m[1][1]), n12 = fixed(n.m[1][2]);
  const double n21 = fixed(n.m[2][1]), n22 = fixed(n.m[2][2]);
  for (int y = bt; y <= bb; ++y) {
    // The depth w uses only y, as n.m[2][0] is not read, so one division serves the whole row and
    // the source position advances by constant steps. This fits matrices whose inverse has zero in
    // that place.
    const double w = n21 * y + n22;
    if (w <= 0) continue;
    const double k = 1.0 / w;
    // Limited before the cast, because converting a double outside the range of int64 is
    // undefined.
    auto to_fixed = [](double v) { return static_cast<std::int64_t>(std::clamp(v * 65536.0, -9e15, 9e15)); };
    std::int64_t sx = to_fixed((n00 * bl + n01 * y + n02) * k), sy = to_fixed((n10 * bl + n11 * y + n12) * k);
    const std::int64_t dx = to_fixed(n00 * k), dy = to_fixed(n10 * k);
    std::uint16_t* row = pixels_ + std::ptrdiff_t(y) * stride_;
    for (int x = bl; x <= br; ++x, sx += dx, sy += dy) {
      // Positions outside the source leave the destination pixel as it was. The result is
      // therefore true once there is a box to scan, even if no pixel was written.
      if (sx < sl || sx > sr || sy < st || sy > sb) continue;
      row[x] = surface.pixels_[std::ptrdiff_t(sy >> 16) * surface.stride_ + (sx >> 16)];
    }
  }
  return true;
}
