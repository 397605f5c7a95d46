// Fixed-size and general matrices, checked against Eigen.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "core/fatal.h"
#include "core/matriz.h"
#include "core/matriz_nm.h"

namespace {

// Each test feeds the same numbers to a matrix class and to Eigen, or to a case worked out by
// hand, and compares the two. The ToEigen overloads copy a matrix out into an Eigen one, and
// RelError turns the difference into a single number to hold against a tolerance. The random tests
// use fixed seeds, so a failing case number can be reproduced. Where a call may refuse its input,
// the output is first filled with a marker value, which must still be there afterwards. Many
// checks rely on a default-constructed TMatriz3 or TMatriz4 being the identity.
template <int N>
using EMat = Eigen::Matrix<double, N, N, Eigen::RowMajor>;

template <int N>
EMat<N> ToEigen(const double (&m)[N][N]) {
  EMat<N> e;
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) e(r, c) = m[r][c];
  return e;
}

// The generator comes in by reference, so successive calls continue one stream and a and b get
// different values.
template <int N>
void FillRandom(double (&m)[N][N], std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) m[r][c] = u(rng);
}

// Max |a - b| relative to the size of b.
template <class A, class B>
double RelError(const A& a, const B& b) {
  // The floor of 1.0 makes this an absolute error when b is small and avoids dividing by zero.
  // With a largest element of 50 in b, a difference of 5e-13 counts as 1e-14; with a largest
  // element of 0.001 it stays 5e-13.
  return (a - b).cwiseAbs().maxCoeff() / std::max(1.0, b.cwiseAbs().maxCoeff());
}

// Products and inverses of 1,000 random matrices of one size against Eigen.
template <class M, int N>
void CheckAgainstEigen(bool has_inverse) {
  std::mt19937_64 rng(1234 + N);
  int inverted = 0;
  for (int i = 0; i < 1000; ++i) {
    M a, b;
    FillRandom<N>(a.m, rng);
    FillRandom<N>(b.m, rng);
    const EMat<N> ea = ToEigen<N>(a.m), eb = ToEigen<N>(b.m);
    // The test is made at compile time, so the size 2 instantiation never needs a two-argument
    // Product.
    if constexpr (N > 2) {
      M p;
      a.Product(b, p);
      // EMat<N>(...) evaluates Eigen's lazy product once, before RelError reads it twice.
      EXPECT_LT(RelError(ToEigen<N>(p.m), EMat<N>(ea * eb)), 1e-13) << "size " << N << " case " << i;
    }
    // The run-time flag alone would not be enough: the call to Inverse would still have to compile
    // for the 5 x 5 type, so this branch is dropped at compile time.
    if constexpr (N < 5) {
      if (!has_inverse) continue;
      M inv;
      // A failed ASSERT returns from this helper only; the calling test goes on with the next
      // size.
      ASSERT_EQ(a.Inverse(inv), 1);
      const EMat<N> reference = ea.inverse();
      // Random matrices can be ill-conditioned: scale the tolerance by the condition.
      const double cond = ea.norm() * reference.norm();
      EXPECT_LT(RelError(ToEigen<N>(inv.m), reference), 1e-14 * cond) << "size " << N << " case " << i;
      ++inverted;
    }
  }
  if (has_inverse) {
    EXPECT_EQ(inverted, 1000);
  }
}

TEST(Matrices, RandomProductsAndInversesAgreeWithEigen) {
  CheckAgainstEigen<TMatriz2, 2>(true);
  CheckAgainstEigen<TMatriz3, 3>(true);
  CheckAgainstEigen<TMatriz4, 4>(true);
  // The 5 x 5 type takes part with its product only.
  CheckAgainstEigen<TMatriz5, 5>(false);
}

TEST(Matrices, CramerSolveAgreesWithEigen) {
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int i = 0; i < 1000; ++i) {
    TMatriz3 a;
    FillRandom<3>(a.m, rng);
    const vector3D b(u(rng), u(rng), u(rng));
    vector3D x;
    ASSERT_EQ(a.Solve(b, x), 1);
    const EMat<3> ea = ToEigen<3>(a.m);
    // LU with full pivoting takes a different route from Cramer's rule, so an error shared by both
    // sides is unlikely.
    const Eigen::Vector3d ex = ea.fullPivLu().solve(Eigen::Vector3d(b.x, b.y, b.z));
    const double cond = ea.norm() * ea.inverse().norm();
    EXPECT_LT(RelError(Eigen::Vector3d(x.x, x.y, x.z), ex), 1e-14 * cond) << i;
  }
}

// Integer matrices whose rows are dependent have a determinant of exactly 0.
TEST(Matrices, DependentRowsAreRefusedAndTheOutputKept) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> u(-9, 9);
  for (int i = 0; i < 1000; ++i) {
    TMatriz3 a;
    TMatriz4 b;
    for (int c = 0; c < 3; ++c) a.m[0][c] = u(rng), a.m[1][c] = u(rng);
    // Rows (1, 2, 3) and (4, 5, 6) give (-2, -1, 0). The entries stay within 27 here and within 36
    // in the 4 x 4 case, so all products are whole numbers that a double holds exactly, and no
    // rounding can lift the determinant off 0.
    for (int c = 0; c < 3; ++c) a.m[2][c] = a.m[0][c] * 2 - a.m[1][c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) b.m[r][c] = u(rng);
    for (int c = 0; c < 4; ++c) b.m[3][c] = b.m[0][c] + b.m[2][c] * 3;
    TMatriz3 out3;
    // The marker sits off the diagonal, where neither a default identity nor a cleared matrix
    // would hold 42.
    out3.m[1][2] = 42.0;
    TMatriz4 out4;
    out4.m[3][0] = 42.0;
    vector3D x(7, 7, 7);
    EXPECT_EQ(a.Inverse(out3), 0);
    EXPECT_EQ(a.Solve(vector3D(1, 2, 3), x), 0);
    EXPECT_EQ(b.Inverse(out4), 0);
    EXPECT_EQ(out3.m[1][2], 42.0);
    EXPECT_EQ(out4.m[3][0], 42.0);
    EXPECT_EQ(x.x, 7.0);
  }
}

TEST(Matrices, SingularThresholdsPerSize) {
  // Diagonal matrices with the determinant on either side of each threshold.
  struct Case {
    const char* what;
    double det;
    int expected;
  };
  // The limits differ by operation as well as by size: a 3 x 3 determinant of 1e-8 is accepted by
  // Inverse, while Solve already refuses 1e-7. Sharing one limit between them would break these
  // cases.
  const Case inverse2[] = {{"2x2", 1e-13, 0}, {"2x2", 2e-12, 1}};
  const Case inverse3[] = {{"3x3", 1e-13, 0}, {"3x3", 2e-12, 1}, {"3x3", 1e-8, 1}};
  const Case inverse4[] = {{"4x4", 1e-8, 0}, {"4x4", 9.9e-8, 0}, {"4x4", 2e-7, 1}};
  const Case solve3[] = {{"solve", 1e-7, 0}, {"solve", 2e-6, 1}};
  for (const Case& c : inverse2) {
    const TMatriz2 m(1, 0, 0, c.det);
    TMatriz2 out(9, 9, 9, 9);
    EXPECT_EQ(m.Inverse(out), c.expected) << c.what << " " << c.det;
    // The inverse of diag(1, det) ends in 1 / det, so this one element shows either the result or
    // the untouched 9.
    EXPECT_EQ(out.m[1][1], c.expected ? 1.0 / c.det : 9.0);
  }
  for (const Case& c : inverse3) {
    const TMatriz3 m(1, 0, 0, 0, 1, 0, 0, 0, c.det);
    TMatriz3 out;
    out.m[0][1] = 9;
    EXPECT_EQ(m.Inverse(out), c.expected) << c.what << " " << c.det;
    // A successful inverse of a diagonal matrix has to overwrite the 9 with 0, so the same element
    // tells success from refusal.
    EXPECT_EQ(out.m[0][1], c.expected ? 0.0 : 9.0);
  }
  for (const Case& c : inverse4) {
    TMatriz4 m;
    // The rest of m is the default identity, which makes this element the whole determinant.
    m.m[3][3] = c.det;
    TMatriz4 out;
    out.m[0][1] = 9;
    EXPECT_EQ(m.Inverse(out), c.expected) << c.what << " " << c.det;
    EXPECT_EQ(out.m[0][1], c.expected ? 0.0 : 9.0);
  }
  for (const Case& c : solve3) {
    const TMatriz3 m(1, 0, 0, 0, 1, 0, 0, 0, c.det);
    vector3D x(9, 9, 9);
    EXPECT_EQ(m.Solve({1, 2, 3}, x), c.expected) << c.what << " " << c.det;
    EXPECT_EQ(x.x, c.expected ? 1.0 : 9.0);
  }
  // The identity inverts to itself; the solve of the identity returns b.
  TMatriz3 id, inv;
  // A default output already equals the expected identity; the 5 makes sure that Inverse really
  // writes.
  inv.m[0][0] = 5;
  EXPECT_EQ(id.Inverse(inv), 1);
  EXPECT_EQ(ToEigen<3>(inv.m), EMat<3>::Identity());
  vector3D x;
  EXPECT_EQ(id.Solve({1, 2, 3}, x), 1);
  EXPECT_EQ(x.z, 3.0);
}

TEST(Matrices, InverseMayWriteOverItsOwnMatrix) {
  TMatriz3 a(2, 1, 0, 0, 1, 3, 1, 0, 1);
  // Taken before the call, because a is about to be overwritten. An Inverse that stored elements
  // while still reading the others would spoil its own input here.
  const EMat<3> expected = ToEigen<3>(a.m).inverse();
  ASSERT_EQ(a.Inverse(a), 1);
  EXPECT_LT(RelError(ToEigen<3>(a.m), expected), 1e-15);
  TMatriz4 b;
  // Rotation returns a reference to b, so the chained assignment adds a shift of 5 along x to b
  // itself.
  b.Rotation(1, 0.3).m[0][3] = 5;
  const EMat<4> expected4 = ToEigen<4>(b.m).inverse();
  ASSERT_EQ(b.Inverse(b), 1);
  EXPECT_LT(RelError(ToEigen<4>(b.m), expected4), 1e-15);
}

TEST(Matrices, PlaneTransforms) {
  struct Case {
    const char* what;
    TMatriz3 m;
    vector2D in, out;
  };
  const Case cases[] = {
      {"identity", TMatriz3(), {3.5, -2}, {3.5, -2}},
      {"translation", TMatriz3().Translation({5, 7}), {1, 1}, {6, 8}},
      {"rotation", TMatriz3().Rotation(kPi / 2), {1, 0}, {0, 1}},
      {"scale", TMatriz3().Scale(2), {1, 3}, {2, 6}},
      // The third row takes no part in the point transform.
      {"third row ignored", TMatriz3(1, 0, 1, 0, 1, 2, 9, 9, 9), {0, 0}, {1, 2}},
  };
  for (const Case& c : cases) {
    const vector2D p = c.m.Transform(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-15) << c.what;
    EXPECT_NEAR(p.y, c.out.y, 1e-15) << c.what;
  }

  // T x R applies R first.
  TMatriz3 t, r, tr, rt;
  // With tr, (1, 0) turns to (0, 1) and then moves to (10, 1). With rt it moves to (11, 0) first
  // and then turns to (0, 11).
  t.Translation({10, 0});
  r.Rotation(kPi / 2);
  t.Product(r, tr);
  r.Product(t, rt);
  EXPECT_NEAR(tr.Transform(vector2D(1, 0)).x, 10, 1e-15);
  EXPECT_NEAR(tr.Transform(vector2D(1, 0)).y, 1, 1e-15);
  EXPECT_NEAR(rt.Transform(vector2D(1, 0)).x, 0, 1e-14);
  EXPECT_NEAR(rt.Transform(vector2D(1, 0)).y, 11, 1e-14);

  // In place: M = M x M.
  TMatriz3 m(1, 2, 3, 4, 5, 6, 7, 8, 10);
  // Worked out before m is overwritten. The entries are small whole numbers, so the comparison can
  // be exact.
  const EMat<3> square = ToEigen<3>(m.m) * ToEigen<3>(m.m);
  m.Product(m);
  EXPECT_EQ(ToEigen<3>(m.m), square);
}

TEST(Matrices, SmallerPiecesOfTheThreeByThree) {
  const TMatriz3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  TMatriz2 minor;
  m.Minor(0, 0, minor);
  EXPECT_EQ(ToEigen<2>(minor.m), (EMat<2>() << 5, 6, 8, 9).finished());
  // Minor gives the remaining 2 x 2 matrix, not its determinant: without row 1 and column 2, the
  // elements 1, 2, 7 and 8 are left.
  m.Minor(1, 2, minor);
  EXPECT_EQ(ToEigen<2>(minor.m), (EMat<2>() << 1, 2, 7, 8).finished());

  TMatriz3 t;
  m.Transpose(t);
  EXPECT_EQ(ToEigen<3>(t.m), ToEigen<3>(m.m).transpose());
  // The expansion is 2 * (3 - 2) + 1 * (1 - 3) = 0. EXPECT_DOUBLE_EQ allows only a few units in
  // the last place, which is next to nothing around 0, so the test depends on whole-number entries
  // that do not round.
  EXPECT_DOUBLE_EQ(TMatriz3(2, 0, 1, 1, 3, 2, 1, 1, 1).Det(), ToEigen<3>(TMatriz3(2, 0, 1, 1, 3, 2, 1, 1, 1).m).determinant());

  TMatriz3 s;
  m.Multiply(0.5, s);
  EXPECT_EQ(s.m[2][2], 4.5);
  EXPECT_EQ(m.Fila(1).y, 5.0);
  EXPECT_EQ(m.Columna(2).x, 3.0);

  TMatriz3 blocks;
  // The two arguments are columns: (1, 2) goes down column 0 and (3, 4) down column 1. The zeros
  // above the 9 come from the default identity.
  blocks.SetUpperLeft({1, 2}, {3, 4});
  blocks.SetFila(2, vector2D(7, 8), 9);
  EXPECT_EQ(ToEigen<3>(blocks.m), (EMat<3>() << 1, 3, 0, 2, 4, 0, 7, 8, 9).finished());
  blocks.SetColumna(1, {0, 0, 0});
  EXPECT_EQ(blocks.m[2][1], 0.0);

  EXPECT_EQ(TMatriz2(1, 2, 3, 4).Transform(vector2D(1, 1)).y, 7.0);
}

TEST(Matrices, SpaceRotationsAgreeWithEigen) {
  const double angle = 0.7;
  // About a coordinate axis: each turns its lower axis toward its higher one,
  // which about y is the opposite sense of the right-hand rule.
  for (int axis = 0; axis < 3; ++axis) {
    TMatriz4 m;
    m.Rotation(axis, angle);
    const double sense = axis == 1 ? -1.0 : 1.0;
    const Eigen::Matrix3d e = Eigen::AngleAxisd(sense * angle, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
    EXPECT_LT(RelError(ToEigen<4>(m.m).topLeftCorner<3, 3>(), e), 1e-15) << axis;
  }
  // Any other axis code turns about z.
  TMatriz4 z, other;
  z.Rotation(2, angle);
  other.Rotation(7, angle);
  EXPECT_EQ(ToEigen<4>(z.m), ToEigen<4>(other.m));

  // About a unit axis, and about a line through two points.
  Eigen::Vector3d axis(1, 2, 2);
  axis.normalize();
  TMatriz4 r;
  r.Rotation(vector3D(axis.x(), axis.y(), axis.z()), angle);
  const Eigen::Matrix3d er = Eigen::AngleAxisd(angle, axis).toRotationMatrix();
  EXPECT_LT(RelError(ToEigen<4>(r.m).topLeftCorner<3, 3>(), er), 1e-15);

  // q - p is (2, 4, 4), the axis direction at length 6, so this overload has to normalise it. The
  // turn is right-handed about the direction from p to q.
  const vector3D p(1, -2, 3), q = p + vector3D(2, 4, 4);
  TMatriz4 line;
  line.Rotation(p, q, angle);
  // Read from right to left: p is moved to the origin, the turn is made there, and p is moved
  // back.
  const Eigen::Affine3d el =
      Eigen::Translation3d(1, -2, 3) * Eigen::AngleAxisd(angle, axis) * Eigen::Translation3d(-1, 2, -3);
  EXPECT_LT(RelError(ToEigen<4>(line.m), EMat<4>(el.matrix())), 1e-14);
  // Points of the line stay where they are.
  const vector3D mid = line.Transform(vector3D(2, 0, 5));
  EXPECT_NEAR(mid.x, 2, 1e-14);
  EXPECT_NEAR(mid.y, 0, 1e-14);
  EXPECT_NEAR(mid.z, 5, 1e-14);

  TMatriz4 t;
  t.Translation({1, 2, 3});
  EXPECT_EQ(t.Transform(vector3D(1, 1, 1)).z, 4.0);
  EXPECT_EQ(t.Transform(vector4D(1, 1, 1, 0))[2], 1.0);  // a direction is not moved
  // Scale replaces the earlier translation instead of adding to it: had the shift of 2 along y
  // been left in place, the result would be 5, not 3.
  t.Scale(3);
  EXPECT_EQ(t.Transform(vector3D(1, 1, 1)).y, 3.0);
  EXPECT_EQ(t.m[3][3], 1.0);
}

TEST(Matrices, FiveByFive) {
  // Plane codes: 0 -> (1, 2), 1 -> (0, 2), 2 -> (1, 3), other -> (0, 3).
  const int planes[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 3}, {3, 0, 3}, {-1, 0, 3}};
  for (const auto& p : planes) {
    TMatriz5 m;
    m.Rotation(p[0], kPi / 2);
    vector5D v;
    // A unit vector along the first axis of the plane must land on the second with a plus sign
    // after a quarter turn, which fixes the sense as well as the plane. The other components have
    // to start at 0.
    v[p[1]] = 1.0;
    const vector5D w = m.Transform(v);
    EXPECT_NEAR(w[p[1]], 0.0, 1e-15) << p[0];
    EXPECT_NEAR(w[p[2]], 1.0, 1e-15) << p[0];
  }
  TMatriz5 t;
  t.Translation({1, 2, 3});
  const vector3D moved = t.Transform(vector4D(1, 1, 1, 1));
  EXPECT_EQ(moved.x, 2.0);
  EXPECT_EQ(moved.z, 4.0);

  TMatriz4 r;
  r.Rotation(0, 0.4);
  TMatriz5 big;
  // The 8 shows that SetUpperLeft leaves the last diagonal element alone, and then that Scale sets
  // it back to 1.
  big.m[4][4] = 8;
  big.SetUpperLeft(r);
  EXPECT_EQ((ToEigen<5>(big.m).topLeftCorner<4, 4>()), ToEigen<4>(r.m));
  EXPECT_EQ(big.m[4][4], 8.0);
  big.Scale(2);
  EXPECT_EQ(big.m[3][3], 2.0);
  EXPECT_EQ(big.m[4][4], 1.0);
  EXPECT_EQ(big.Columna(0)[0], 2.0);
}

// ---- General matrices ----

// Runs f and gives the message of the fatal error it raised ("" when none).
std::string FatalMessage(const std::function<void()>& f) {
  // Only TXErrorFatal is caught; any other exception passes through and fails the calling test.
  try {
    f();
  } catch (const TXErrorFatal& e) {
    return e.Message();
  }
  return "";
}

// For sizes known at run time. Copying element by element makes the storage order of the two sides
// irrelevant.
Eigen::MatrixXd ToEigen(const TMatrizNM& m) {
  Eigen::MatrixXd e(m.Rows(), m.Cols());
  for (int r = 0; r < m.Rows(); ++r)
    for (int c = 0; c < m.Cols(); ++c) e(r, c) = m.Elem(r, c);
  return e;
}

TEST(GeneralMatrices, RandomProductsAgreeWithEigen) {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> size(1, 7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int i = 0; i < 1000; ++i) {
    // k is both the columns of a and the rows of b, so the product always exists; n = 2, k = 5, m
    // = 3 gives a 2 x 3 result. Sizes of 1 bring in single rows and columns.
    const int n = size(rng), k = size(rng), m = size(rng);
    TMatrizNM a(n, k), b(k, m);
    vectorN v(k);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < k; ++c) a.Elem(r, c) = u(rng);
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < m; ++c) b.Elem(r, c) = u(rng);
    for (int j = 0; j < k; ++j) v[j] = u(rng);
    const TMatrizNM p = a * b;
    ASSERT_EQ(p.Rows(), n);
    ASSERT_EQ(p.Cols(), m);
    EXPECT_LT(RelError(ToEigen(p), Eigen::MatrixXd(ToEigen(a) * ToEigen(b))), 1e-14) << i;
    const vectorN av = a * v;
    ASSERT_EQ(av.n, n);
    // Map reads v.data in place, so it needs the k elements to lie side by side and v to stay
    // alive.
    const Eigen::VectorXd ev = ToEigen(a) * Eigen::Map<const Eigen::VectorXd>(v.data, k);
    EXPECT_LT(RelError(Eigen::Map<const Eigen::VectorXd>(av.data, n), ev), 1e-14) << i;

    TMatrizNM sq(2, 2), inv;
    // j runs through (0,0), (0,1), (1,0) and (1,1).
    for (int j = 0; j < 4; ++j) sq.Elem(j / 2, j % 2) = u(rng);
    ASSERT_EQ(sq.Inverse2(inv), 1);
    const Eigen::MatrixXd es = ToEigen(sq);
    EXPECT_LT(RelError(ToEigen(inv), Eigen::MatrixXd(es.inverse())), 1e-14 * es.norm() * es.inverse().norm()) << i;
  }
}

TEST(GeneralMatrices, SizeMismatchesRaiseTheirMessages) {
  TMatrizNM m23(2, 3), m33(3, 3);
  vectorN v2(2), v3(3), empty(0), other_empty(0);
  struct Case {
    // Held as a function so that the misuse happens inside FatalMessage, where the error can be
    // caught.
    std::function<void()> misuse;
    const char* message;
  };
  // Messages are compared whole, so their wording is fixed by this table. Row reports its bad
  // index with the text of Elem.
  const Case cases[] = {
      {[&] { ProdEscalar(v2, v3); }, "Error in the dot product"},
      {[&] { m23.Elem(2, 0); }, "Error in TMatrizNM::Elem"},
      {[&] { m23.Elem(0, 3); }, "Error in TMatrizNM::Elem"},
      {[&] { m23.Elem(-1, 0); }, "Error in TMatrizNM::Elem"},
      {[&] { m23.Elem(0, -1); }, "Error in TMatrizNM::Elem"},
      {[&] { m23.Row(2); }, "Error in TMatrizNM::Elem"},
      {[&] { m23.Row(-1); }, "Error in TMatrizNM::Elem"},
      {[&] { m23.GetFila(0, v2); }, "Error in TMatrizNM::GetFila"},
      {[&] { m23.GetColm(0, v3); }, "Error in TMatrizNM::GetColm"},
      {[&] { (void)(m23 * m23); }, "Error in TMatrizNM::operator * (const TMatrizNM &"},
      {[&] { (void)(m23 * v2); }, "Error in TMatrizNM::operator * (const vectorN&"},
      {[&] { vector3D out; v2.Asigna_A(out); }, "Error in vectorN::Asigna_A (vector3D)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalMessage(c.misuse), c.message);

  // What is allowed.
  EXPECT_EQ(ProdEscalar(empty, other_empty), 0.0);
  // Elem returns a reference and Row gives access to the same storage, so the value written here
  // is seen through Row.
  m23.Elem(1, 2) = 6.5;
  EXPECT_EQ(m23.Row(1)[2], 6.5);
  EXPECT_EQ((m23 * TMatrizNM(3, 4)).Cols(), 4);
  v3[0] = 1, v3[1] = 2, v3[2] = 3;
  vector3D out;
  v3.Asigna_A(out);
  EXPECT_EQ(out.z, 3.0);
  EXPECT_EQ(FatalMessage([&] { m33.GetFila(2, v3); m33.GetColm(0, v3); }), "");
}

TEST(GeneralMatrices, Inverse2KeepsWithinItsOutput) {
  TMatrizNM m(2, 2);
  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7, -2, 4) / 10.
  m.Elem(0, 0) = 4, m.Elem(0, 1) = 7, m.Elem(1, 0) = 2, m.Elem(1, 1) = 6;
  // Outputs of the wrong size are made 2 x 2 rather than written past.
  for (auto [rows, cols] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{0, 0}, std::pair{3, 5}}) {
    TMatrizNM out(rows, cols);
    ASSERT_EQ(m.Inverse2(out), 1) << rows << "x" << cols;
    ASSERT_EQ(out.Rows(), 2);
    ASSERT_EQ(out.Cols(), 2);
    EXPECT_NEAR(out.Elem(0, 0), 0.6, 1e-15);
    EXPECT_NEAR(out.Elem(0, 1), -0.7, 1e-15);
    EXPECT_NEAR(out.Elem(1, 0), -0.2, 1e-15);
    EXPECT_NEAR(out.Elem(1, 1), 0.4, 1e-15);
  }
  // Refusals leave the output as it was, size and all.
  TMatrizNM singular(2, 2), three(3, 3), out(1, 3);
  // Here 1 * 4 - 2 * 2 = 0, while three is refused for its shape. The marker sits in column 2,
  // which a 2 x 2 output would not have.
  singular.Elem(0, 0) = 1, singular.Elem(0, 1) = 2, singular.Elem(1, 0) = 2, singular.Elem(1, 1) = 4;
  out.Elem(0, 2) = 5;
  EXPECT_EQ(singular.Inverse2(out), 0);
  EXPECT_EQ(three.Inverse2(out), 0);
  EXPECT_EQ(out.Cols(), 3);
  EXPECT_EQ(out.Elem(0, 2), 5.0);
  // In place.
  ASSERT_EQ(m.Inverse2(m), 1);
  EXPECT_NEAR(m.Elem(1, 1), 0.4, 1e-15);
}

TEST(GeneralMatrices, CopiesSelfAssignmentAndRowSetting) {
  TMatrizNM a(2, 3);
  for (int i = 0; i < 6; ++i) a.Elem(i / 3, i % 3) = i;
  TMatrizNM& alias = a;
  // The assignment meets its own object; freeing the old elements before copying would lose them.
  a = alias;
  EXPECT_EQ(a.Rows(), 2);
  EXPECT_EQ(a.Elem(1, 2), 5.0);
  TMatrizNM b;
  b = a;
  a.Elem(0, 0) = 99;
  EXPECT_EQ(b.Elem(0, 0), 0.0);  // deep copy
  const TMatrizNM moved(std::move(b));
  EXPECT_EQ(moved.Elem(1, 1), 4.0);

  vectorN v(3);
  v[0] = 1, v[1] = 2, v[2] = 3;
  vectorN& valias = v;
  v = valias;
  EXPECT_EQ(v[2], 3.0);
  vectorN w(v);
  v[2] = 0;
  EXPECT_EQ(w[2], 3.0);

  // Transpose only into a cols x rows output.
  TMatrizNM same(2, 3), t(3, 2);
  same.Elem(0, 0) = 77;
  EXPECT_EQ(a.Transpose(same), 0);
  EXPECT_EQ(same.Elem(0, 0), 77.0);
  EXPECT_EQ(a.Transpose(t), 1);
  EXPECT_EQ(ToEigen(t), ToEigen(a).transpose());

  // SetFila writes three elements, so it fits m33 but not the one-column m31. A matrix that is too
  // narrow and a row out of range are both passed over silently, where Elem would raise.
  TMatrizNM m33(3, 3), m31(3, 1);
  m33.SetFila(0, {1, 2}, 1.0);
  EXPECT_EQ(m33.Elem(0, 2), 1.0);
  EXPECT_EQ(m33.Elem(0, 1), 2.0);
  m31.Elem(0, 0) = 8;
  m31.SetFila(0, {1, 2}, 1.0);
  m33.SetFila(-1, {5, 5}, 5);
  m33.SetFila(3, {5, 5}, 5);
  EXPECT_EQ(m31.Elem(0, 0), 8.0);

  TMatriz3 fixed;
  // m31 holds 8 in its first element and fixed holds 1, so even a partial copy would show.
  EXPECT_EQ(m31.ToMatriz3(fixed), 0);
  EXPECT_EQ(fixed.m[0][0], 1.0);
  EXPECT_EQ(m33.ToMatriz3(fixed), 1);
  EXPECT_EQ(fixed.m[0][1], 2.0);

  // Resizing to negative sizes gives an empty matrix.
  m33.Resize(-2, 4);
  EXPECT_EQ(m33.Rows(), 0);
  EXPECT_EQ(FatalMessage([&] { m33.Elem(0, 0); }), "Error in TMatrizNM::Elem");
}

}  // namespace
