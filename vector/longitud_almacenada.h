#pragma once
// The fixed linear transform through which zone files and packed fast vector
// tiles store the lengths of their compressed blocks: stored = offset +
// factor x length. The values are this program's own; any writer and the
// readers use these and no others.
#include <cstdint>

namespace longitud_almacenada {

constexpr int64_t kDesplazamiento = 1234567891;
constexpr int64_t kFactor = -3;

// The stored form of a length (0 to kMaxima).
constexpr int64_t kMaxima = 1000000000;
inline int32_t Guarda(int64_t longitud) { return static_cast<int32_t>(kDesplazamiento + kFactor * longitud); }

// The length behind a stored value; false when no length in 0..maxima gives it
// (a damaged file).
inline bool Lee(int32_t guardada, int64_t maxima, int64_t& longitud) {
  const int64_t d = static_cast<int64_t>(guardada) - kDesplazamiento;
  if (d % kFactor != 0) return false;
  const int64_t n = d / kFactor;
  if (n < 0 || n > maxima) return false;
  longitud = n;
  return true;
}

}  // namespace longitud_almacenada
