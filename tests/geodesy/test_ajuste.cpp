// Transforms fitted to control points; Eigen's QR least squares as the reference of the
// over-determined fits.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geodesy/ajuste.h"

namespace {

void ExpectFilas(const TMatriz3& M, const double (&f0)[3], const double (&f1)[3], double tol) {
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(M.m[0][c], f0[c], tol) << "row 0 col " << c;
    EXPECT_NEAR(M.m[1][c], f1[c], tol) << "row 1 col " << c;
  }
  EXPECT_EQ(M.m[2][0], 0);
  EXPECT_EQ(M.m[2][1], 0);
  EXPECT_EQ(M.m[2][2], 1);
}

TEST(Ajuste, TwoPointFits) {
  struct {
    vector2D s[2], t[2];
    int ejes;
    double f0[3], f1[3];
  } casos[] = {
      // Rotation by 90 degrees with scale 2.
      {{{0, 0}, {1, 0}}, {{10, 10}, {10, 12}}, 0, {0, -2, 10}, {2, 0, 10}},
      // The same pairs share y = 0: degenerate for axis scales, so the similarity.
      {{{0, 0}, {1, 0}}, {{10, 10}, {10, 12}}, 1, {0, -2, 10}, {2, 0, 10}},
      {{{0, 0}, {2, 4}}, {{0, 0}, {6, 4}}, 1, {3, 0, 0}, {0, 1, 0}},
      // A map's two corners, pixels (y down) to metres (y up).
      {{{0, 0}, {1000, 800}}, {{430000, 4582000}, {432000, 4580400}}, 1, {2, 0, 430000}, {0, -2, 4582000}},
  };
  for (const auto& c : casos) {
    TMatriz3 M;
    ASSERT_TRUE(Calcula_Transformacion(2, c.s, c.t, c.ejes, M));
    ExpectFilas(M, c.f0, c.f1, 1e-9);
    for (int i = 0; i < 2; ++i) {
      const vector2D p = M.Transform(c.s[i]);
      EXPECT_NEAR(p.x, c.t[i].x, 1e-6);
      EXPECT_NEAR(p.y, c.t[i].y, 1e-6);
    }
  }
  // Two identical source points determine nothing, with or without axis scales.
  const vector2D s[2] = {{5, 5}, {5, 5}}, t[2] = {{0, 0}, {1, 1}};
  TMatriz3 M;
  EXPECT_FALSE(Calcula_Transformacion(2, s, t, 0, M));
  EXPECT_FALSE(Calcula_Transformacion(2, s, t, 1, M));
}

TEST(Ajuste, ThreePointFitAndItsFallback) {
  // An affine map with shear passes exactly through three pairs.
  const double a[2][3] = {{1.5, 0.3, -20}, {-0.2, 0.9, 7}};
  const vector2D s[3] = {{0, 0}, {100, 10}, {30, 80}};
  vector2D t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = {a[0][0] * s[i].x + a[0][1] * s[i].y + a[0][2], a[1][0] * s[i].x + a[1][1] * s[i].y + a[1][2]};
  TMatriz3 M;
  ASSERT_TRUE(Calcula_Transformacion(3, s, t, 0, M));
  ExpectFilas(M, a[0], a[1], 1e-12);

  // Collinear sources fail the triangle test: the similarity of the first two pairs.
  const vector2D sc[3] = {{0, 0}, {1, 0}, {2, 0.0001}};
  const vector2D tc[3] = {{10, 10}, {10, 12}, {55, 0}};
  ASSERT_TRUE(Calcula_Transformacion(3, sc, tc, 0, M));
  ExpectFilas(M, {0, -2, 10}, {2, 0, 10}, 1e-12);
  // A degenerate target triangle falls back the same way.
  const vector2D td[3] = {{10, 10}, {10, 12}, {10, 14}};
  ASSERT_TRUE(Calcula_Transformacion(3, s, td, 0, M));
  const vector2D p = M.Transform(s[1]);
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 12, 1e-9);
}

TEST(Ajuste, TriangleTest) {
  struct {
    vector2D p0, p1, p2;
    bool valido;
  } casos[] = {
      {{0, 0}, {1, 0}, {0, 1}, true},         {{0, 0}, {0, 0}, {0, 0}, false},
      {{0, 0}, {1, 0}, {2, 0}, false},        {{0, 0}, {0.0005, 0}, {1, 1}, false},
      {{0, 0}, {1, 0}, {1.0001, 1e-7}, false}, {{0, 0}, {1000, 0}, {500, 2}, true},
      {{0, 0}, {1000, 0}, {500, 0.2}, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(Triangulo_Valido(c.p0, c.p1, c.p2), c.valido) << c.p2.x << "," << c.p2.y;
}

// The least-squares affine transform of Eigen's QR solution.
void Referencia(const std::vector<vector2D>& s, const std::vector<vector2D>& t, double out[2][3]) {
  Eigen::MatrixXd A(s.size(), 3);
  Eigen::VectorXd X(s.size()), Y(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    A(i, 0) = s[i].x;
    A(i, 1) = s[i].y;
    A(i, 2) = 1;
    X(i) = t[i].x;
    Y(i) = t[i].y;
  }
  const auto qr = A.colPivHouseholderQr();
  const Eigen::Vector3d cx = qr.solve(X), cy = qr.solve(Y);
  for (int c = 0; c < 3; ++c) {
    out[0][c] = cx(c);
    out[1][c] = cy(c);
  }
}

TEST(Ajuste, LeastSquaresMatchesEigenOnNoisyControlPoints) {
  std::mt19937 rng(42);
  struct {
    int n;
    double origen_x, origen_y, extension;  // where the source points lie
    double a[2][3];                        // the true map
    double ruido;                          // standard deviation of the target noise
  } casos[] = {
      // Pixels of a scanned map to UTM metres (y down to y up), some rotation.
      {12, 0, 0, 4000, {{2.5, 0.04, 430000}, {0.05, -2.49, 4582000}}, 1.5},
      // UTM metres to pixels: large offsets, a small extent.
      {6, 430000, 4580000, 2000, {{0.4, 0.001, -172000}, {-0.002, -0.4, 1832000}}, 0.3},
      // Degrees to pixels over a few hundred metres.
      {20, 2.1, 41.5, 0.004, {{250000, 1200, -524000}, {-900, -330000, 13697000}}, 0.5},
      // Many points.
      {400, -500, -500, 1000, {{1, 0.5, 3}, {-0.5, 1, 4}}, 2},
  };
  for (const auto& c : casos) {
    std::uniform_real_distribution<double> u(0, c.extension);
    std::normal_distribution<double> ruido(0, c.ruido);
    std::vector<vector2D> s, t;
    for (int i = 0; i < c.n; ++i) {
      const vector2D p(c.origen_x + u(rng), c.origen_y + u(rng));
      s.push_back(p);
      t.push_back({c.a[0][0] * p.x + c.a[0][1] * p.y + c.a[0][2] + ruido(rng),
                   c.a[1][0] * p.x + c.a[1][1] * p.y + c.a[1][2] + ruido(rng)});
    }
    double ref[2][3];
    Referencia(s, t, ref);
    TMatriz3 M;
    ASSERT_TRUE(Calcula_Transformacion(c.n, s.data(), t.data(), 0, M)) << c.n;
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(M.m[r][k], ref[r][k], 1e-9 * (1 + std::fabs(ref[r][k]))) << c.n;
    // The fitted map reproduces the reference's residuals at every control point.
    for (int i = 0; i < c.n; ++i) {
      const vector2D p = M.Transform(s[i]);
      EXPECT_NEAR(p.x, ref[0][0] * s[i].x + ref[0][1] * s[i].y + ref[0][2], 1e-6);
      EXPECT_NEAR(p.y, ref[1][0] * s[i].x + ref[1][1] * s[i].y + ref[1][2], 1e-6);
    }
  }
}

TEST(Ajuste, UndeterminedFitsFail) {
  TMatriz3 M;
  const vector2D uno[1] = {{3, 4}};
  EXPECT_FALSE(Calcula_Transformacion(1, uno, uno, 0, M));
  EXPECT_FALSE(Calcula_Transformacion(0, uno, uno, 0, M));
  // Four points on one line determine no affine map.
  const vector2D s[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, t[4] = {{0, 0}, {1, 0}, {2, 5}, {3, 1}};
  EXPECT_FALSE(Calcula_Transformacion(4, s, t, 0, M));
  // A point that is not a number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const vector2D sn[4] = {{0, 0}, {1, 0}, {0, 1}, {nan, 1}};
  EXPECT_FALSE(Calcula_Transformacion(4, sn, sn, 0, M));
  // Four points related by an exact affine map give that map.
  const vector2D s4[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  vector2D t4[4];
  for (int i = 0; i < 4; ++i) t4[i] = {2 * s4[i].x - s4[i].y + 5, 0.5 * s4[i].x + 3 * s4[i].y - 1};
  ASSERT_TRUE(Calcula_Transformacion(4, s4, t4, 0, M));
  ExpectFilas(M, {2, -1, 5}, {0.5, 3, -1}, 1e-12);
}

}  // namespace
