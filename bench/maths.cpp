// Plane maths against the same computation through Eigen's fixed-size types:
// the 3x3 affine transform of 10 million points, and the intersection of 10
// million segment pairs (the same algorithm and tolerances written with
// Eigen::Vector2d). Prints reference time / our time (>= 1: ours as fast or faster),
// from the best of the repetitions. Before timing, both sides' transformed
// points and intersections (code and crossing) are compared: within 1e-9.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "core/geometria.h"
#include "core/matriz.h"
#include "bench/ratio_report.h"
#include "bench/same_output.h"

namespace {

constexpr size_t kPoints = 10'000'000;
constexpr size_t kPairs = 10'000'000;

// count values uniform in [-1000, 1000).
std::vector<double> RandomValues(size_t count, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  std::vector<double> v(count);
  for (double& d : v) d = u(rng);
  return v;
}

// x, y of every point, shared by both sides.
const std::vector<double>& Coordinates() {
  static const std::vector<double> data = RandomValues(2 * kPoints, 1);
  return data;
}

// a0, a1, b0, b1 of every pair (8 doubles), shared by both sides.
const std::vector<double>& SegmentPairs() {
  static const std::vector<double> data = RandomValues(8 * kPairs, 2);
  return data;
}

TMatriz3 MapTransform() {
  TMatriz3 t, r, s;
  t.Translation({120.5, -33.25});
  r.Rotation(0.3);
  s.Scale(1.7);
  t.Product(r);
  t.Product(s);
  return t;
}

void TransformTMatriz3(benchmark::State& state) {
  const std::vector<double>& in = Coordinates();
  std::vector<vector2D> out(kPoints);
  const TMatriz3 m = MapTransform();
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) out[i] = m.Transform(vector2D(in[2 * i], in[2 * i + 1]));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// The map transform as Eigen's linear part and shift.
struct EigenAffine {
  Eigen::Matrix2d linear;
  Eigen::Vector2d shift;
  explicit EigenAffine(const TMatriz3& t) {
    Eigen::Matrix3d m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m(r, c) = t.m[r][c];
    linear = m.topLeftCorner<2, 2>();
    shift = m.topRightCorner<2, 1>();
  }
};

void TransformEigen(benchmark::State& state) {
  const std::vector<double>& in = Coordinates();
  std::vector<Eigen::Vector2d> out(kPoints);
  const EigenAffine e(MapTransform());
  const Eigen::Matrix2d linear = e.linear;
  const Eigen::Vector2d shift = e.shift;
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) out[i] = linear * Eigen::Vector2d(in[2 * i], in[2 * i + 1]) + shift;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Runs intersect(pair data, tolerance, out x) over every pair and keeps the sums
// of the codes and crossings alive. The tolerance is given at run time, so
// neither side is specialised for the constant.
template <class Intersect>
void RunIntersections(benchmark::State& state, Intersect intersect) {
  const std::vector<double>& p = SegmentPairs();
  double tolerance = -1.0;
  benchmark::DoNotOptimize(tolerance);
  for (auto _ : state) {
    long codes = 0;
    double sum = 0.0;
    for (size_t i = 0; i < kPairs; ++i) codes += intersect(&p[8 * i], tolerance, sum);
    benchmark::DoNotOptimize(codes);
    benchmark::DoNotOptimize(sum);
  }
}

int OursIntersect(const double* q, double tolerance, vector2D& out) {
  const Segment2D a({q[0], q[1]}, {q[2], q[3]}), b({q[4], q[5]}, {q[6], q[7]});
  return a.Intersect(b, out, tolerance);
}

void IntersectSegment2D(benchmark::State& state) {
  RunIntersections(state, [](const double* q, double tolerance, double& sum) {
    vector2D out;
    const int code = OursIntersect(q, tolerance, out);
    sum += out.x;
    return code;
  });
}

// ---- The same intersection written with Eigen ----

using V2 = Eigen::Vector2d;

double Cross(const V2& a, const V2& b) { return a.x() * b.y() - a.y() * b.x(); }

int EigenPointBetween(const V2& a, const V2& p, const V2& b, double tolerance) {
  const V2 u = a - p, v = b - p;
  double coincidence = 1e-10, angle = 1e-5;
  if ((a - b).squaredNorm() < 1.0 && std::fabs(a.y()) < 100.0) {
    coincidence = 1e-18;
    angle = 1e-12;
  }
  if (tolerance > 0.0) coincidence = tolerance;
  if (u.cwiseAbs().sum() < coincidence || v.cwiseAbs().sum() < coincidence) return 2;
  const double s = u.dot(v);
  if (s < -angle) return 1;
  if (s < angle) return 2;
  return 0;
}

int EigenIntersect(const V2& o1, const V2& d1, const V2& o2, const V2& d2, V2& out, double tolerance) {
  const V2 w0 = o1 - o2;
  const double n1 = d1.norm(), n2 = d2.norm();
  if (n1 < 1e-9 || n2 < 1e-9) return 0;
  const double c = Cross(d1 * (1.0 / n1), d2 * (1.0 / n2));
  const double den = d1.y() * d2.x() - d1.x() * d2.y();
  if (std::fabs(den) < 1e-8 && std::fabs(c) < 1e-9) {
    const V2 e1 = o1 + d1, e2 = o2 + d2;
    if ((o1 - o2).norm() < tolerance || (o1 - e2).norm() < tolerance) {
      out = o1;
      return 3;
    }
    if ((e1 - e2).norm() < tolerance || (e1 - o2).norm() < tolerance) {
      out = e1;
      return 3;
    }
    return 0;
  }
  const double t = (d2.y() * w0.x() - d2.x() * w0.y()) / den;
  out = o1 + d1 * t;
  const int m = EigenPointBetween(o1, out, o1 + d1, tolerance);
  if (m == 0) return 2;
  const int n = EigenPointBetween(o2, out, o2 + d2, tolerance);
  if (n == 0) return 2;
  if (m == 2 || n == 2) return 3;
  return 1;
}

int EigenIntersectPair(const double* q, double tolerance, V2& out) {
  const V2 a0(q[0], q[1]), b0(q[4], q[5]);
  const V2 da = V2(q[2], q[3]) - a0, db = V2(q[6], q[7]) - b0;
  return EigenIntersect(a0, da, b0, db, out, tolerance);
}

void IntersectEigen(benchmark::State& state) {
  RunIntersections(state, [](const double* q, double tolerance, double& sum) {
    V2 out(0, 0);
    const int code = EigenIntersectPair(q, tolerance, out);
    sum += out.x();
    return code;
  });
}

// Both sides' results on every point and pair before anything is timed: the
// transformed points, and the intersection codes with the crossings where
// there is one (a different code counts as an infinite difference).
bool SameResults() {
  const std::vector<double>& in = Coordinates();
  const TMatriz3 t = MapTransform();
  const EigenAffine e(t);
  if (!bench::Agree("transformed points", static_cast<int>(kPoints), 1e-9,
                    [&](int i) {
                      const V2 r = e.linear * V2(in[2 * i], in[2 * i + 1]) + e.shift;
                      return vector2D(r.x(), r.y());
                    },
                    [&](int i) { return t.Transform(vector2D(in[2 * i], in[2 * i + 1])); }))
    return false;
  const std::vector<double>& p = SegmentPairs();
  return bench::Agree(
      "intersection codes and crossings", static_cast<int>(kPairs), 1e-9,
      [&](int i) {
        vector2D o;
        V2 e(0, 0);
        const int a = OursIntersect(&p[8 * i], -1.0, o), b = EigenIntersectPair(&p[8 * i], -1.0, e);
        if (a != b) return HUGE_VAL;
        return a == 0 ? 0.0 : bench::Difference(o, vector2D(e.x(), e.y()));
      },
      [](int) { return 0.0; });
}

BENCHMARK(TransformTMatriz3)->Unit(benchmark::kMillisecond);
BENCHMARK(TransformEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(IntersectSegment2D)->Unit(benchmark::kMillisecond);
BENCHMARK(IntersectEigen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!SameResults()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"TransformTMatriz3", "TransformEigen"}, {"IntersectSegment2D", "IntersectEigen"}});
}
