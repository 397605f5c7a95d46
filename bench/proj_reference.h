#pragma once
// PROJ's transformations as the reference timing of a benchmark: the copy of the
// points into PROJ's coordinate arrays is not timed.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <vector>

#include "core/vectores.h"

namespace bench {

// The scale from degrees to the radians PROJ takes for geographic input.
inline constexpr double kDegToRad = 0.017453292519943295;

// Times proj_trans_generic of `p` in direction `dir` over n points, point i being
// (at(i).x, at(i).y) multiplied by `scale` (degrees to radians, or 1), followed by
// then(x, y), the step that uses PROJ's output (timed with it).
template <class At, class Then>
void TimeProjTransformThen(benchmark::State& state, PJ* p, PJ_DIRECTION dir, int n, double scale, At at, Then then) {
  std::vector<double> x(n), y(n);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      x[i] = at(i).x * scale;
      y[i] = at(i).y * scale;
    }
    state.ResumeTiming();
    proj_trans_generic(p, dir, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr, 0, 0,
                       nullptr, 0, 0);
    then(x, y);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// PROJ's output for the same n points, untimed, for the comparison before timing
// (radians out of an inverse come back in degrees).
template <class At>
std::vector<vector2D> ProjPoints(PJ* p, PJ_DIRECTION dir, int n, double scale, At at) {
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = at(i).x * scale;
    y[i] = at(i).y * scale;
  }
  proj_trans_generic(p, dir, x.data(), sizeof(double), n, y.data(), sizeof(double), n, nullptr, 0, 0, nullptr, 0,
                     0);
  const double out = dir == PJ_INV ? 1 / kDegToRad : 1.0;
  std::vector<vector2D> r(n);
  for (int i = 0; i < n; ++i) r[i] = vector2D(x[i] * out, y[i] * out);
  return r;
}

// The same without a further step.
template <class At>
void TimeProjTransform(benchmark::State& state, PJ* p, PJ_DIRECTION dir, int n, double scale, At at) {
  TimeProjTransformThen(state, p, dir, n, scale, at, [](std::vector<double>&, std::vector<double>&) {});
}

}  // namespace bench
