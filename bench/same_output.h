#pragma once
// Before a benchmark times ours against its reference it shows that the two
// give the same output: Agree compares n results pair by pair, prints the
// largest difference against the tolerance the benchmark states, and answers
// whether every pair is within it (a result that is not a number never is).
// A benchmark whose outputs differ is not timed: its main returns 1.
#include <cmath>
#include <cstdio>

#include "core/vectores.h"

namespace bench {

inline double Difference(double a, double b) { return std::fabs(a - b); }
inline double Difference(const vector2D& a, const vector2D& b) {
  return std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
}

// ref(i) and ours(i): the two results of item i, of a type Difference takes.
template <class Ref, class Ours>
bool Agree(const char* what, int n, double tolerance, Ref ref, Ours ours) {
  double worst = 0;
  int where = -1;
  for (int i = 0; i < n; ++i) {
    const double d = Difference(ref(i), ours(i));
    if (!(d <= worst)) {
      worst = d;
      where = i;
      if (std::isnan(d)) break;
    }
  }
  const bool ok = worst <= tolerance;
  std::fprintf(ok ? stdout : stderr, "%s: %d results compared, largest difference %.3g (item %d), tolerance %.3g%s\n",
               what, n, worst, where, tolerance, ok ? "" : ": the outputs differ, not timed");
  return ok;
}

}  // namespace bench
