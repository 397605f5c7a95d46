#include "live/mlp_data.h"

#include <cmath>
#include <limits>

int32_t grados_a_MLP(double grados) {
  const double v = std::trunc(grados * 100000.0);
  // Degrees of a valid position always fit; anything else is clamped, never undefined.
  if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}
