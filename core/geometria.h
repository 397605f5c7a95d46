#pragma once
// Plane segments and their tests, distances and intersections; lines and
// planes in space; interval overlap; box corners; the maths error.
//
// Tolerances are absolute, in the units of the coordinates. Results are codes
// (0 for a degenerate or singular case); outputs are written only when the
// result says they were computed.
#include "core/rect.h"
#include "core/vectores.h"

// Where p lies relative to the points a and b of one line: 0 beyond a or b,
// 1 strictly between, 2 at a or b (or undecidable). A tolerance > 0 replaces
// the coincidence tolerance; pass -1 for the defaults. Short spans whose y
// looks like degrees get much finer tolerances.
// Inline, as the segment intersection calls it twice per pair.
inline int PointBetween(const vector2D& a, const vector2D& p, const vector2D& b, double tolerance) {
  const vector2D u = a - p;
  const vector2D v = b - p;
  double coincidence = 1e-10;
  double angle = 1e-5;
  // A span shorter than 1 whose y looks like a latitude is taken to be in
  // degrees, where 1e-10 would already be about a centimetre.
  if (vector2D::DistanceSq(a, b) < 1.0 && std::fabs(a.y) < 100.0) {
    coincidence = 1e-18;
    angle = 1e-12;
  }
  if (tolerance > 0.0) coincidence = tolerance;
  if (std::fabs(u.x) + std::fabs(u.y) < coincidence || std::fabs(v.x) + std::fabs(v.y) < coincidence) return 2;
  // Only the sign of u.v matters: a and b on opposite sides of p.
  const double s = u.Dot(v);
  if (s < -angle) return 1;
  if (s < angle) return 2;
  return 0;
}

// Perpendicular distance from p to the segment a-b, measured from b: 0 when p
// is within 1e-5 of b; the distance to b when the segment is shorter than 1e-5;
// for p on the line 0 inside the segment and -1.0 elsewhere (a included);
// otherwise the distance, or -1.0 when the foot is not strictly inside. The
// foot is written whenever it was constructed, also with -1.0.
double PointSegmentDistance(const vector2D& p, const vector2D& a, const vector2D& b, vector2D* foot = nullptr);

struct MinMax {
  double min = 0.0;
  double max = 0.0;

  MinMax() = default;
  MinMax(double u, double v) : min(u < v ? u : v), max(u < v ? v : u) {}
};

// 0 when the intervals are disjoint; else 1 and their common part (touching
// intervals share one point).
int OverlapIntervals(const MinMax& first, const MinMax& second, MinMax& out);

// Within the coordinate range that the drawing code accepts.
inline bool InScreenRange(const vector2D& p) { return std::fabs(p.x) <= 32000.0 && std::fabs(p.y) <= 32000.0; }

// A segment, or the ray or line that carries it.
class Segment2D {
 public:
  vector2D origin;
  vector2D direction;  // end - origin; zero for a degenerate segment

  Segment2D() = default;
  Segment2D(const vector2D& a, const vector2D& b) : origin(a), direction(b - a) {}
  static Segment2D FromDirection(const vector2D& origin, const vector2D& direction) {
    Segment2D s;
    s.origin = origin;
    s.direction = direction;
    return s;
  }
  // Origin converted; the direction from differences taken in single precision.
  static Segment2D FromFloatPoints(const PointF& a, const PointF& b) {
    return FromDirection(vector2D::FromFloatPoint(a), vector2D(float(b.x - a.x), float(b.y - a.y)));
  }
  static Segment2D FromPolar(const vector2D& origin, double length, double angle) {
    return FromDirection(origin, vector2D(length * std::cos(angle), length * std::sin(angle)));
  }

  vector2D End() const { return origin + direction; }

  // True when the point lies on the side the direction turns to
  // counterclockwise with y up (the right-hand side on a y-down screen).
  bool IsRightOf(const vector2D& p) const { return direction.Cross(origin - p) < -1e-9; }
  // |(p - origin) x direction| < 1e-6; the tolerance scales with the length.
  bool IsOnLine(const vector2D& p) const { return std::fabs((p - origin).Cross(direction)) < 1e-6; }
  // PointBetween(origin, p, end): 0 outside, 1 inside, 2 at an end.
  int Contains(const vector2D& p, double tolerance) const { return PointBetween(origin, p, End(), tolerance); }
  double DistanceTo(const vector2D& p, vector2D* foot = nullptr) const {
    return PointSegmentDistance(p, origin, End(), foot);
  }

  // 0: a segment is degenerate, or they are parallel without a shared end;
  // 1: a proper crossing inside both; 2: the lines cross outside a segment;
  // 3: they meet at an end (or parallel segments share an end within the
  // tolerance). `out` gets the crossing for 1 to 3.
  int Intersect(const Segment2D& other, vector2D& out, double tolerance) const;
  // The cross product of the unit directions (as vector2D::Normalize makes them) is
  // below 1e-9.
  bool IsParallelTo(const Segment2D& other) const {
    const double len1 = direction.Length(), len2 = other.direction.Length();
    return std::fabs((direction * (1.0 / len1)).Cross(other.direction * (1.0 / len2))) < 1e-9;
  }
  // Distance from p to the line carrying this segment; -1.0 when degenerate.
  double DistanceToLine(const vector2D& p) const;
  // Clears `foot`, then true when the perpendicular from p meets this segment
  // strictly inside it, the foot then being that crossing.
  bool PerpendicularFoot(const vector2D& p, vector2D& foot) const;
  // The common part of two collinear segments; 0 when disjoint or degenerate.
  int Overlap(const Segment2D& other, Segment2D& out) const;
  // The two points where the circle meets the line of this segment, when the
  // centre's foot lies inside the segment; 1, or 0.
  int CircleCrossings(const vector2D& centre, double radius, vector2D& a, vector2D& b) const;
  // As CircleCrossings, keeping the points on the segment: 0 none, 1 one (in
  // a), 2 both.
  int CircleCrossingsOnSegment(const vector2D& centre, double radius, vector2D& a, vector2D& b) const;
};

// point = centre + (point - centre) turned by angle.
void RotateAbout(vector2D& point, const vector2D& centre, double angle);

class Line3D {
 public:
  vector3D point;
  vector3D direction;

  Line3D() = default;
  Line3D(const vector3D& a, const vector3D& b) : point(a), direction(b - a) {}

  // Two planes (unit normals N and offsets d) that meet in this line.
  void AsPlanes(vector3D& n1, double& d1, vector3D& n2, double& d2) const;
  // The point of the line nearest p; p itself when the line is degenerate.
  vector3D Foot(const vector3D& p) const;
  // Distance from p to the line; -1.0 when the line is degenerate.
  double DistanceTo(const vector3D& p) const;
  // The shortest segment from this line to `other`; 0 when parallel.
  int ShortestSegment(const Line3D& other, Line3D& out) const;
};

class Plane3D {
 public:
  vector3D point;
  vector3D normal;

  Plane3D() = default;
  Plane3D(const vector3D& p, const vector3D& n) : point(p), normal(n) {}
  static Plane3D FromPoints(const vector3D& p, const vector3D& q, const vector3D& r) {
    return {p, (q - p).Cross(r - p)};
  }

  // n.X + d = 0 with n of unit length.
  void Equation(vector3D& n, double& d) const;
  // Where the line through p and q meets the plane; 0 when parallel.
  int IntersectLine(const vector3D& p, const vector3D& q, vector3D& out) const;
};

// Corners of a world box, numbered as drawn with y up: 1 upper left, 2 upper
// right, 3 lower right, 4 lower left. `flip` swaps ymax and ymin for boxes
// whose y grows downwards.
struct RectD {
  // Any number other than 1 to 3 gives corner 4.
  static vector2D Esquina(const BoxD& box, int corner, bool flip);
};

// Inline: the hot loop of clipping and polygon work.
inline int Segment2D::Intersect(const Segment2D& other, vector2D& out, double tolerance) const {
  const vector2D w0 = origin - other.origin;
  // A length below 1e-9 is degenerate. The double 1e-18 is exactly the least square
  // whose root reaches 1e-9, so the squares tell without taking the roots.
  if (direction.LengthSq() < 1e-18 || other.direction.LengthSq() < 1e-18) return 0;
  const double den = direction.y * other.direction.x - direction.x * other.direction.y;
  if (std::fabs(den) < 1e-8 && IsParallelTo(other)) {
    // Parallel: only shared ends within the tolerance count.
    const vector2D end = End(), other_end = other.End();
    if (vector2D::Distance(origin, other.origin) < tolerance || vector2D::Distance(origin, other_end) < tolerance) {
      out = origin;
      return 3;
    }
    if (vector2D::Distance(end, other_end) < tolerance || vector2D::Distance(end, other.origin) < tolerance) {
      out = end;
      return 3;
    }
    return 0;
  }
  const double t = (other.direction.y * w0.x - other.direction.x * w0.y) / den;
  // Worked on as a local: `out` might alias either segment.
  const vector2D start = origin, crossing = origin + direction * t;
  const vector2D end = End(), other_end = other.End(), other_origin = other.origin;
  out = crossing;
  // Outside either segment is 2 whatever the other says.
  const int m = PointBetween(start, crossing, end, tolerance);
  if (m == 0) return 2;
  const int n = PointBetween(other_origin, crossing, other_end, tolerance);
  if (n == 0) return 2;
  if (m == 2 || n == 2) return 3;
  return 1;
}

// Throws the maths error text as a const char*.
[[noreturn]] void MathError();
