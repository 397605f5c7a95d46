/*
 * Works out distances, feet, overlaps and crossings for segments, lines and planes. The plane work
 * rests on Segment2D::Intersect and PointBetween: a perpendicular is laid through the point,
 * crossed with the segment's line, and the crossing is then tested for lying inside. The work in
 * space turns a line into two planes and solves three plane equations with TMatriz3. No state is
 * kept between calls.
 */
#include "core/geometria.h"

#include <algorithm>

#include "core/matriz.h"

// Measured from b: a point at b gives 0 at once, while a point (or foot) at a
// is "at an end" for PointBetween and gives -1.0.
double PointSegmentDistance(const vector2D& p, const vector2D& a, const vector2D& b, vector2D* foot) {
  const vector2D ab = b - a;
  const double len_ab = ab.Length();
  const vector2D pb = b - p;
  if (len_ab < 1e-5) return pb.Length();
  const double len_pb = pb.Length();
  if (len_pb < 1e-5) return 0.0;
  const vector2D u = pb / len_pb;
  const vector2D v = ab / len_ab;
  const double sine = std::fabs(u.Cross(v));
  if (sine < 1e-6) return PointBetween(a, p, b, -1.0) == 1 ? 0.0 : -1.0;
  const double d = sine * len_pb;
  // Rounding can bring this difference slightly below zero, which would make the root NaN.
  const double t = std::max(0.0, len_pb * len_pb - d * d);
  const double s = std::sqrt(t);
  // The root has lost the side of b on which the foot lies, so both are built and the nearer one
  // taken. For a (0,0), b (10,0), p (4,3): d is 3, s is 6, the candidates are x = 16 and x = 4,
  // and 4 wins.
  const vector2D f1 = b + v * s;
  const vector2D f2 = b - v * s;
  const vector2D f = vector2D::DistanceSq(f1, p) < vector2D::DistanceSq(f2, p) ? f1 : f2;
  if (foot) *foot = f;
  return PointBetween(a, f, b, -1.0) == 1 ? d : -1.0;
}

int OverlapIntervals(const MinMax& first, const MinMax& second, MinMax& out) {
  if (first.max < second.min || second.max < first.min) return 0;
  out = MinMax(std::max(first.min, second.min), std::min(first.max, second.max));
  return 1;
}

double Segment2D::DistanceToLine(const vector2D& p) const {
  vector2D crossing;
  // Result 2 is welcome here: the perpendicular is only a short piece, so the crossing normally
  // lies outside it.
  if (!Intersect(FromDirection(p, direction.Perpendicular()), crossing, -1.0)) return -1.0;
  return vector2D::Distance(p, crossing);
}

bool Segment2D::PerpendicularFoot(const vector2D& p, vector2D& foot) const {
  foot = vector2D(0.0, 0.0);
  vector2D crossing;
  // The crossing of the two lines, whichever side of the segment p lies on.
  if (!Intersect(FromDirection(p, direction.Perpendicular()), crossing, -1.0)) return false;
  // A foot at an end gives 2 and is refused too.
  if (Contains(crossing, -1.0) != 1) return false;
  foot = crossing;
  return true;
}

// Turns both segments into intervals along this one, measured from its origin. Nothing checks that
// they are collinear; the caller must know it. A segment from 0 to 10 and another from 15 back to
// 6 give 6 to 10, as MinMax sorts the ends.
int Segment2D::Overlap(const Segment2D& other, Segment2D& out) const {
  const double length = direction.Length();
  const auto position = [&](const vector2D& q) {
    const double dist = vector2D::Distance(q, origin);
    return (q - origin).Dot(direction) < 0.0 ? -dist : dist;
  };
  MinMax common;
  if (!OverlapIntervals(MinMax(0.0, length), MinMax(position(other.origin), position(other.End())), common))
    return 0;
  vector2D unit = direction;
  if (!unit.Normalize()) return 0;
  out = Segment2D(origin + unit * common.min, origin + unit * common.max);
  return 1;
}

int Segment2D::CircleCrossings(const vector2D& centre, double radius, vector2D& a, vector2D& b) const {
  if (direction.Length() < 0.0001) return 0;
  vector2D foot;
  if (!PerpendicularFoot(centre, foot)) return 0;
  const double h = vector2D::Distance(centre, foot);
  if (h > radius) return 0;
  // Half the chord: radius 5 and h 3 give 4. A tangent has k = 0, so a and b coincide.
  const double k = std::sqrt(radius * radius - h * h);
  vector2D unit = direction;
  unit.Normalize();
  a = foot + unit * k;
  b = foot - unit * k;
  return 1;
}

int Segment2D::CircleCrossingsOnSegment(const vector2D& centre, double radius, vector2D& a, vector2D& b) const {
  // From here on a and b are already written, even if the answer becomes 0.
  if (!CircleCrossings(centre, radius, a, b)) return 0;
  const bool on_a = Contains(a, -1.0) != 0;
  const bool on_b = Contains(b, -1.0) != 0;
  if (on_a && on_b) return 2;
  if (on_a) return 1;
  if (on_b) {
    a = b;
    return 1;
  }
  return 0;
}

void RotateAbout(vector2D& point, const vector2D& centre, double angle) {
  vector2D d = point - centre;
  d.Rotate(angle);
  point = centre + d;
}

// Both normals are perpendicular to the direction, so both planes contain the line.
void Line3D::AsPlanes(vector3D& n1, double& d1, vector3D& n2, double& d2) const {
  const vector3D q = direction.Perpendicular();
  const vector3D r = q.Cross(direction);
  n1 = q;
  n1.Normalize();
  n2 = r;
  n2.Normalize();
  d1 = -point.Dot(n1);
  d2 = -point.Dot(n2);
}

vector3D Line3D::Foot(const vector3D& p) const {
  vector3D foot;
  if (!Plane3D(p, direction).IntersectLine(point, point + direction, foot)) return p;
  return foot;
}

double Line3D::DistanceTo(const vector3D& p) const {
  vector3D foot;
  // The failure needs its own value, as Foot's answer p would read as distance 0.
  if (!Plane3D(p, direction).IntersectLine(point, point + direction, foot)) return -1.0;
  return vector3D::Distance(p, foot);
}

int Line3D::ShortestSegment(const Line3D& other, Line3D& out) const {
  const vector3D& e = direction;
  const vector3D& f = other.direction;
  // Requires the joining segment to be perpendicular to both lines. The unknowns are ordered with
  // other's parameter first, hence st.y for this line and st.x for the other. The determinant is
  // the squared length of e x f, zero for parallel lines.
  const TMatriz2 m(e.Dot(f), -e.Dot(e), f.Dot(f), -f.Dot(e));
  TMatriz2 inv;
  if (!m.Inverse(inv)) return 0;
  const vector2D st = inv.Transform(vector2D(e.Dot(point) - e.Dot(other.point), f.Dot(point) - f.Dot(other.point)));
  out = Line3D(point + e * st.y, other.point + f * st.x);
  return 1;
}

void Plane3D::Equation(vector3D& n, double& d) const {
  n = normal;
  n.Normalize();
  d = -point.Dot(n);
}

int Plane3D::IntersectLine(const vector3D& p, const vector3D& q, vector3D& out) const {
  vector3D n0, n1, n2;
  double d0, d1, d2;
  Equation(n0, d0);
  Line3D(p, q).AsPlanes(n1, d1, n2, d2);
  TMatriz3 m;
  m.SetFila(0, n0);
  m.SetFila(1, n1);
  m.SetFila(2, n2);
  TMatriz3 inv;
  // With unit normals the determinant is, up to sign, the sine of the angle between line and
  // plane, so the distance from p to q does not affect the test.
  if (!m.Inverse(inv)) return 0;
  out = inv.Transform(vector3D(-d0, -d1, -d2));
  return 1;
}

vector2D RectD::Esquina(const BoxD& box, int corner, bool flip) {
  const double upper = flip ? box.ymin : box.ymax;
  const double lower = flip ? box.ymax : box.ymin;
  switch (corner) {
    case 1: return {box.xmin, upper};
    case 2: return {box.xmax, upper};
    case 3: return {box.xmax, lower};
    default: return {box.xmin, lower};
  }
}

void MathError() {
  // Handlers must catch const char*; the text is a literal and must not be freed.
  throw static_cast<const char*>("An error occurred in maths function: ");
}
