// Plane and space vectors, angle and rounding helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/vectores.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Vectors, NormalizeRefusesShortVectorsAndLeavesThem) {
  struct Case {
    double x, y;
    int result;
    double ex, ey;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1e-10, 0, 0, 1e-10, 0},
      {9.9e-10, 0, 0, 9.9e-10, 0},  // just below the 1e-9 limit
      {1e-9, 0, 1, 1, 0},           // at the limit: accepted
      {3, 4, 1, 0.6, 0.8},
      {-5, 12, 1, -5.0 / 13, 12.0 / 13},
  };
  for (const Case& c : cases) {
    vector2D v(c.x, c.y);
    EXPECT_EQ(v.Normalize(), c.result) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(v.x, c.ex);
    EXPECT_DOUBLE_EQ(v.y, c.ey);
  }

  vector3D zero(0, 0, 0);
  EXPECT_EQ(zero.Normalize(), 0);
  EXPECT_EQ(zero.z, 0.0);
  vector3D v3(2, 3, 6);
  EXPECT_EQ(v3.Normalize(), 1);
  EXPECT_DOUBLE_EQ(v3.x, 2.0 / 7);
  EXPECT_DOUBLE_EQ(v3.z, 6.0 / 7);

  vector4D v4(1, 1, 1, 1);
  EXPECT_EQ(v4.Normalize(), 1);
  EXPECT_DOUBLE_EQ(v4[3], 0.5);
  vector4D tiny(1e-10, 0, 0, 0);
  EXPECT_EQ(tiny.Normalize(), 0);
  EXPECT_EQ(tiny[0], 1e-10);
}

TEST(Vectors, AngleToUsesSumOfAbsoluteDifferences) {
  struct Case {
    vector2D to;
    double degrees;
  };
  const Case cases[] = {
      {{0.0004, 0.0005}, 0.0},  // |dx| + |dy| = 0.0009: treated as the same point
      {{0.0005, 0.0005}, 45.0},  // sum 0.001 is no longer below the limit
      {{0, 1}, 90.0},
      {{-1, 0}, 180.0},
      {{0, -1}, -90.0},
      {{1, 1}, 45.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(vector2D(0, 0).AngleTo(c.to), c.degrees, 1e-12) << c.to.x << "," << c.to.y;
  // Measured from this point, not from the origin.
  EXPECT_NEAR(vector2D(10, 10).AngleTo({10, 5}), -90.0, 1e-12);
}

TEST(Vectors, PolarForms) {
  double length = -1, angle = -1;
  vector2D(0.000009, 0.000009).ToPolar(length, angle);
  EXPECT_EQ(length, 0.0);
  EXPECT_EQ(angle, 0.0);
  vector2D(0, 2).ToPolar(length, angle);
  EXPECT_DOUBLE_EQ(length, 2.0);
  EXPECT_DOUBLE_EQ(angle, kPi / 2);
  // Only one coordinate below 1e-5 is not enough.
  vector2D(0.00002, 0.000001).ToPolar(length, angle);
  EXPECT_GT(length, 0.0);

  const vector2Dpolar p(2.0, kPi / 6);
  EXPECT_DOUBLE_EQ(p.x, std::sqrt(3.0));
  EXPECT_DOUBLE_EQ(p.y, 1.0);
  EXPECT_DOUBLE_EQ(p.Angle(), kPi / 6);

  const vector3D s = vector3D::FromSpherical(2.0, kPi / 2, kPi / 6);
  EXPECT_NEAR(s.x, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(s.y, std::sqrt(3.0));
  EXPECT_DOUBLE_EQ(s.z, 1.0);
}

TEST(Vectors, RotateKeepsLengthAndSkipsTinyVectors) {
  vector2D tiny(5e-8, 5e-8);
  tiny.Rotate(1.0);
  EXPECT_EQ(tiny.x, 5e-8);
  EXPECT_EQ(tiny.y, 5e-8);

  vector2D v(1, 0);
  v.Rotate(kPi / 2);
  EXPECT_NEAR(v.x, 0.0, 1e-16);
  EXPECT_DOUBLE_EQ(v.y, 1.0);

  vector2D w(3, 4);
  w.Rotate(-2.5);
  EXPECT_DOUBLE_EQ(w.Length(), 5.0);
  EXPECT_NEAR(w.Angle(), std::atan2(4.0, 3.0) - 2.5, 1e-12);
}

TEST(Vectors, Perpendiculars) {
  EXPECT_EQ(vector2D(2, 3).Perpendicular().x, 3.0);
  EXPECT_EQ(vector2D(2, 3).Perpendicular().y, -2.0);

  struct Case {
    vector3D v, expected;
  };
  const Case cases[] = {
      {{1, 2, 3}, {2, -1, 0}},
      {{0, 0, 5}, {5, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{1e-6, 0, 1}, {1, 0, -1e-6}},      // |x| must exceed 1e-6
      {{2e-6, 0, 1}, {0, -2e-6, 0}},
      {{0, 1e-5, 1}, {1, 0, 0}},          // |y| must exceed 1e-5
      {{0, 2e-5, 1}, {2e-5, 0, 0}},
      {{0, 0, 1e-5}, {0, 0, 0}},          // |z| must exceed 1e-5 as well
  };
  for (const Case& c : cases) {
    const vector3D p = c.v.Perpendicular();
    EXPECT_EQ(p.x, c.expected.x) << c.v.x << "," << c.v.y << "," << c.v.z;
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.z, c.expected.z);
  }
}

TEST(Vectors, ArithmeticAndProducts) {
  const vector2D a(1, 2), b(4, -3);
  EXPECT_EQ((a + b).x, 5.0);
  EXPECT_EQ((a - b).y, 5.0);
  EXPECT_EQ(a.Dot(b), -2.0);
  EXPECT_EQ(a.Cross(b), -11.0);
  EXPECT_EQ(vector2D::DistanceSq(a, b), 34.0);
  EXPECT_EQ(a.Negate().y, -2.0);
  vector2D c = a;
  c += b;
  c -= a;
  EXPECT_EQ(c.x, b.x);
  EXPECT_EQ(c.y, b.y);

  const vector3D u(1, 0, 0), v(0, 1, 0);
  const vector3D w = u.Cross(v);
  EXPECT_EQ(w.z, 1.0);
  EXPECT_EQ(v.Cross(u).z, -1.0);
  // The plane distance ignores z.
  EXPECT_EQ(vector3D::Distance(vector3D(3, 4, 100), vector2D(0, 0)), 5.0);

  // Component by index: anything past the first (second) is the last coordinate.
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[7], 2.0);
  EXPECT_EQ(vector3D(1, 2, 3)[9], 3.0);

  EXPECT_EQ(vector5D(1, 2, 3, 4, 5).Dot(vector5D(1, 1, 1, 1, 1)), 15.0);
  EXPECT_EQ((vector4D(1, 2, 3, 4) - vector4D(1, 1, 1, 1)).Dot(vector4D(0, 0, 0, 1)), 3.0);
}

TEST(Vectors, DivisionByZeroFollowsIeee) {
  const vector2D v = vector2D(1, 0) / 0.0;
  EXPECT_EQ(v.x, kInf);
  EXPECT_TRUE(std::isnan(v.y));  // 0 * inf
  // The divisor is turned into a reciprocal once.
  const vector2D d = vector2D(1, 3) / 3.0;
  EXPECT_EQ(d.y, 3.0 * (1.0 / 3.0));
}

TEST(Vectors, NormalizeAngleKeepsItsBoundaries) {
  struct Case {
    double in, out;
  };
  const Case symmetric[] = {
      {3 * kPi / 2, -kPi / 2}, {kPi, kPi}, {-kPi, -kPi}, {-3 * kPi / 2, kPi / 2}, {0.5, 0.5}, {5 * kTwoPi + 1, 1},
  };
  for (const Case& c : symmetric) {
    double a = c.in;
    NormalizeAngle(a);
    EXPECT_NEAR(a, c.out, 1e-12) << c.in;
  }
  const Case positive[] = {
      {-kPi / 2, 3 * kPi / 2}, {kTwoPi, kTwoPi}, {0.0, 0.0}, {-kTwoPi, 0.0}, {kTwoPi + 1, 1}, {-0.25, kTwoPi - 0.25},
  };
  for (const Case& c : positive) {
    double a = c.in;
    NormalizeAngle2Pi(a);
    EXPECT_NEAR(a, c.out, 1e-12) << c.in;
  }
  // Exact boundaries come back bit for bit.
  double pi = kPi, two_pi = kTwoPi;
  NormalizeAngle(pi);
  NormalizeAngle2Pi(two_pi);
  EXPECT_EQ(pi, kPi);
  EXPECT_EQ(two_pi, kTwoPi);
}

TEST(Vectors, NormalizeAngleEndsOnHugeAndNonFiniteAngles) {
  for (double big : {1e15, -1e15, 1e300}) {
    double a = big, b = big;
    NormalizeAngle(a);
    NormalizeAngle2Pi(b);
    EXPECT_LE(std::fabs(a), kPi) << big;
    EXPECT_GE(b, 0.0);
    EXPECT_LE(b, kTwoPi);
  }
  // Past the stepping range the angle is reduced by whole turns all the same.
  double many_turns = 1000 * kTwoPi + 0.5;
  NormalizeAngle(many_turns);
  EXPECT_NEAR(many_turns, 0.5, 1e-9);
  double inf = kInf, nan = std::nan("");
  NormalizeAngle(inf);
  NormalizeAngle2Pi(nan);
  EXPECT_EQ(inf, kInf);
  EXPECT_TRUE(std::isnan(nan));
}

TEST(Vectors, RoundNearestSendsHalvesDown) {
  struct Case {
    double in, out;
  };
  const Case cases[] = {
      {2.5, 2}, {2.6, 3}, {2.4, 2}, {-2.5, -3}, {-2.4, -2}, {-2.6, -3}, {0.5, 0}, {-0.5, -1}, {7.0, 7}, {1e300, 1e300},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundNearest(c.in), c.out) << c.in;

  EXPECT_TRUE(IsNearInteger(3.00001, 1e-4));
  EXPECT_TRUE(IsNearInteger(-2.99999, 1e-4));
  EXPECT_FALSE(IsNearInteger(3.001, 1e-4));
  EXPECT_FALSE(IsNearInteger(3.0, 0.0));  // strict comparison
}

TEST(Vectors, FloatPointDistancesSubtractInSinglePrecision) {
  // 16777217 is not a float; 16777216 and 16777218 are, and their difference 2.
  const PointF a{16777216.0f, 0.0f}, b{16777218.0f, 0.0f};
  EXPECT_EQ(Distance(a, b), 2.0);
  EXPECT_EQ(Distance(PointF{0, 0}, PointF{3, 4}), 5.0);
  EXPECT_EQ(DistanceSq(PointF{1, 1}, PointF{4, 5}), 25.0);
  // A difference that rounds in single precision: 1e8 - 0.5 is 1e8 as a float
  // (spacing 8 there), 99999999.5 in double.
  const PointF c{1e8f, 0.0f}, d{0.5f, 0.0f};
  EXPECT_EQ(Distance(c, d), 1e8);
  EXPECT_EQ(DistanceSq(c, d), 1e16);
  EXPECT_EQ(vector2D::FromFloatPoint(PointF{0.1f, 0.0f}).x, double(0.1f));
}

}  // namespace
