/*
 * Maps points between world and device coordinates with a 3x3 matrix and its inverse, then builds
 * polylines, polygons and rectangle helpers on those conversions. The pixel and float forms of the
 * forward mapping end in WorldToDeviceFront, and the way back goes through the stored inverse.
 * MultiplyMatrix and PopMatrix replace the matrix through SetForward, which tries to refresh the
 * inverse, whereas SetMatrices installs both as given. World polylines and polygons are first
 * turned into pixels by the subclass's VectorToPixel and then handed to the context's pixel
 * drawing.
 */
#include "graphics/idc_var.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/fatal.h"
#include "core/rotated_rect.h"

// ---- TInterfaceGraficoCVAR ----

int TInterfaceGraficoCVAR::WorldToDevice(const vector2D& world, vector2D& device) const {
  WorldToDeviceFront(world, device);
  return 1;
}

int TInterfaceGraficoCVAR::WorldToPixel(const vector2D& world, PointI& pixel) const {
  WorldToPixelFront(world, pixel);
  return 1;
}

bool TInterfaceGraficoCVAR::WorldToDeviceFront(const vector2D& world, vector2D& device) const {
  const auto& m = forward_.m;
  const double x = m[0][0] * world.x + m[0][1] * world.y + m[0][2];
  const double y = m[1][0] * world.x + m[1][1] * world.y + m[1][2];
  if (!perspective_) {
    device = {x, y};
    return true;
  }
  const double w = m[2][0] * world.x + m[2][1] * world.y + m[2][2];
  // The division comes before the sign of w is tested, so device is written even when the result
  // is false. With x = 10, y = 6 and w = 2 the point is (5, 3).
  const double k = 1.0 / w;
  device = {x * k, y * k};
  return w > 0.0;
}

bool TInterfaceGraficoCVAR::WorldToPixelFront(const vector2D& world, PointI& pixel) const {
  vector2D d;
  const bool front = WorldToDeviceFront(world, d);
  pixel = RoundPixel(d);
  return front;
}

int TInterfaceGraficoCVAR::FloatToDevice(const PointF& world, vector2D& device) const {
  return WorldToDevice(vector2D::FromFloatPoint(world), device);
}

int TInterfaceGraficoCVAR::FloatToPixel(const PointF& world, PointI& pixel) const {
  return WorldToPixel(vector2D::FromFloatPoint(world), pixel);
}

int TInterfaceGraficoCVAR::DeviceToWorld(const vector2D& device, vector2D& world) const {
  const vector3D h = inverse_.Transform(vector3D(device.x, device.y, 1.0));
  world = perspective_ ? vector2D(h.x / h.z, h.y / h.z) : vector2D(h.x, h.y);
  return 1;
}

int TInterfaceGraficoCVAR::PixelToWorld3D(const PointI& pixel, vector3D& world) const {
  const vector3D d(pixel.x, pixel.y, 1.0);
  if (!perspective_) {
    // Without perspective the inverse's third coordinate is not needed, so no division is made and
    // z is set to 0.
    const vector3D h = inverse_.Transform(d);
    world = {h.x, h.y, 0.0};
    return 1;
  }
  // The point scaled by 1/c, c being the inverse's third row applied to it, so the
  // result lies on the plane w = 1.
  const double c = inverse_.Fila(2).Dot(d);
  world = inverse_.Transform(d * (1.0 / c));
  return 1;
}

int TInterfaceGraficoCVAR::PixelToWorld(const PointI& pixel, vector2D& world) const {
  return DeviceToWorld(vector2D(pixel.x, pixel.y), world);
}

void TInterfaceGraficoCVAR::PopMatrix() {
  if (matrix_stack_.empty()) RaiseContainerError(7);
  // A copy, because pop_back destroys the element that back() refers to. Only forward matrices are
  // stacked, so SetForward has to work out the inverse again.
  const TMatriz3 m = matrix_stack_.back();
  matrix_stack_.pop_back();
  SetForward(m);
}

// The caller must supply a matching pair, since nothing is recomputed here. The matrix stack and
// the perspective flag stay as they were.
void TInterfaceGraficoCVAR::SetMatrices(const TTransformRecord& record) {
  forward_ = record.forward;
  inverse_ = record.inverse;
}

void TInterfaceGraficoCVAR::GetMatrices(TTransformRecord& record) const {
  record.forward = forward_;
  record.inverse = inverse_;
}

void TInterfaceGraficoCVAR::MultiplyMatrix(const TMatriz3& m, bool before) {
  // Each call pushes one entry, so it needs one PopMatrix to undo it. If forward doubles x and m
  // adds 10, `before` gives 2x + 10, otherwise 2(x + 10) = 2x + 20.
  matrix_stack_.push_back(forward_);
  TMatriz3 product;
  if (before)
    m.Product(forward_, product);
  else
    forward_.Product(m, product);
  SetForward(product);
}

vector3D TInterfaceGraficoCVAR::WorldToHomogeneous(const vector2D& world) const {
  const vector3D h = forward_.Transform(vector3D(world.x, world.y, 1.0));
  return perspective_ ? h : vector3D(h.x, h.y, 1.0);
}

bool TInterfaceGraficoCVAR::SetForward(const TMatriz3& m) {
  forward_ = m;
  // Inverted into a local, so a failed inversion cannot disturb inverse_. forward_ has already
  // changed by then, and the two no longer belong together when false is returned.
  TMatriz3 inverse;
  if (!m.Inverse(inverse)) return false;
  inverse_ = inverse;
  return true;
}

// ---- IDCvar ----

void IDCvar::PolylineWorldWidth(const PointI* points, int n, double worldWidth, double minimum) {
  if (n < 2 || points == nullptr) return;
  auto width = [&](const PointI& p) {
    double s = GetScaleAtRow(p.y) * worldWidth;
    if (s < minimum) s = minimum;
    // Applied before truncation, so the width is at least 1: 0.3 becomes 1, while 7.5 becomes 7.
    if (s < 1.0) s = 1.0;
    return TruncToInt(s);
  };
  const int horizon = HorizonRow();
  int w0 = width(points[0]);
  for (int i = 0; i + 1 < n; ++i) {
    const int w1 = width(points[i + 1]);
    // Rows grow downwards, so the larger y is the lower end, and one end below the horizon is
    // enough to draw the segment.
    if (horizon < std::max(points[i].y, points[i + 1].y)) TaperedSegment(points[i], w0, points[i + 1], w1);
    // Carried over even when the segment was skipped, so the next one starts with the width of its
    // own first point.
    w0 = w1;
  }
}

namespace {

// P onto row r along the line through P and Q.
void MoveOntoRow(PointI& p, const PointI& q, int r) {
  if (q.x == p.x) {
    p.y = r;
    return;
  }
  // A level line does not cross another row at a single point, so P stays where it is.
  if (q.y == p.y) return;
  // k is the change in x per row. For P (0, 0), Q (10, 20) and r = 10, k is 0.5 and P becomes (5,
  // 10).
  const double k = double(p.x - q.x) / double(p.y - q.y);
  p = {TruncToInt(r * k + q.x - q.y * k), r};
}

}  // namespace

void IDCvar::ClipPointsToRow(int n, int row, bool closed) {
  PointI* points = PointBuffer(n);
  std::uint8_t* flags = FlagBuffer(n);
  if (points == nullptr || flags == nullptr || n <= 0) return;
  for (int i = 0; i < n; ++i) {
    // Flags are only read and visible points do not move, so each hidden point is placed against
    // original neighbour coordinates, whatever the order of the loop.
    if (flags[i] != 0) continue;
    // A closed figure wraps round: with n = 4, point 0 has point 3 before it. In an open one, -1
    // means no neighbour on that side.
    const int previous = i > 0 ? i - 1 : (closed ? n - 1 : -1);
    const int next = i < n - 1 ? i + 1 : (closed ? 0 : -1);
    if (previous >= 0 && flags[previous] != 0)
      MoveOntoRow(points[i], points[previous], row);
    else if (next >= 0 && flags[next] != 0)
      MoveOntoRow(points[i], points[next], row);
    else
      points[i].y = row;
  }
}

bool IDCvar::ProjectSegment(const vector3D& a, const vector3D& b, PointI& pa, PointI& pb) const {
  if (!perspective_) {
    pa = {TruncToInt(a.x), TruncToInt(a.y)};
    pb = {TruncToInt(b.x), TruncToInt(b.y)};
    return true;
  }
  if (a.z < 0.0 && b.z < 0.0) return false;
  // No 0.5 is added here, so 2.7 gives 2 where RoundPixel would give 3.
  pa = {TruncToInt(a.x / a.z), TruncToInt(a.y / a.z)};
  pb = {TruncToInt(b.x / b.z), TruncToInt(b.y / b.z)};
  return true;
}

// ---- IDCvector2D ----

void IDCvector2D::MoveToWorld(double x, double y) {
  PointI p;
  VectorToPixel(vector2D(x, y), p);
  MoveTo(p);
}

void IDCvector2D::LineToWorld(double x, double y) {
  PointI p;
  VectorToPixel(vector2D(x, y), p);
  LineTo(p);
}

// Needs n > 0, which the callers check, because the last point is read for the copy. An empty
// result tells them that memory ran out.
std::vector<PointI> IDCvector2D::ToPixels(const vector2D* points, int n) const {
  std::vector<PointI> pixels;
  try {
    pixels.resize(static_cast<std::size_t>(n) + 1);
  } catch (const std::bad_alloc&) {
    return {};  // nothing is drawn
  }
  for (int i = 0; i < n; ++i) VectorToPixel(points[i], pixels[i]);
  pixels[n] = pixels[n - 1];
  return pixels;
}

void IDCvector2D::StyledPolylineWorld(const vector2D* points, int n, const TColorIG* colours, int width) {
  if (n <= 0 || points == nullptr) return;
  const std::vector<PointI> pixels = ToPixels(points, n);
  // The count passed on is n, not the vector's size, so the extra copy is not counted as a point.
  if (!pixels.empty()) StyledPolyline(pixels.data(), n, colours, width);
}

void IDCvector2D::PolygonWorld(const vector2D* points, int n) {
  if (n <= 0 || points == nullptr) return;
  const std::vector<PointI> pixels = ToPixels(points, n);
  if (!pixels.empty()) Polygon(pixels.data(), n);
}

// ---- IDCdir ----

void IDCdir::GetSize(int& w, int& h) const {
  w = TruncToInt(width);
  h = TruncToInt(height);
}

int IDCdir::VectorToDevice(const vector2D& world, vector2D& device) const {
  // Flips y about the height and drops fractions: at height 100, world (2.7, 30.5) becomes (2,
  // 69).
  device = {double(TruncToInt(world.x)), double(TruncToInt(height - world.y))};
  return 1;
}

int IDCdir::VectorToPixel(const vector2D& world, PointI& pixel) const {
  pixel = {TruncToInt(world.x), TruncToInt(height - world.y)};
  return 1;
}

int IDCdir::PixelToVector(const PointI& pixel, vector2D& world) const {
  // Undoes the flip but cannot restore fractions: pixel (2, 69) at height 100 gives (2, 31).
  world = {double(pixel.x), height - pixel.y};
  return 1;
}

// ---- LinearMap and RotatedQuad ----

void LinearMap::Set(double x1, double x2, double y1, double y2) {
  scale = 0.0;
  offset = 0.0;
  // Testing the product catches equal x values, which would divide by zero, and equal y values
  // together. The map then returns 0 for every finite x.
  if (std::fabs((y1 - y2) * (x1 - x2)) < 1e-5) return;
  // Sending 0 to 100 and 10 to 200 gives scale 10 and offset 100, so 5 maps to 150.
  scale = (y1 - y2) / (x1 - x2);
  offset = y1 - scale * x1;
}

RotatedQuad RotatedQuad::FromRect(const RectI& r) {
  RotatedQuad q;
  q.corners[0] = {double(r.left), double(r.top)};
  q.corners[1] = {double(r.right), double(r.top)};
  q.corners[2] = {double(r.right), double(r.bottom)};
  q.corners[3] = {double(r.left), double(r.bottom)};
  return q;
}

void RotatedQuad::GetBounds(RectI& out) const { RotatedRect::GetBounds(corners, out); }

void RotatedQuad::CornersBox(BoxD& out) const {
  // Starts as the first corner alone and grows from there, so the corners may be in any order
  // after a turn.
  BoxD box(corners[0].x, corners[0].x, corners[0].y, corners[0].y);
  for (int i = 1; i < 4; ++i) box.Extend(corners[i]);
  out = box;
}
