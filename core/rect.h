#pragma once
// Integer screen points and rectangles, world boxes of doubles and screen
// rectangles of doubles.
//
// RectI has y growing downwards and treats all four edges as inside. BoxD has
// y growing upwards (ymax is the upper edge). Conversions from double to int
// truncate toward zero unless a function says it rounds; values beyond the
// int range saturate and NaN gives 0.
#include "core/vectores.h"

// (int)v with saturation instead of undefined behaviour out of range.
inline int TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

struct PointI {
  int x = 0;
  int y = 0;

  PointI() = default;
  PointI(int px, int py) : x(px), y(py) {}
  // Each coordinate truncated.
  static PointI FromVector(const vector2D& v) { return {TruncToInt(v.x), TruncToInt(v.y)}; }

  bool operator==(const PointI& o) const { return x == o.x && y == o.y; }
  PointI& operator+=(const PointI& o) { x += o.x; y += o.y; return *this; }
  friend PointI operator+(const PointI& a, const PointI& b) { return {a.x + b.x, a.y + b.y}; }
  friend PointI operator-(const PointI& a, const PointI& b) { return {a.x - b.x, a.y - b.y}; }
  // Each coordinate = (int)(coordinate * factor).
  PointI operator*(double factor) const { return {TruncToInt(x * factor), TruncToInt(y * factor)}; }

  double Length() const { return std::sqrt(double(x) * x + double(y) * y); }
  // Differences in int, squares in double.
  static double DistanceSq(const PointI& a, const PointI& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
  }
  // Within the coordinate range that the drawing code accepts.
  bool InDrawingRange() const { return x >= -32000 && x <= 32000 && y >= -32000 && y <= 32000; }
};

struct BoxD;
struct ScreenRectD;

struct RectI {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  RectI() = default;
  RectI(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  bool operator==(const RectI& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }

  static RectI FromPoints(const PointI& a, const PointI& b);
  static RectI FromSize(const PointI& origin, int width, int height) {
    return {origin.x, origin.y, origin.x + width, origin.y + height};
  }
  // Each limit as (int)(v + 0.5): truncation, so -1.3 gives 0 and 2.5 gives 3.
  static RectI FromBox(const BoxD& box);
  // Each edge rounded with RoundNearest (halves go down).
  static RectI FromScreenRect(const ScreenRectD& r);

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  PointI TopRight() const { return {right, top}; }
  PointI BottomRight() const { return {right, bottom}; }
  PointI BottomLeft() const { return {left, bottom}; }
  // Integer division: (0, 0, 3, 3) gives (1, 1).
  PointI Centre() const { return {(left + right) / 2, (top + bottom) / 2}; }

  void Offset(const PointI& d) { Offset(d.x, d.y); }
  void Offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  void Inflate(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
  void Extend(const PointI& p);
  void Extend(const RectI& r) { Extend(PointI(r.left, r.top)); Extend(PointI(r.right, r.bottom)); }
  void Normalize();
  // Mirrors the vertical edges within a surface of height h.
  void FlipVertical(int h);

  // Rectangles that only touch intersect. When the horizontal ranges are
  // disjoint the answer is false and out.top/out.bottom are not written.
  static bool Intersect(const RectI& a, const RectI& b, RectI& out);
  bool Contains(const PointI& p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
  bool Contains(const RectI& r) const {
    return left <= r.left && r.right <= right && top <= r.top && r.bottom <= bottom;
  }

  // Height over width; 10000.0 for a zero width.
  double Slope() const;
  // Grows or shrinks one axis about the same centre so that the height-to-width
  // ratio becomes that of `reference`.
  void MatchAspect(const RectI& reference);
  // The square of the shorter side centred on the centre.
  RectI CentredSquare() const;
};

struct BoxD {
  double xmin = 0.0;
  double xmax = 0.0;
  double ymax = 0.0;
  double ymin = 0.0;

  BoxD() = default;
  BoxD(double x0, double x1, double y1, double y0) : xmin(x0), xmax(x1), ymax(y1), ymin(y0) {}

  static BoxD FromPoints(const vector2D& a, const vector2D& b);
  static BoxD FromPoints(const PointF& a, const PointF& b) {
    return FromPoints(vector2D::FromFloatPoint(a), vector2D::FromFloatPoint(b));
  }

  void Extend(double x, double y);
  void Extend(const vector2D& p) { Extend(p.x, p.y); }
  void Inflate(double dx, double dy) { xmin -= dx; xmax += dx; ymin -= dy; ymax += dy; }
  // Puts the limits in order; true when the y limits were swapped.
  bool Normalize();

  // Edges inside; a box with reversed limits tests the same.
  bool Contains(const vector2D& p) const {
    return !((xmax - p.x) * (xmin - p.x) > 0.0 || (ymin - p.y) * (ymax - p.y) > 0.0);
  }
  // Strict: edges are outside.
  bool Contains(const PointF& p) const { return xmin < p.x && p.x < xmax && ymin < p.y && p.y < ymax; }
  // Touching boxes overlap.
  bool Overlaps(const BoxD& o) const;
  static bool Intersect(const BoxD& a, const BoxD& b, BoxD& out);
};

// A screen rectangle before rounding, started at one point and extended.
struct ScreenRectD {
  double x0 = 0.0;
  double x1 = 0.0;
  double y0 = 0.0;
  double y1 = 0.0;

  ScreenRectD() = default;
  explicit ScreenRectD(const vector2D& p) : x0(p.x), x1(p.x), y0(p.y), y1(p.y) {}
  void Extend(const vector2D& p);
};
