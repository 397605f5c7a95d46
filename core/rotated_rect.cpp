#include "core/rotated_rect.h"

#include <cmath>

namespace {

PointI Rounded(const vector2D& p) { return {TruncToInt(RoundNearest(p.x)), TruncToInt(RoundNearest(p.y))}; }

}  // namespace

void RotatedRect::GetBounds(const vector2D corners[4], RectI& out) {
  const PointI first = Rounded(corners[0]);
  RectI bounds(first.x, first.y, first.x, first.y);
  for (int i = 1; i < 4; ++i) bounds.Extend(Rounded(corners[i]));
  out = bounds;
}

void RotatedRect::GetBoundsRect(const vector2D corners[4], RectI& out) {
  RectI bounds;
  GetBounds(corners, bounds);
  out = bounds;
}

void RotatedRect::EqualAreaRect(const vector2D corners[4], RectI& out) {
  RectI b;
  GetBounds(corners, b);
  // A zero width would make the aspect ratio 0 and the height infinite.
  if (b.Height() < 1 || b.Width() < 1) {
    out = b;
    return;
  }
  // Shoelace formula: half the absolute sum of the edge cross products.
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) sum += corners[i].Cross(corners[(i + 1) % 4]);
  const double area = std::fabs(sum) * 0.5;
  const double s = double(b.Width()) / double(b.Height());
  const double side = std::sqrt(area / s);
  const int half_h = TruncToInt(side * 0.5);
  const int half_w = TruncToInt(side * s * 0.5);
  const PointI c = b.Centre();
  out = RectI(c.x - half_w, c.y - half_h, c.x + half_w, c.y + half_h);
}
