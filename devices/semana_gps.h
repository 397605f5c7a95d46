#pragma once
// Receivers count GPS weeks in 10 bits, which wrap every 1024 weeks (19.6 years);
// some firmware carries the wrap into the dates it reports. A time is taken in the
// 1024-week cycle nearest the present.
#include <cmath>
#include <cstdint>

inline constexpr double kCicloSemanasGPS = 1024.0 * 604800.0;  // seconds

// `segundos` (since 1970) moved by whole cycles to lie nearest `ahora_ms`.
inline double Ciclo_GPS_Cercano(double segundos, int64_t ahora_ms) {
  const double k = std::round((static_cast<double>(ahora_ms) / 1000.0 - segundos) / kCicloSemanasGPS);
  return segundos + k * kCicloSemanasGPS;
}
