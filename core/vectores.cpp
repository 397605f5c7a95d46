#include "core/vectores.h"

namespace {

constexpr double kMinNormalizeLength = 1e-9;

// Scales the n components by 1/length; refuses vectors shorter than 1e-9.
int NormalizeComponents(double* v, int n, double length) {
  if (length < kMinNormalizeLength) return 0;
  const double r = 1.0 / length;
  for (int i = 0; i < n; ++i) v[i] *= r;
  return 1;
}

// Angles further out than this many turns are reduced with fmod first, so that
// a huge angle cannot keep the stepping loops busy; nearer ones are stepped one
// turn at a time, which keeps the exact boundary values.
constexpr double kStepLimit = 64.0 * kTwoPi;

}  // namespace

int vector2D::Normalize() {
  double v[2] = {x, y};
  if (!NormalizeComponents(v, 2, Length())) return 0;
  x = v[0];
  y = v[1];
  return 1;
}

double vector2D::AngleTo(const vector2D& other) const {
  const vector2D d = other - *this;
  if (std::fabs(d.x) + std::fabs(d.y) < 0.001) return 0.0;
  return std::atan2(d.y, d.x) * 57.29577951308232;
}

void vector2D::ToPolar(double& length, double& angle) const {
  length = Length();
  if (std::fabs(y) < 1e-5 && std::fabs(x) < 1e-5) {
    length = 0.0;
    angle = 0.0;
    return;
  }
  angle = std::atan2(y, x);
}

void vector2D::Rotate(double angle) {
  const double length = Length();
  if (length < 1e-7) return;
  const double a = std::atan2(y, x) + angle;
  x = std::cos(a) * length;
  y = std::sin(a) * length;
}

vector3D vector3D::FromSpherical(double length, double azimuth, double elevation) {
  const double h = std::cos(elevation) * length;
  return {std::cos(azimuth) * h, std::sin(azimuth) * h, std::sin(elevation) * length};
}

int vector3D::Normalize() {
  double v[3] = {x, y, z};
  if (!NormalizeComponents(v, 3, Length())) return 0;
  x = v[0];
  y = v[1];
  z = v[2];
  return 1;
}

vector3D vector3D::Perpendicular() const {
  if (std::fabs(x) > 1e-6 || std::fabs(y) > 1e-5) return {y, -x, 0.0};
  if (std::fabs(z) > 1e-5) return {z, 0.0, -x};
  return {0.0, 0.0, 0.0};
}

int vector4D::Normalize() { return NormalizeComponents(c, 4, Length()); }

void NormalizeAngle(double& angle) {
  if (!std::isfinite(angle)) return;
  if (std::fabs(angle) > kStepLimit) angle = std::fmod(angle, kTwoPi);
  while (angle > kPi) angle -= kTwoPi;
  while (angle < -kPi) angle += kTwoPi;
}

void NormalizeAngle2Pi(double& angle) {
  if (!std::isfinite(angle)) return;
  if (std::fabs(angle) > kStepLimit) angle = std::fmod(angle, kTwoPi);
  while (angle > kTwoPi) angle -= kTwoPi;
  while (angle < 0.0) angle += kTwoPi;
}

double Distance(const PointF& a, const PointF& b) { return std::sqrt(DistanceSq(a, b)); }

double DistanceSq(const PointF& a, const PointF& b) {
  const double dx = float(a.x - b.x), dy = float(a.y - b.y);
  return dx * dx + dy * dy;
}
