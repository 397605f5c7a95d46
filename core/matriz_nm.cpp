/*
 * Keeps vectors and matrices in single heap blocks, each owned by one object: copies duplicate the
 * block, moves hand it over and destructors free it. Matrix element (r, c) lives at index r *
 * cols_ + c, so the sizes and the pointer must change together. Products and transposes compare
 * sizes and then index the block directly, while Elem checks every access. A size mismatch is
 * fatal in the products and the row and column reads, whereas Transpose, ToMatriz3 and Inverse2
 * answer it with 0.
 */
#include "core/matriz_nm.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/fatal.h"

namespace {

// A count of 0 gives null; delete[] accepts null, so empty objects need no special case when
// freed.
double* Allocate(std::size_t count) { return count ? new double[count] : nullptr; }

double* CopyOf(const double* values, std::size_t count) {
  double* copy = Allocate(count);
  std::copy(values, values + count, copy);
  return copy;
}

// Sum of a[i] * b[i] in index order.
double DotValues(const double* a, std::ptrdiff_t a_stride, const double* b, int count) {
  // a_stride is the step between successive values of a: 1 follows a row, the column count follows
  // a column. In a 2 x 3 block, starting at index 1 with stride 3 reads indices 1 and 4.
  double s = 0.0;
  for (int i = 0; i < count; ++i) s += a[i * a_stride] * b[i];
  return s;
}

}  // namespace

// ---- vectorN ----

vectorN::vectorN(int count) : data(Allocate(count > 0 ? std::size_t(count) : 0)), n(std::max(count, 0)) {}

vectorN::vectorN(const vectorN& other) : data(CopyOf(other.data, std::size_t(other.n))), n(other.n) {}

// The source is left null with length 0, so its destructor frees nothing.
vectorN::vectorN(vectorN&& other) noexcept : data(std::exchange(other.data, nullptr)), n(std::exchange(other.n, 0)) {}

vectorN& vectorN::operator=(const vectorN& other) {
  if (this != &other) {
    // Copy first: a failed allocation leaves this vector as it was.
    double* copy = CopyOf(other.data, std::size_t(other.n));
    delete[] data;
    data = copy;
    n = other.n;
  }
  return *this;
}

vectorN& vectorN::operator=(vectorN&& other) noexcept {
  // Without this test a self-move would free the block and then take back the freed pointer.
  if (this != &other) {
    delete[] data;
    data = std::exchange(other.data, nullptr);
    n = std::exchange(other.n, 0);
  }
  return *this;
}

vectorN::~vectorN() { delete[] data; }

void vectorN::Asigna_A(vector3D& out) const {
  if (n != 3) RaiseFatalError("Error in vectorN::Asigna_A (vector3D)");
  out.x = data[0];
  out.y = data[1];
  out.z = data[2];
}

double ProdEscalar(const vectorN& a, const vectorN& b) {
  if (a.n != b.n) RaiseFatalError("Error in the dot product");
  return DotValues(a.data, 1, b.data, a.n);
}

// ---- TMatrizNM ----

TMatrizNM::TMatrizNM(int rows, int cols) { Resize(rows, cols); }

// The sizes are widened before multiplying, since 50000 x 50000 would overflow an int.
TMatrizNM::TMatrizNM(const TMatrizNM& other)
    : rows_(other.rows_), cols_(other.cols_),
      data_(CopyOf(other.data_, std::size_t(other.rows_) * std::size_t(other.cols_))) {}

TMatrizNM::TMatrizNM(TMatrizNM&& other) noexcept
    : rows_(std::exchange(other.rows_, 0)), cols_(std::exchange(other.cols_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

TMatrizNM& TMatrizNM::operator=(const TMatrizNM& other) {
  if (this != &other) {
    double* copy = CopyOf(other.data_, std::size_t(other.rows_) * std::size_t(other.cols_));
    delete[] data_;
    data_ = copy;
    rows_ = other.rows_;
    cols_ = other.cols_;
  }
  return *this;
}

TMatrizNM& TMatrizNM::operator=(TMatrizNM&& other) noexcept {
  if (this != &other) {
    delete[] data_;
    rows_ = std::exchange(other.rows_, 0);
    cols_ = std::exchange(other.cols_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

TMatrizNM::~TMatrizNM() { delete[] data_; }

void TMatrizNM::Resize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  // Allocated before the old block is released, so a failed allocation leaves sizes and values as
  // they were. The sizing constructor also comes here, with data_ still null.
  double* fresh = Allocate(std::size_t(rows) * std::size_t(cols));
  delete[] data_;
  data_ = fresh;
  rows_ = rows;
  cols_ = cols;
}

double* TMatrizNM::Row(int r) {
  if (r < 0 || r >= rows_) RaiseFatalError("Error in TMatrizNM::Elem");
  return data_ + std::size_t(r) * std::size_t(cols_);
}

const double* TMatrizNM::Row(int r) const { return const_cast<TMatrizNM*>(this)->Row(r); }

double& TMatrizNM::Elem(int r, int c) {
  if (r < 0 || r >= rows_ || c < 0 || c >= cols_) RaiseFatalError("Error in TMatrizNM::Elem");
  return data_[std::size_t(r) * std::size_t(cols_) + std::size_t(c)];
}

double TMatrizNM::Elem(int r, int c) const { return const_cast<TMatrizNM*>(this)->Elem(r, c); }

void TMatrizNM::GetFila(int r, vectorN& out) const {
  if (out.n != cols_) RaiseFatalError("Error in TMatrizNM::GetFila");
  // Elem raises the fatal error for a bad r.
  for (int i = 0; i < cols_; ++i) out[i] = Elem(r, i);
}

void TMatrizNM::GetColm(int c, vectorN& out) const {
  if (out.n != rows_) RaiseFatalError("Error in TMatrizNM::GetColm");
  for (int i = 0; i < rows_; ++i) out[i] = Elem(i, c);
}

void TMatrizNM::SetFila(int r, const vector2D& p, double value) {
  if (r < 0 || r >= rows_ || cols_ < 2) return;
  double* row = Row(r);
  row[0] = p.x;
  row[1] = p.y;
  for (int j = 2; j < cols_; ++j) row[j] = value;
}

int TMatrizNM::Transpose(TMatrizNM& out) const {
  if (out.rows_ != cols_ || out.cols_ != rows_) return 0;
  // In place, the loop below would overwrite values before reading them: in a 2 x 2 matrix, index
  // 2 is written from index 1 before its own turn.
  if (&out == this) {
    // Only a square matrix gets here; transpose a copy.
    const TMatrizNM copy(*this);
    return copy.Transpose(out);
  }
  // The stride of out is its column count, rows_. From a 2 x 3 source, element (0, 2) at index 2
  // goes to index 2 * 2 + 0 = 4.
  for (int i = 0; i < rows_; ++i)
    for (int j = 0; j < cols_; ++j) out.data_[std::size_t(j) * rows_ + i] = data_[std::size_t(i) * cols_ + j];
  return 1;
}

int TMatrizNM::ToMatriz3(TMatriz3& out) const {
  if (rows_ != 3 || cols_ != 3) return 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[r][c] = data_[r * 3 + c];
  return 1;
}

// Uses the upper-left 2 x 2 block of a larger matrix; Elem makes a smaller one fatal.
double TMatrizNM::Det2() const { return Elem(1, 1) * Elem(0, 0) - Elem(1, 0) * Elem(0, 1); }

int TMatrizNM::Inverse2(TMatrizNM& out) const {
  if (rows_ != 2 || cols_ != 2) return 0;
  const double det = Det2();
  // The threshold is absolute, so small entries count as singular too: a diagonal of 1e-7, 1e-7
  // has determinant 1e-14 and is refused.
  if (std::fabs(det) < 1e-12) return 0;
  const double r = 1.0 / det;
  // All four results are computed before out is written, so out may be this matrix. For rows (1,
  // 2) and (3, 4), det is -2 and the inverse has rows (-2, 1) and (1.5, -0.5).
  const double a = data_[3] * r, b = -(data_[1] * r), c = -(data_[2] * r), d = data_[0] * r;
  if (out.rows_ != 2 || out.cols_ != 2) out.Resize(2, 2);
  out.data_[0] = a;
  out.data_[1] = b;
  out.data_[2] = c;
  out.data_[3] = d;
  return 1;
}

TMatrizNM TMatrizNM::operator*(const TMatrizNM& other) const {
  TMatrizNM result(rows_, other.cols_);
  if (cols_ != other.rows_) RaiseFatalError("Error in TMatrizNM::operator * (const TMatrizNM &");
  // With no inner dimension each element is an empty sum, 0, and must be written because new
  // storage is undefined. The early return also avoids offsetting other.data_, which is null here.
  if (cols_ == 0) {
    std::fill(result.data_, result.data_ + std::size_t(rows_) * std::size_t(other.cols_), 0.0);
    return result;
  }
  // Element (i, j) is the scalar product of row i and column j, summed in index order.
  for (int i = 0; i < rows_; ++i)
    for (int j = 0; j < other.cols_; ++j)
      result.data_[std::size_t(i) * result.cols_ + j] =
          DotValues(other.data_ + j, other.cols_, data_ + std::size_t(i) * cols_, cols_);
  return result;
}

vectorN TMatrizNM::operator*(const vectorN& v) const {
  if (cols_ != v.n) RaiseFatalError("Error in TMatrizNM::operator * (const vectorN&");
  vectorN result(rows_);
  for (int i = 0; i < rows_; ++i) result[i] = DotValues(data_ + std::size_t(i) * cols_, 1, v.data, cols_);
  return result;
}
