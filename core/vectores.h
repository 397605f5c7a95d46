#pragma once
// Plane and space vectors of doubles, the value types of all geometry, and the
// small angle and rounding helpers used with them.
//
// Angles are radians measured from +x toward +y (counterclockwise with y up),
// as atan2 returns them, unless a function says degrees.
#include <cmath>

// A point of two floats (vector layers keep their coordinates in single precision).
struct PointF {
  float x = 0.0f;
  float y = 0.0f;
};

class vector2D {
 public:
  double x = 0.0;
  double y = 0.0;

  vector2D() = default;
  vector2D(double px, double py) : x(px), y(py) {}

  static vector2D FromFloatPoint(const PointF& p) { return {double(p.x), double(p.y)}; }

  vector2D& operator+=(const vector2D& o) { x += o.x; y += o.y; return *this; }
  vector2D& operator-=(const vector2D& o) { x -= o.x; y -= o.y; return *this; }
  friend vector2D operator+(const vector2D& a, const vector2D& b) { return {a.x + b.x, a.y + b.y}; }
  friend vector2D operator-(const vector2D& a, const vector2D& b) { return {a.x - b.x, a.y - b.y}; }
  vector2D operator*(double s) const { return {x * s, y * s}; }
  // One reciprocal, then products; a zero divisor gives IEEE infinities or NaN.
  vector2D operator/(double s) const { const double r = 1.0 / s; return {x * r, y * r}; }
  vector2D Negate() const { return {-x, -y}; }

  double Dot(const vector2D& o) const { return x * o.x + y * o.y; }
  // The z component of the space cross product.
  double Cross(const vector2D& o) const { return x * o.y - y * o.x; }
  double Length() const { return std::sqrt(x * x + y * y); }
  double LengthSq() const { return x * x + y * y; }
  static double Distance(const vector2D& a, const vector2D& b) { return (a - b).Length(); }
  static double DistanceSq(const vector2D& a, const vector2D& b) { const vector2D d = a - b; return d.Dot(d); }

  // A quarter turn clockwise (y up).
  vector2D Perpendicular() const { return {y, -x}; }
  // Scales to unit length; 0 and no change when shorter than 1e-9, else 1.
  int Normalize();
  // atan2(y, x), in (-pi, pi].
  double Angle() const { return std::atan2(y, x); }
  // Direction from this point to `other` in degrees, 0 when the two are
  // closer than 0.001 in |dx| + |dy|.
  double AngleTo(const vector2D& other) const;
  void SetPolar(double length, double angle) { x = length * std::cos(angle); y = length * std::sin(angle); }
  // Length and angle; both 0 when |x| and |y| are below 1e-5.
  void ToPolar(double& length, double& angle) const;
  // Turns by `angle` keeping the length; vectors shorter than 1e-7 stay as they are.
  void Rotate(double angle);

  double& operator[](int i) { return i == 0 ? x : y; }
  double operator[](int i) const { return i == 0 ? x : y; }
};

inline vector2D operator*(double s, const vector2D& v) { return v * s; }

// A plane vector given by length and angle (radians).
class vector2Dpolar : public vector2D {
 public:
  vector2Dpolar(double length, double angle) { SetPolar(length, angle); }
};

class vector3D {
 public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  vector3D() = default;
  vector3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

  // Length L, azimuth from +x toward +y and elevation above the xy plane.
  static vector3D FromSpherical(double length, double azimuth, double elevation);

  vector3D& operator+=(const vector3D& o) { x += o.x; y += o.y; z += o.z; return *this; }
  vector3D& operator-=(const vector3D& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  friend vector3D operator+(const vector3D& a, const vector3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend vector3D operator-(const vector3D& a, const vector3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  vector3D operator*(double s) const { return {x * s, y * s, z * s}; }
  vector3D operator/(double s) const { const double r = 1.0 / s; return {x * r, y * r, z * r}; }
  vector3D Negate() const { return {-x, -y, -z}; }

  double Dot(const vector3D& o) const { return x * o.x + y * o.y + z * o.z; }
  vector3D Cross(const vector3D& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
  double Length() const { return std::sqrt(x * x + y * y + z * z); }
  double LengthSq() const { return x * x + y * y + z * z; }
  static double Distance(const vector3D& a, const vector3D& b) { return (a - b).Length(); }
  // Plane distance between the xy part of p and q; z is ignored.
  static double Distance(const vector3D& p, const vector2D& q) { return vector2D(p.x - q.x, p.y - q.y).Length(); }

  int Normalize();
  // A vector at right angles to this one, the zero vector for a (near) zero vector.
  vector3D Perpendicular() const;

  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

inline vector3D operator*(double s, const vector3D& v) { return v * s; }

// Rows and columns of the 4x4 matrices.
struct vector4D {
  double c[4] = {0.0, 0.0, 0.0, 0.0};

  vector4D() = default;
  vector4D(double c0, double c1, double c2, double c3) : c{c0, c1, c2, c3} {}

  double& operator[](int i) { return c[i]; }
  double operator[](int i) const { return c[i]; }
  friend vector4D operator+(const vector4D& a, const vector4D& b) {
    return {a.c[0] + b.c[0], a.c[1] + b.c[1], a.c[2] + b.c[2], a.c[3] + b.c[3]};
  }
  friend vector4D operator-(const vector4D& a, const vector4D& b) {
    return {a.c[0] - b.c[0], a.c[1] - b.c[1], a.c[2] - b.c[2], a.c[3] - b.c[3]};
  }
  vector4D operator*(double s) const { return {c[0] * s, c[1] * s, c[2] * s, c[3] * s}; }
  double Dot(const vector4D& o) const { return c[0] * o.c[0] + c[1] * o.c[1] + c[2] * o.c[2] + c[3] * o.c[3]; }
  double Length() const { return std::sqrt(Dot(*this)); }
  int Normalize();
};

// Rows and columns of the 5x5 matrices.
struct vector5D {
  double c[5] = {0.0, 0.0, 0.0, 0.0, 0.0};

  vector5D() = default;
  vector5D(double c0, double c1, double c2, double c3, double c4) : c{c0, c1, c2, c3, c4} {}

  double& operator[](int i) { return c[i]; }
  double operator[](int i) const { return c[i]; }
  double Dot(const vector5D& o) const {
    return c[0] * o.c[0] + c[1] * o.c[1] + c[2] * o.c[2] + c[3] * o.c[3] + c[4] * o.c[4];
  }
};

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// Brings an angle into [-pi, pi]; exactly pi and -pi stay. Non-finite angles
// come back unchanged.
void NormalizeAngle(double& angle);
// Brings an angle into [0, 2pi]; exactly 0 and 2pi stay (angles shown to the user).
void NormalizeAngle2Pi(double& angle);

// The nearer of ceil(x) and floor(x); exact halves go down (2.5 -> 2, -2.5 -> -3).
inline double RoundNearest(double x) {
  const double c = std::ceil(x), f = std::floor(x);
  return std::fabs(x - c) < std::fabs(x - f) ? c : f;
}
inline bool IsNearInteger(double x, double tolerance) { return std::fabs(RoundNearest(x) - x) < tolerance; }

// Distances of float points: differences taken in single precision, the rest in double.
double Distance(const PointF& a, const PointF& b);
double DistanceSq(const PointF& a, const PointF& b);
