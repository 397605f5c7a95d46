/*
 * Implements square matrices of two to five rows for linear systems and for transforms in
 * homogeneous coordinates. Points are column vectors, so translations sit in the last column and
 * the rightmost factor of a product acts first. The Translation, Rotation and Scale builders
 * overwrite the whole matrix and return it for chaining. Inverses and Solve return 0 for a
 * determinant near zero and then leave the output untouched; their limits are absolute and differ
 * by size.
 */
#include "core/matriz.h"

#include <cmath>

namespace {

// Identity and product shared by the four sizes: the loop bounds are constants,
// so the compiler writes each size out element by element.
template <int N>
void SetIdentityN(double (&m)[N][N]) {
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// out = a x b through a temporary, so out may be a or b.
template <int N>
void ProductN(const double (&a)[N][N], const double (&b)[N][N], double (&out)[N][N]) {
  double t[N][N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += a[i][k] * b[k][j];
      t[i][j] = s;
    }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) out[i][j] = t[i][j];
}

// The plane rotation (i, j) of an identity-based matrix.
template <int N>
void SetPlaneRotation(double (&m)[N][N], int i, int j, double angle) {
  // Writes four elements only, so the rest must already be the identity. A positive angle turns
  // axis i towards axis j: 90 degrees in plane (0, 1) takes (1, 0) to (0, 1).
  const double c = std::cos(angle), s = std::sin(angle);
  m[i][i] = c;
  m[i][j] = -s;
  m[j][i] = s;
  m[j][j] = c;
}

}  // namespace

// ---- TMatriz2 ----

void TMatriz2::SetIdentity() { SetIdentityN(m); }

void TMatriz2::Multiply(double s, TMatriz2& out) const {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) out.m[r][c] = m[r][c] * s;
}

int TMatriz2::Inverse(TMatriz2& out) const {
  const double det = Det();
  // The limit depends on the scale of the elements: a diagonal of 1e-7 and 1e-7 has determinant
  // 1e-14 and is refused, although it could be inverted.
  if (std::fabs(det) < 1e-12) return 0;
  const double r = 1.0 / det;
  // All four are computed before any is stored, so out may be this matrix.
  const double a = m[1][1] * r, b = -m[0][1] * r, c = -m[1][0] * r, d = m[0][0] * r;
  out.m[0][0] = a;
  out.m[0][1] = b;
  out.m[1][0] = c;
  out.m[1][1] = d;
  return 1;
}

// ---- TMatriz3 ----

void TMatriz3::SetIdentity() { SetIdentityN(m); }

// The vectors become columns: a is where the x unit vector goes, b where the y unit vector goes.
// The third row and column keep their values.
void TMatriz3::SetUpperLeft(const vector2D& a, const vector2D& b) {
  m[0][0] = a.x;
  m[1][0] = a.y;
  m[0][1] = b.x;
  m[1][1] = b.y;
}

void TMatriz3::Product(const TMatriz3& other, TMatriz3& out) const { ProductN(m, other.m, out.m); }

void TMatriz3::Multiply(double s, TMatriz3& out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[r][c] = m[r][c] * s;
}

double TMatriz3::Det() const {
  // The three descending diagonals, wrapped around the edge, minus the three ascending ones.
  return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
         m[0][2] * m[2][0] * m[1][1] - m[2][1] * m[1][2] * m[0][0] - m[1][0] * m[0][1] * m[2][2];
}

int TMatriz3::Inverse(TMatriz3& out) const {
  // Cofactors first: out may be this matrix.
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  // The sign of each cofactor is already in the order of its two products.
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double c10 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  const double c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  const double c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  const double c20 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  const double c21 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  const double c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const double det = Det();
  if (std::fabs(det) < 1e-12) return 0;
  const double r = 1.0 / det;
  // Stored transposed: c10 goes to row 0, column 1, as the inverse is the transposed cofactor
  // matrix over the determinant.
  out.m[0][0] = c00 * r;
  out.m[0][1] = c10 * r;
  out.m[0][2] = c20 * r;
  out.m[1][0] = c01 * r;
  out.m[1][1] = c11 * r;
  out.m[1][2] = c21 * r;
  out.m[2][0] = c02 * r;
  out.m[2][1] = c12 * r;
  out.m[2][2] = c22 * r;
  return 1;
}

// Copies what is left without row r and column c; Minor(1, 0) keeps rows 0 and 2, columns 1 and 2.
// Both must be 0 to 2, since otherwise nothing is skipped and the writes run past the 2x2 output.
// No cofactor sign is applied.
void TMatriz3::Minor(int r, int c, TMatriz2& out) const {
  int oi = 0;
  for (int i = 0; i < 3; ++i) {
    if (i == r) continue;
    int oj = 0;
    for (int j = 0; j < 3; ++j) {
      if (j == c) continue;
      out.m[oi][oj++] = m[i][j];
    }
    ++oi;
  }
}

void TMatriz3::Transpose(TMatriz3& out) const {
  // The copy lets out be this matrix; without it, elements would be overwritten before they are
  // read.
  const TMatriz3 t = *this;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[c][r] = t.m[r][c];
}

// Cramer's rule: unknown i is the determinant with column i replaced by b, over the plain
// determinant. The limit is coarser than that of Inverse: a determinant of 1e-9 is refused here
// but accepted there.
int TMatriz3::Solve(const vector3D& b, vector3D& x) const {
  const double d = Det();
  if (std::fabs(d) < 1e-6) return 0;
  const double r = 1.0 / d;
  // Collected apart from x, because b is read on every pass and x may be the same vector.
  double sol[3];
  for (int i = 0; i < 3; ++i) {
    // A fresh copy each time, so the column replaced on the previous pass is restored.
    TMatriz3 mi = *this;
    mi.SetColumna(i, b);
    sol[i] = r * mi.Det();
  }
  x = vector3D(sol[0], sol[1], sol[2]);
  return 1;
}

TMatriz3& TMatriz3::Translation(const vector2D& t) {
  SetIdentity();
  m[0][2] = t.x;
  m[1][2] = t.y;
  return *this;
}

TMatriz3& TMatriz3::Rotation(double angle) {
  SetIdentity();
  SetPlaneRotation(m, 0, 1, angle);
  return *this;
}

TMatriz3& TMatriz3::Scale(double s) {
  SetIdentity();
  // The last diagonal element stays 1, so the homogeneous coordinate is not scaled.
  m[0][0] = m[1][1] = s;
  return *this;
}

// ---- TMatriz4 ----

void TMatriz4::SetIdentity() { SetIdentityN(m); }

void TMatriz4::SetFila(int r, const vector4D& v) {
  for (int c = 0; c < 4; ++c) m[r][c] = v[c];
}

vector4D TMatriz4::Transform(const vector4D& v) const {
  return {Fila(0).Dot(v), Fila(1).Dot(v), Fila(2).Dot(v), Fila(3).Dot(v)};
}

vector3D TMatriz4::Transform(const vector3D& p) const {
  vector3D out;
  // The point's fourth coordinate is taken as 1. The matrix's last row is ignored and nothing is
  // divided, so a perspective row has no effect here.
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
  return out;
}

void TMatriz4::Product(const TMatriz4& other, TMatriz4& out) const { ProductN(m, other.m, out.m); }

int TMatriz4::Inverse(TMatriz4& out) const {
  // The cofactors from the 2x2 sub-determinants of rows 0-1 (s) and rows 2-3 (c).
  const double(&a)[4][4] = m;
  // The digit names the column pair: 0 is 0-1, 1 is 0-2, 2 is 0-3, 3 is 1-2, 4 is 1-3, 5 is 2-3.
  // These twelve values serve all sixteen cofactors.
  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

  // Held apart from out, which may be this matrix: a still refers to m and is read until the
  // determinant is done.
  double b[4][4];
  b[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
  b[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
  b[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
  b[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
  b[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
  b[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
  b[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
  b[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
  b[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
  b[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
  b[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
  b[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
  b[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
  b[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
  b[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
  b[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;

  // Expansion along row 0: the adjugate's column 0 holds its cofactors.
  const double det = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0] + a[0][3] * b[3][0];
  // Small scales reach this limit: Scale(0.004) has determinant 6.4e-8 and is refused,
  // Scale(0.005) has 1.25e-7 and passes.
  if (std::fabs(det) < 1e-7) return 0;
  const double r = 1.0 / det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = b[i][j] * r;
  return 1;
}

TMatriz4& TMatriz4::Translation(const vector3D& t) {
  SetIdentity();
  m[0][3] = t.x;
  m[1][3] = t.y;
  m[2][3] = t.z;
  return *this;
}

// Any axis other than 0 and 1 counts as z. Axis 1 turns x towards z, whereas the vector form with
// (0, 1, 0) turns z towards x, so exchanging the two calls reverses the angle.
TMatriz4& TMatriz4::Rotation(int axis, double angle) {
  SetIdentity();
  if (axis == 0)
    SetPlaneRotation(m, 1, 2, angle);
  else if (axis == 1)
    SetPlaneRotation(m, 0, 2, angle);
  else
    SetPlaneRotation(m, 0, 1, angle);
  return *this;
}

// The axis must have unit length, as it is not normalised here. With (0, 0, 1) the element m[2][2]
// is t + c = 1 and z stays; with (0, 0, 2) it would be 4t + c and distort the result.
TMatriz4& TMatriz4::Rotation(const vector3D& axis, double angle) {
  SetIdentity();
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  m[0][0] = x * x * t + c;
  m[0][1] = x * y * t - z * s;
  m[0][2] = x * z * t + y * s;
  m[1][0] = x * y * t + z * s;
  m[1][1] = y * y * t + c;
  m[1][2] = y * z * t - x * s;
  m[2][0] = x * z * t - y * s;
  m[2][1] = y * z * t + x * s;
  m[2][2] = z * z * t + c;
  return *this;
}

TMatriz4& TMatriz4::Rotation(const vector3D& p, const vector3D& q, double angle) {
  vector3D axis = q - p;
  axis.Normalize();
  TMatriz4 rot, back;
  rot.Rotation(axis, angle);
  back.Translation(p.Negate());
  // Composes translation by p, rotation, translation by -p. Read from the right, that brings p to
  // the origin, turns, and moves back, so points on the axis stay put. The order of the two
  // Product calls matters.
  Translation(p);
  Product(rot);
  Product(back);
  return *this;
}

TMatriz4& TMatriz4::Scale(double s) {
  SetIdentity();
  m[0][0] = m[1][1] = m[2][2] = s;
  return *this;
}

// ---- TMatriz5 ----

void TMatriz5::SetIdentity() { SetIdentityN(m); }

// The fifth row and column are left as they were, so they must be set beforehand.
void TMatriz5::SetUpperLeft(const TMatriz4& a) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = a.m[r][c];
}

vector5D TMatriz5::Transform(const vector5D& v) const {
  return {Fila(0).Dot(v), Fila(1).Dot(v), Fila(2).Dot(v), Fila(3).Dot(v), Fila(4).Dot(v)};
}

vector3D TMatriz5::Transform(const vector4D& p) const {
  // The added 1 lets the fifth column act as a translation. The transformed fourth coordinate is
  // dropped, which projects the result into space.
  const vector5D h(p[0], p[1], p[2], p[3], 1.0);
  return {Fila(0).Dot(h), Fila(1).Dot(h), Fila(2).Dot(h)};
}

void TMatriz5::Product(const TMatriz5& other, TMatriz5& out) const { ProductN(m, other.m, out.m); }

TMatriz5& TMatriz5::Translation(const vector3D& t) {
  SetIdentity();
  // The fourth coordinate is not moved: m[3][4] stays 0.
  m[0][4] = t.x;
  m[1][4] = t.y;
  m[2][4] = t.z;
  return *this;
}

TMatriz5& TMatriz5::Rotation(int plane, double angle) {
  static const int kPlanes[4][2] = {{1, 2}, {0, 2}, {1, 3}, {0, 3}};
  // Any number outside 0 to 2 selects the last plane, (0, 3), which also keeps the table index in
  // range.
  const int k = plane >= 0 && plane <= 2 ? plane : 3;
  SetIdentity();
  SetPlaneRotation(m, kPlanes[k][0], kPlanes[k][1], angle);
  return *this;
}

TMatriz5& TMatriz5::Scale(double s) {
  SetIdentity();
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = s;
  return *this;
}
