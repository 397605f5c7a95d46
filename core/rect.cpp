/*
 * Builds, combines and tests rectangles held as ints or doubles. Building from two points sorts
 * the coordinates, and extending or intersecting relies on ordered limits, which Normalize
 * restores for RectI and BoxD. Conversions from double go through TruncToInt, so values out of
 * range saturate.
 */
#include "core/rect.h"

#include <algorithm>
#include <utility>

RectI RectI::FromPoints(const PointI& a, const PointI& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RectI RectI::FromBox(const BoxD& box) {
  // ymin becomes top as it is, with no mirroring of the y axis.
  return {TruncToInt(box.xmin + 0.5), TruncToInt(box.ymin + 0.5), TruncToInt(box.xmax + 0.5),
          TruncToInt(box.ymax + 0.5)};
}

RectI RectI::FromScreenRect(const ScreenRectD& r) {
  return {TruncToInt(RoundNearest(r.x0)), TruncToInt(RoundNearest(r.y0)), TruncToInt(RoundNearest(r.x1)),
          TruncToInt(RoundNearest(r.y1))};
}

void RectI::Extend(const PointI& p) {
  left = std::min(left, p.x);
  right = std::max(right, p.x);
  top = std::min(top, p.y);
  bottom = std::max(bottom, p.y);
}

void RectI::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

void RectI::FlipVertical(int h) {
  // The edges trade roles so that top stays above bottom: with h = 100, top 10 and bottom 30
  // become 70 and 90.
  const int new_top = h - bottom;
  bottom = h - top;
  top = new_top;
}

bool RectI::Intersect(const RectI& a, const RectI& b, RectI& out) {
  out.left = std::max(a.left, b.left);
  out.right = std::min(a.right, b.right);
  if (out.right < out.left) return false;
  out.top = std::max(a.top, b.top);
  out.bottom = std::min(a.bottom, b.bottom);
  return out.bottom >= out.top;
}

double RectI::Slope() const {
  if (right == left) return 10000.0;
  return double(bottom - top) / double(right - left);
}

void RectI::MatchAspect(const RectI& reference) {
  const double r = reference.Slope();
  const double s = Slope();
  const double height = bottom - top;
  const double width = right - left;
  // Too tall for the reference, so the width is extended equally on both sides. A 100 x 100 square
  // against slope 0.5 gives half = (100 / 0.5 - 100) * 0.5 = 50, hence a width of 200.
  if (r < s && height > 0.0) {
    const double half = (height / r - width) * 0.5;
    left = TruncToInt(left - half);
    right = TruncToInt(right + half);
  } else if (r > s) {
    const double half = (width * r - height) * 0.5;
    top = TruncToInt(top - half);
    bottom = TruncToInt(bottom + half);
  }
}

RectI RectI::CentredSquare() const {
  // Halving drops an odd unit: (0, 0, 5, 9) gives half 2, centre (2, 4) and the square (0, 2, 4,
  // 6).
  const int half = std::min(right - left, bottom - top) / 2;
  const PointI c = Centre();
  return {c.x - half, c.y - half, c.x + half, c.y + half};
}

BoxD BoxD::FromPoints(const vector2D& a, const vector2D& b) {
  return {std::min(a.x, b.x), std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.y, b.y)};
}

void BoxD::Extend(double x, double y) {
  xmin = std::min(xmin, x);
  xmax = std::max(xmax, x);
  ymin = std::min(ymin, y);
  ymax = std::max(ymax, y);
}

bool BoxD::Normalize() {
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) {
    std::swap(ymin, ymax);
    return true;
  }
  return false;
}

bool BoxD::Overlaps(const BoxD& o) const {
  // Testing both limits of o lets o be reversed; this box must have its own in order.
  if (o.xmin < xmin && o.xmax < xmin) return false;
  if (o.xmin > xmax && o.xmax > xmax) return false;
  if (o.ymin < ymin && o.ymax < ymin) return false;
  if (o.ymin > ymax && o.ymax > ymax) return false;
  return true;
}

bool BoxD::Intersect(const BoxD& a, const BoxD& b, BoxD& out) {
  // Each limit depends only on its own counterparts, so out may be a or b. Disjoint x ranges leave
  // the y limits of out unwritten.
  out.xmin = std::max(a.xmin, b.xmin);
  out.xmax = std::min(a.xmax, b.xmax);
  if (out.xmin > out.xmax) return false;
  out.ymin = std::max(a.ymin, b.ymin);
  out.ymax = std::min(a.ymax, b.ymax);
  return out.ymin <= out.ymax;
}

void ScreenRectD::Extend(const vector2D& p) {
  x0 = std::min(x0, p.x);
  x1 = std::max(x1, p.x);
  y0 = std::min(y0, p.y);
  y1 = std::max(y1, p.y);
}
