// Plane and space geometry: segment tests, distances, intersections, lines and
// planes, corners and point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/geometria.h"
#include "core/lista_puntos.h"

namespace {

void ExpectNear(const vector2D& got, const vector2D& want, double tol, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
}

void ExpectNear(const vector3D& got, const vector3D& want, double tol, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
  EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(Geometry, PointBetweenTable) {
  struct Case {
    vector2D a, p, b;
    double tolerance;
    int expected;
  };
  const Case cases[] = {
      {{0, 0}, {5, 0}, {10, 0}, -1, 1},
      {{0, 0}, {12, 0}, {10, 0}, -1, 0},
      {{0, 0}, {-2, 0}, {10, 0}, -1, 0},
      {{0, 0}, {0, 0}, {10, 0}, -1, 2},
      {{0, 0}, {10, 0}, {10, 0}, -1, 2},
      {{0, 0}, {5, 3}, {10, 0}, -1, 1},   // only the sign of the dot product counts
      {{0, 0}, {5, 6}, {10, 0}, -1, 0},   // off the line far enough to see both ends ahead
      {{0, 0}, {5, 5}, {10, 0}, -1, 2},   // right angle: dot product 0
      {{0, 0}, {0.05, 0}, {10, 0}, 0.1, 2},  // a positive tolerance widens "at an end"
      {{0, 0}, {0.05, 0}, {10, 0}, -1, 1},
      // Degree-like span (short, |a.y| < 100): 1e-18 and 1e-12 instead of 1e-10 and 1e-5.
      {{0.1, 45.0}, {0.1 + 5e-11, 45.0}, {0.2, 45.0}, -1, 1},
      {{0.1, 145.0}, {0.1 + 5e-11, 145.0}, {0.2, 145.0}, -1, 2},
      {{0.1, 45.0}, {0.15, 45.0 + 0.04}, {0.2, 45.0}, -1, 1},
      {{0.1, 145.0}, {0.15, 145.0 + 0.04999}, {0.2, 145.0}, -1, 2},  // u.v = -1e-6, above -1e-5
      {{0.1, 45.0}, {0.15, 45.0 + 0.04999}, {0.2, 45.0}, -1, 1},     // but below -1e-12
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointBetween(c.a, c.p, c.b, c.tolerance), c.expected)
        << "(" << c.p.x << "," << c.p.y << ") between (" << c.a.x << "," << c.a.y << ") and (" << c.b.x << ","
        << c.b.y << ")";
}

TEST(Geometry, PointSegmentDistanceTable) {
  struct Case {
    vector2D p, a, b;
    double distance;
    bool foot_written;
    vector2D foot;
  };
  const Case cases[] = {
      {{5, 3}, {0, 0}, {10, 0}, 3, true, {5, 0}},
      {{5, -3}, {10, 0}, {0, 0}, 3, true, {5, 0}},
      {{15, 3}, {0, 0}, {10, 0}, -1.0, true, {15, 0}},  // foot beyond b
      {{10, 0}, {0, 0}, {10, 0}, 0, false, {}},         // at b
      {{0, 0}, {0, 0}, {10, 0}, -1.0, false, {}},       // at a: PointBetween says "at an end"
      {{4, 0}, {0, 0}, {10, 0}, 0, false, {}},          // on the segment
      {{14, 0}, {0, 0}, {10, 0}, -1.0, false, {}},      // on the line, outside
      {{0, 3}, {0, 0}, {10, 0}, -1.0, true, {0, 0}},    // foot exactly at a
      {{3, 4}, {1, 1}, {1, 1}, std::sqrt(13.0), false, {}},  // degenerate: the distance to b
  };
  for (const Case& c : cases) {
    vector2D foot(-99, -99);
    EXPECT_DOUBLE_EQ(PointSegmentDistance(c.p, c.a, c.b, &foot), c.distance) << c.p.x << "," << c.p.y;
    if (c.foot_written)
      ExpectNear(foot, c.foot, 1e-12);
    else
      EXPECT_EQ(foot.x, -99.0);
    EXPECT_DOUBLE_EQ(Segment2D(c.a, c.b).DistanceTo(c.p), c.distance);
  }
}

TEST(Geometry, IntersectTable) {
  struct Case {
    const char* what;
    vector2D a0, a1, b0, b1;
    double tolerance;
    int code;
    vector2D point;
  };
  const Case cases[] = {
      {"proper crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, -1, 1, {5, 5}},
      {"outside the first", {0, 0}, {1, 1}, {0, 10}, {10, 0}, -1, 2, {5, 5}},
      {"outside the second", {0, 10}, {10, 0}, {0, 0}, {1, 1}, -1, 2, {5, 5}},
      {"meet at ends", {0, 0}, {5, 5}, {5, 5}, {10, 0}, -1, 3, {5, 5}},
      {"end on the other's inside", {0, 0}, {5, 5}, {0, 10}, {10, 0}, -1, 3, {5, 5}},
      {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, -1, 0, {-7, -7}},
      {"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, -1, 0, {-7, -7}},
      {"parallel, shared origin", {0, 0}, {10, 0}, {0, 0}, {-5, 0}, 0.01, 3, {0, 0}},
      {"parallel, origin on other's end", {0, 0}, {10, 0}, {-5, 0}, {0.001, 0}, 0.01, 3, {0, 0}},
      {"parallel, shared end", {0, 0}, {10, 0}, {10, 0}, {20, 0}, 0.01, 3, {10, 0}},
      {"parallel, too far apart", {0, 0}, {10, 0}, {10.5, 0}, {20, 0}, 0.01, 0, {-7, -7}},
      {"zero length", {3, 3}, {3, 3}, {0, 10}, {10, 0}, -1, 0, {-7, -7}},
      {"zero length other", {0, 0}, {10, 10}, {4, 4}, {4, 4}, -1, 0, {-7, -7}},
  };
  for (const Case& c : cases) {
    vector2D out(-7, -7);
    EXPECT_EQ(Segment2D(c.a0, c.a1).Intersect(Segment2D(c.b0, c.b1), out, c.tolerance), c.code) << c.what;
    ExpectNear(out, c.point, 1e-12, c.what);
  }
}

TEST(Geometry, SidesAndLineTests) {
  const Segment2D s({0, 0}, {1, 0});
  EXPECT_TRUE(s.IsRightOf({0, 1}));
  EXPECT_FALSE(s.IsRightOf({0, -1}));
  EXPECT_FALSE(s.IsRightOf({5, 0}));
  EXPECT_FALSE(s.IsRightOf({0.5, 1e-10}));  // within 1e-9 of the line
  EXPECT_TRUE(Segment2D({0, 0}, {0, -1}).IsRightOf({1, 0}));

  EXPECT_TRUE(s.IsOnLine({7, 5e-7}));
  EXPECT_FALSE(s.IsOnLine({7, 2e-6}));
  // The tolerance scales with the direction's length.
  EXPECT_FALSE(Segment2D({0, 0}, {100, 0}).IsOnLine({7, 5e-7}));
  EXPECT_EQ(s.Contains({0.5, 0}, -1), 1);
  EXPECT_EQ(s.Contains({1, 0}, -1), 2);

  const Segment2D polar = Segment2D::FromPolar({1, 1}, 2, kPi / 2);
  ExpectNear(polar.End(), {1, 3}, 1e-15);
  const Segment2D floats = Segment2D::FromFloatPoints(PointF{1, 2}, PointF{4, 6});
  EXPECT_EQ(floats.direction.x, 3.0);
  EXPECT_EQ(floats.direction.y, 4.0);

  EXPECT_TRUE(InScreenRange({32000, -32000}));
  EXPECT_FALSE(InScreenRange({0, 32000.5}));
}

// Long-double references written from the geometric meaning, not from the code
// under test.
struct RefCrossing {
  bool defined;
  long double t, s;  // parameters along the first and the second segment
  long double x, y;
};

RefCrossing ReferenceCrossing(const vector2D& a0, const vector2D& a1, const vector2D& b0, const vector2D& b1) {
  const long double dx1 = (long double)a1.x - a0.x, dy1 = (long double)a1.y - a0.y;
  const long double dx2 = (long double)b1.x - b0.x, dy2 = (long double)b1.y - b0.y;
  // a0 + t d1 = b0 + s d2, by Cramer's rule.
  const long double det = dx1 * -dy2 - -dx2 * dy1;
  const long double rx = (long double)b0.x - a0.x, ry = (long double)b0.y - a0.y;
  if (det == 0) return {false, 0, 0, 0, 0};
  const long double t = (rx * -dy2 - -dx2 * ry) / det;
  const long double s = (dx1 * ry - dy1 * rx) / det;
  return {true, t, s, a0.x + t * dx1, a0.y + t * dy1};
}

TEST(Geometry, RandomIntersectionsAgreeWithLongDoubleReference) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  int compared = 0, proper = 0;
  for (int i = 0; i < 10000; ++i) {
    const vector2D a0(u(rng), u(rng)), a1(u(rng), u(rng)), b0(u(rng), u(rng)), b1(u(rng), u(rng));
    const RefCrossing ref = ReferenceCrossing(a0, a1, b0, b1);
    if (!ref.defined) continue;
    // Away from the ends and from parallel lines the classification is clear-cut.
    const long double margin = 1e-6;
    const auto inside = [&](long double v) { return v > margin && v < 1 - margin; };
    const auto outside = [&](long double v) { return v < -margin || v > 1 + margin; };
    int expected;
    if (inside(ref.t) && inside(ref.s))
      expected = 1;
    else if (outside(ref.t) || outside(ref.s))
      expected = 2;
    else
      continue;
    vector2D out;
    ASSERT_EQ(Segment2D(a0, a1).Intersect(Segment2D(b0, b1), out, -1), expected) << i;
    const double scale = std::max({1.0, std::fabs((double)ref.x), std::fabs((double)ref.y)});
    // Crossings far outside come from nearly parallel lines; compare where well posed.
    if (std::fabs((double)ref.t) < 100) {
      EXPECT_NEAR(out.x, (double)ref.x, 1e-9 * scale) << i;
      EXPECT_NEAR(out.y, (double)ref.y, 1e-9 * scale) << i;
    }
    ++compared;
    proper += expected == 1;
  }
  EXPECT_GT(compared, 9900);
  EXPECT_GT(proper, 1000);
}

TEST(Geometry, RandomPointBetweenAgreesWithLongDoubleReference) {
  std::mt19937_64 rng(7);
  // Metre-like coordinates, and degree-like short spans that switch tolerances.
  struct Setting {
    double lo, hi, span;
    double angle_tolerance;
  } settings[] = {{-1e5, 1e5, 1000.0, 1e-5}, {30.0, 60.0, 0.01, 1e-12}};
  for (const Setting& st : settings) {
    std::uniform_real_distribution<double> pos(st.lo, st.hi), off(-st.span, st.span), t(-0.5, 1.5);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 10000; ++i) {
      const vector2D a(pos(rng), pos(rng));
      const vector2D b(a.x + off(rng), a.y + off(rng));
      const double k = t(rng), side = off(rng) * 0.2;
      // A point near the line, at k along it and pushed a little to the side.
      const vector2D p(a.x + k * (b.x - a.x) - side * (b.y - a.y) / st.span,
                       a.y + k * (b.y - a.y) + side * (b.x - a.x) / st.span);
      const long double dot = ((long double)a.x - p.x) * ((long double)b.x - p.x) +
                              ((long double)a.y - p.y) * ((long double)b.y - p.y);
      // Leave out what lies within rounding of the angle tolerance.
      if (std::fabs((double)dot + st.angle_tolerance) < 1e3 * st.angle_tolerance) continue;
      const int expected = dot < -st.angle_tolerance ? 1 : 0;
      ASSERT_EQ(PointBetween(a, p, b, -1), expected) << i;
      ++counts[expected];
    }
    EXPECT_GT(counts[0], 2000);
    EXPECT_GT(counts[1], 2000);
  }
}

TEST(Geometry, RandomPointSegmentDistancesAgreeWithLongDoubleReference) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  int inside = 0, outside = 0;
  for (int i = 0; i < 10000; ++i) {
    const vector2D a(u(rng), u(rng)), b(u(rng), u(rng)), p(u(rng), u(rng));
    const long double dx = (long double)b.x - a.x, dy = (long double)b.y - a.y;
    const long double len2 = dx * dx + dy * dy;
    const long double t = (((long double)p.x - a.x) * dx + ((long double)p.y - a.y) * dy) / len2;
    const long double dist = std::fabs(((long double)p.x - a.x) * dy - ((long double)p.y - a.y) * dx) / std::sqrt(len2);
    // Feet within a hair of an end, or points nearly on the line, are left out.
    if (std::fabs(t * (1 - t)) * len2 < 1.0 || dist < 1e-3) continue;
    vector2D foot;
    const double got = PointSegmentDistance(p, a, b, &foot);
    if (t > 0 && t < 1) {
      EXPECT_NEAR(got, (double)dist, 1e-9 * std::max(1.0, (double)dist)) << i;
      EXPECT_NEAR(foot.x, (double)(a.x + t * dx), 1e-8) << i;
      EXPECT_NEAR(foot.y, (double)(a.y + t * dy), 1e-8) << i;
      ++inside;
    } else {
      EXPECT_EQ(got, -1.0) << i;
      ++outside;
    }
  }
  EXPECT_GT(inside, 2000);
  EXPECT_GT(outside, 2000);
}

TEST(Geometry, DistanceToLineFootAndOverlap) {
  const Segment2D s({0, 0}, {10, 0});
  EXPECT_DOUBLE_EQ(s.DistanceToLine({25, 4}), 4.0);  // the line, not the segment
  EXPECT_DOUBLE_EQ(s.DistanceToLine({5, -3}), 3.0);
  EXPECT_EQ(Segment2D({1, 1}, {1, 1}).DistanceToLine({5, 5}), -1.0);  // degenerate

  // The foot counts on both sides of the segment and at any distance.
  struct Case {
    vector2D p;
    bool found;
    vector2D foot;
  };
  const Case feet[] = {
      {{5, 3}, true, {5, 0}}, {{5, -3}, true, {5, 0}}, {{5, 300}, true, {5, 0}},
      {{12, 3}, false, {0, 0}}, {{0, 3}, false, {0, 0}},
  };
  for (const Case& c : feet) {
    vector2D foot(9, 9);
    EXPECT_EQ(s.PerpendicularFoot(c.p, foot), c.found) << c.p.x << "," << c.p.y;
    ExpectNear(foot, c.foot, 1e-12);
  }

  Segment2D common;
  ASSERT_EQ(s.Overlap(Segment2D({15, 0}, {4, 0}), common), 1);
  ExpectNear(common.origin, {4, 0}, 1e-12);
  ExpectNear(common.End(), {10, 0}, 1e-12);
  ASSERT_EQ(s.Overlap(Segment2D({-5, 0}, {0, 0}), common), 1);  // touching in one point
  ExpectNear(common.origin, {0, 0}, 1e-12);
  ExpectNear(common.direction, {0, 0}, 1e-12);
  EXPECT_EQ(s.Overlap(Segment2D({11, 0}, {20, 0}), common), 0);
  EXPECT_EQ(s.Overlap(Segment2D({-9, 0}, {-1, 0}), common), 0);
  EXPECT_EQ(Segment2D({2, 2}, {2, 2}).Overlap(Segment2D({2, 2}, {3, 2}), common), 0);

  struct Interval {
    MinMax a, b;
    int result;
    double lo, hi;
  };
  const Interval intervals[] = {
      {{0, 5}, {3, 9}, 1, 3, 5}, {{5, 0}, {9, 3}, 1, 3, 5}, {{0, 5}, {5, 9}, 1, 5, 5}, {{0, 5}, {6, 9}, 0, 0, 0},
      {{0, 10}, {2, 3}, 1, 2, 3},
  };
  for (const Interval& c : intervals) {
    MinMax out;
    EXPECT_EQ(OverlapIntervals(c.a, c.b, out), c.result);
    if (c.result) {
      EXPECT_EQ(out.min, c.lo);
      EXPECT_EQ(out.max, c.hi);
    }
  }
}

TEST(Geometry, CircleCrossings) {
  const Segment2D s({0, 0}, {10, 0});
  vector2D a, b;
  ASSERT_EQ(s.CircleCrossings({5, 3}, 5, a, b), 1);
  ExpectNear(a, {9, 0}, 1e-12);
  ExpectNear(b, {1, 0}, 1e-12);
  EXPECT_EQ(s.CircleCrossingsOnSegment({5, -3}, 5, a, b), 2);
  EXPECT_EQ(s.CircleCrossings({5, 6}, 5, a, b), 0);                 // too far
  EXPECT_EQ(s.CircleCrossings({12, 0.5}, 5, a, b), 0);              // foot beyond the end
  EXPECT_EQ(Segment2D({0, 0}, {5e-5, 0}).CircleCrossings({0, 0}, 1, a, b), 0);  // too short

  // Only one crossing on the segment: it ends up in a.
  ASSERT_EQ(s.CircleCrossingsOnSegment({2, 0}, 3, a, b), 1);
  ExpectNear(a, {5, 0}, 1e-12);
  ASSERT_EQ(s.CircleCrossingsOnSegment({8, 0}, 3, a, b), 1);
  ExpectNear(a, {5, 0}, 1e-12);
  EXPECT_EQ(Segment2D({0, 0}, {1, 0}).CircleCrossingsOnSegment({0.5, 0}, 3, a, b), 0);

  vector2D p(2, 1);
  RotateAbout(p, {1, 1}, kPi / 2);
  ExpectNear(p, {1, 2}, 1e-15);
}

TEST(Geometry, LinesAndPlanesInSpace) {
  const Plane3D plane({0, 0, 5}, {0, 0, 2});
  vector3D hit(-1, -1, -1);
  ASSERT_EQ(plane.IntersectLine({1, 2, 0}, {1, 2, 1}, hit), 1);
  ExpectNear(hit, {1, 2, 5}, 1e-12);
  ASSERT_EQ(plane.IntersectLine({1, 2, 0}, {2, 4, 1}, hit), 1);  // slanted
  ExpectNear(hit, {6, 12, 5}, 1e-12);
  hit = vector3D(-1, -1, -1);
  EXPECT_EQ(plane.IntersectLine({0, 0, 0}, {1, 1, 0}, hit), 0);  // parallel
  EXPECT_EQ(hit.x, -1.0);

  const Plane3D three = Plane3D::FromPoints({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
  vector3D n;
  double d;
  three.Equation(n, d);
  ExpectNear(n, {0, 0, 1}, 1e-15);
  EXPECT_DOUBLE_EQ(d, -1.0);

  // Planes of a line: unit normals at right angles to the line, through its point.
  const Line3D line({1, 2, 3}, {2, 4, 7});
  vector3D n1, n2;
  double d1, d2;
  line.AsPlanes(n1, d1, n2, d2);
  EXPECT_NEAR(n1.Length(), 1.0, 1e-15);
  EXPECT_NEAR(n2.Length(), 1.0, 1e-15);
  EXPECT_NEAR(n1.Dot(line.direction), 0.0, 1e-14);
  EXPECT_NEAR(n2.Dot(line.direction), 0.0, 1e-14);
  EXPECT_NEAR(n1.Dot({2, 4, 7}) + d1, 0.0, 1e-14);
  EXPECT_NEAR(n2.Dot({2, 4, 7}) + d2, 0.0, 1e-14);

  const Line3D x_axis({0, 0, 0}, {1, 0, 0});
  ExpectNear(x_axis.Foot({3, 4, 0}), {3, 0, 0}, 1e-14);
  EXPECT_NEAR(x_axis.DistanceTo({3, 4, 0}), 4.0, 1e-14);
  const Line3D point_line({1, 1, 1}, {1, 1, 1});
  ExpectNear(point_line.Foot({3, 4, 5}), {3, 4, 5}, 0);
  EXPECT_EQ(point_line.DistanceTo({3, 4, 5}), -1.0);

  Line3D shortest;
  ASSERT_EQ(x_axis.ShortestSegment(Line3D({0, 0, 1}, {0, 1, 1}), shortest), 1);
  ExpectNear(shortest.point, {0, 0, 0}, 1e-15);
  ExpectNear(shortest.point + shortest.direction, {0, 0, 1}, 1e-15);
  ASSERT_EQ(x_axis.ShortestSegment(Line3D({5, 1, 2}, {5, 2, 3}), shortest), 1);
  ExpectNear(shortest.point, {5, 0, 0}, 1e-14);
  ExpectNear(shortest.point + shortest.direction, {5, -0.5, 0.5}, 1e-14);
  EXPECT_EQ(x_axis.ShortestSegment(Line3D({0, 1, 0}, {3, 1, 0}), shortest), 0);
}

TEST(Geometry, BoxCornersAndMathError) {
  const BoxD box(0, 10, 20, 5);
  struct Case {
    int corner;
    bool flip;
    vector2D expected;
  };
  const Case cases[] = {
      {1, false, {0, 20}}, {1, true, {0, 5}},   {2, false, {10, 20}}, {2, true, {10, 5}},
      {3, false, {10, 5}}, {3, true, {10, 20}}, {4, false, {0, 5}},   {4, true, {0, 20}},
  };
  for (const Case& c : cases) {
    const vector2D p = RectD::Esquina(box, c.corner, c.flip);
    EXPECT_EQ(p.x, c.expected.x) << c.corner << c.flip;
    EXPECT_EQ(p.y, c.expected.y) << c.corner << c.flip;
  }

  try {
    MathError();
    FAIL() << "no exception";
  } catch (const char* text) {
    EXPECT_STREQ(text, "An error occurred in maths function: ");
  }
}

TEST(Geometry, PointLists) {
  ListaPuntos ring;
  CloseRing(ring);
  EXPECT_EQ(ring.Count(), 0);
  AddPoint(ring, {0, 0});
  AddPoint(ring, {1, 0});
  AddPoint(ring, {1, 1});
  CloseRing(ring);
  ASSERT_EQ(ring.Count(), 4);
  EXPECT_EQ(ring[3].x, 0.0);
  EXPECT_EQ(ring[3].y, 0.0);
  EXPECT_NE(ring.At(3), ring.At(0));  // a copy

  // Copies of the present elements only.
  ListaPuntos gappy;
  AddPoint(gappy, {5, 5});
  gappy.Grow(2);
  AddPoint(gappy, {6, 6});
  ListaPuntos all;
  AppendPoints(all, gappy);
  ASSERT_EQ(all.Count(), 2);
  EXPECT_EQ(all[1].x, 6.0);

  for (int n : {0, 1, 4, 5}) {
    ListaPuntos list;
    for (int i = 0; i < n; ++i) AddPoint(list, {double(i), 0});
    ReversePoints(list);
    for (int i = 0; i < n; ++i) EXPECT_EQ(list[i].x, double(n - 1 - i)) << n;
  }

  // A zigzag crossed by a horizontal segment: first crossing, first two.
  ListaPuntos zigzag;
  for (const vector2D& p : {vector2D(0, 0), vector2D(2, 4), vector2D(4, 0), vector2D(6, 4)}) AddPoint(zigzag, p);
  const Segment2D cut({-1, 2}, {10, 2});
  vector2D first, second;
  ASSERT_EQ(FirstCrossing(zigzag, cut, first), 1);
  ExpectNear(first, {1, 2}, 1e-12);
  ASSERT_EQ(FirstTwoCrossings(zigzag, cut, first, second), 2);
  ExpectNear(first, {1, 2}, 1e-12);
  ExpectNear(second, {3, 2}, 1e-12);
  ASSERT_EQ(FirstTwoCrossings(zigzag, Segment2D({4.5, 2}, {10, 2}), first, second), 1);
  ExpectNear(first, {5, 2}, 1e-12);
  EXPECT_EQ(FirstCrossing(zigzag, Segment2D({0, 5}, {10, 5}), first), 0);
  // Touching a vertex counts for the first crossing (result 3) but not for the pair.
  ASSERT_EQ(FirstCrossing(zigzag, Segment2D({2, 4}, {2, 9}), first), 1);
  ExpectNear(first, {2, 4}, 1e-12);
  EXPECT_EQ(FirstTwoCrossings(zigzag, Segment2D({2, 4}, {2, 9}), first, second), 0);
}

// The degenerate test of Intersect (length below 1e-9) compares squares: it must
// decide exactly as the lengths do, also at the last bits around the boundary.
TEST(Geometry, IntersectDegenerateBoundaryFollowsTheLength) {
  std::mt19937 rng(1212);
  std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
  for (int i = -40; i <= 40; ++i) {
    double d = 1e-9;
    for (int k = 0; k < std::abs(i); ++k) d = std::nextafter(d, i < 0 ? 0.0 : 1.0);
    for (int r = 0; r < 20; ++r) {
      const double t = r == 0 ? 0.0 : angle(rng);
      const Segment2D tiny = Segment2D::FromDirection({0, 0}, {d * std::cos(t), d * std::sin(t)});
      // A long segment across the tiny one's middle, at right angles to it.
      const vector2D mid = tiny.direction * 0.5;
      const vector2D across(-std::sin(t), std::cos(t));
      const Segment2D crossing(mid - across, mid + across);
      vector2D out;
      const bool degenerate = tiny.direction.Length() < 1e-9;
      EXPECT_EQ(tiny.Intersect(crossing, out, -1.0) == 0, degenerate) << i << " " << t;
      EXPECT_EQ(crossing.Intersect(tiny, out, -1.0) == 0, degenerate) << i << " " << t;
    }
  }
}

}  // namespace
