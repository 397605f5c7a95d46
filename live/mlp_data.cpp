#include "live/mlp_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t grados_a_MLP(double grados) {
  const double v = std::trunc(grados * 100000.0);
  // Degrees of a valid position always fit; anything else is clamped, never undefined.
  if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

void Pon_Altitud_MLP(TMLP_data& r, std::optional<float> altitud) {
  if (!altitud) {
    r.tipo = 3;
    r.estado = kEstadoMLPSinAltitud;
    r.altitud = 0;
    return;
  }
  r.tipo = 2;
  r.estado = 0;
  r.altitud = static_cast<int16_t>(std::clamp(std::trunc(static_cast<double>(*altitud)), -32768.0, 32767.0));
}
