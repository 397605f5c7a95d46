#pragma once
// Square matrices of doubles of sizes 2 to 5, row-major (m[row][column]).
//
// Vectors are columns and a transform is applied as p' = M * p: a plane point
// (x, y) is the column (x, y, 1) of a TMatriz3, a space point (x, y, z) the
// column (x, y, z, 1) of a TMatriz4, so translations sit in the last column.
// A product A x B applied to a point applies B first. Positive rotation
// angles (radians) turn counterclockwise with y up.
//
// Singular matrices are reported by a 0 result; outputs are written only on
// success.
#include "core/vectores.h"

class TMatriz2 {
 public:
  double m[2][2];

  TMatriz2() { SetIdentity(); }
  TMatriz2(double m00, double m01, double m10, double m11) : m{{m00, m01}, {m10, m11}} {}

  void SetIdentity();
  void SetFila(int r, const vector2D& v) { m[r][0] = v.x; m[r][1] = v.y; }
  vector2D Transform(const vector2D& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y, m[1][0] * v.x + m[1][1] * v.y};
  }
  void Multiply(double s, TMatriz2& out) const;
  double Det() const { return m[1][1] * m[0][0] - m[1][0] * m[0][1]; }
  // 0 when |det| < 1e-12.
  int Inverse(TMatriz2& out) const;
};

class TMatriz3 {
 public:
  double m[3][3];

  TMatriz3() { SetIdentity(); }
  TMatriz3(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
           double m22)
      : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

  void SetIdentity();
  vector3D Fila(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
  vector3D Columna(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
  void SetFila(int r, const vector3D& v) { m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; }
  void SetFila(int r, const vector2D& v, double third) { m[r][0] = v.x; m[r][1] = v.y; m[r][2] = third; }
  void SetColumna(int c, const vector3D& v) { m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z; }
  // The upper-left 2x2 block from the columns a and b; the rest unchanged.
  void SetUpperLeft(const vector2D& a, const vector2D& b);

  vector3D Transform(const vector3D& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // The affine map of a plane point; the third row is ignored.
  vector2D Transform(const vector2D& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
  }

  // out = this x other (out may be this or other).
  void Product(const TMatriz3& other, TMatriz3& out) const;
  // this = this x other: other becomes the step applied first.
  void Product(const TMatriz3& other) { Product(other, *this); }
  void Multiply(double s, TMatriz3& out) const;
  // By the rule of Sarrus.
  double Det() const;
  // 0 when |det| < 1e-12.
  int Inverse(TMatriz3& out) const;
  // The 2x2 matrix left when row r and column c are dropped.
  void Minor(int r, int c, TMatriz2& out) const;
  void Transpose(TMatriz3& out) const;
  // Solves this * x = b by Cramer's rule; 0 when |det| < 1e-6.
  int Solve(const vector3D& b, vector3D& x) const;

  TMatriz3& Translation(const vector2D& t);
  TMatriz3& Rotation(double angle);
  TMatriz3& Scale(double s);
};

class TMatriz4 {
 public:
  double m[4][4];

  TMatriz4() { SetIdentity(); }

  void SetIdentity();
  vector4D Fila(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
  vector4D Columna(int c) const { return {m[0][c], m[1][c], m[2][c], m[3][c]}; }
  void SetFila(int r, const vector4D& v);

  vector4D Transform(const vector4D& v) const;
  // The affine map of a space point; the fourth row is ignored.
  vector3D Transform(const vector3D& p) const;

  void Product(const TMatriz4& other, TMatriz4& out) const;
  void Product(const TMatriz4& other) { Product(other, *this); }
  // 0 when |det| < 1e-7.
  int Inverse(TMatriz4& out) const;

  TMatriz4& Translation(const vector3D& t);
  // About coordinate axis 0 (x), 1 (y) or any other value (z).
  TMatriz4& Rotation(int axis, double angle);
  // About a unit axis through the origin; the axis is used as given.
  TMatriz4& Rotation(const vector3D& axis, double angle);
  // About the line through p and q.
  TMatriz4& Rotation(const vector3D& p, const vector3D& q, double angle);
  TMatriz4& Scale(double s);
};

class TMatriz5 {
 public:
  double m[5][5];

  TMatriz5() { SetIdentity(); }

  void SetIdentity();
  vector5D Fila(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3], m[r][4]}; }
  vector5D Columna(int c) const { return {m[0][c], m[1][c], m[2][c], m[3][c], m[4][c]}; }
  // Copies a 4x4 matrix into the upper-left block; the fifth row and column stay.
  void SetUpperLeft(const TMatriz4& a);

  vector5D Transform(const vector5D& v) const;
  // Rows 0 to 2 applied to (p0, p1, p2, p3, 1).
  vector3D Transform(const vector4D& p) const;

  void Product(const TMatriz5& other, TMatriz5& out) const;
  void Product(const TMatriz5& other) { Product(other, *this); }

  TMatriz5& Translation(const vector3D& t);
  // In the coordinate plane of code 0 (1, 2), 1 (0, 2), 2 (1, 3), any other (0, 3).
  TMatriz5& Rotation(int plane, double angle);
  TMatriz5& Scale(double s);
};
