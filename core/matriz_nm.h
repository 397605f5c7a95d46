#pragma once
// Vectors and matrices of doubles whose sizes are chosen at run time, for the
// least-squares systems whose size follows the number of observations.
//
// A size mismatch between operands or an index out of range is a programming
// error: it raises the fatal error with a message naming the operation.
// Storage made by the sizing constructors and by Resize holds undefined values
// until written.
#include "core/matriz.h"
#include "core/vectores.h"

class vectorN {
 public:
  double* data = nullptr;
  int n = 0;

  // Storage for n values (none for n <= 0).
  explicit vectorN(int count);
  vectorN(const vectorN& other);
  vectorN(vectorN&& other) noexcept;
  vectorN& operator=(const vectorN& other);
  vectorN& operator=(vectorN&& other) noexcept;
  ~vectorN();

  // Unchecked, like a plain array.
  double& operator[](int i) { return data[i]; }
  double operator[](int i) const { return data[i]; }

  // Copies values 0 to 2 into out; fatal unless n is 3.
  void Asigna_A(vector3D& out) const;
};

// Sum of a[i] * b[i] in index order from 0.0; fatal when the lengths differ.
double ProdEscalar(const vectorN& a, const vectorN& b);

class TMatrizNM {
 public:
  TMatrizNM() = default;
  // Storage for rows x cols values; negative sizes count as 0.
  TMatrizNM(int rows, int cols);
  TMatrizNM(const TMatrizNM& other);
  TMatrizNM(TMatrizNM&& other) noexcept;
  TMatrizNM& operator=(const TMatrizNM& other);
  TMatrizNM& operator=(TMatrizNM&& other) noexcept;
  ~TMatrizNM();

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // New sizes and new storage; the old values are dropped.
  void Resize(int rows, int cols);

  // Address of the first value of row r; fatal when r is out of range.
  double* Row(int r);
  const double* Row(int r) const;
  // Fatal when r or c is out of range.
  double& Elem(int r, int c);
  double Elem(int r, int c) const;

  // out[i] = (r, i); fatal unless out.n == cols.
  void GetFila(int r, vectorN& out) const;
  // out[i] = (i, c); fatal unless out.n == rows.
  void GetColm(int c, vectorN& out) const;
  // Row r = (p.x, p.y, value, value, ...); nothing when r is out of range or
  // the matrix has fewer than two columns.
  void SetFila(int r, const vector2D& p, double value);
  // 1 and out = the transpose; 0 and out untouched unless out is cols x rows.
  int Transpose(TMatrizNM& out) const;
  // 1 and the nine values; 0 unless this is 3 x 3.
  int ToMatriz3(TMatriz3& out) const;
  // (1, 1)(0, 0) - (1, 0)(0, 1).
  double Det2() const;
  // 1 and out = the inverse (out is made 2 x 2); 0 and out untouched when this
  // is not 2 x 2 or |det| < 1e-12.
  int Inverse2(TMatrizNM& out) const;

  // Fatal unless cols == other.rows.
  TMatrizNM operator*(const TMatrizNM& other) const;
  // Fatal unless cols == v.n.
  vectorN operator*(const vectorN& v) const;

 private:
  int rows_ = 0;
  int cols_ = 0;
  double* data_ = nullptr;
};
