#pragma once
// The leg length of tracks: the great circle on the sphere of 6,371,000 m (distance
// method 1 of the geodesy layer), computed in its haversine form so that legs of a
// few centimetres keep their length to well under a millimetre (the arc-cosine form
// loses everything below about 0.3 m). Positions that are not defined (longitude 200)
// give 0, as a failed distance counts in the track sums.
#include <cmath>

#include "geodesy/puntos.h"

constexpr double kRadioTrack = 6371000.0;
constexpr double kGradRadTrack = 0.017453292519943295;

// Metres from a to b.
double Distancia_Track(const TPuntoCoord& a, const TPuntoCoord& b);

// The same with the cosines of both latitudes given (loops over a track compute each
// once).
inline double Distancia_Track_Cos(const TPuntoCoord& a, double cos_a, const TPuntoCoord& b, double cos_b) {
  if (!(a.Definida() && b.Definida())) return 0.0;
  double dlon = b.lon - a.lon;
  if (dlon > 180.0) dlon -= 360.0;
  else if (dlon < -180.0) dlon += 360.0;
  const double s1 = std::sin((b.lat - a.lat) * (kGradRadTrack * 0.5));
  const double s2 = std::sin(dlon * (kGradRadTrack * 0.5));
  double h = s1 * s1 + cos_a * cos_b * s2 * s2;
  if (h > 1.0) h = 1.0;
  // The arc sine is exact enough up to a quarter circle; beyond, the two-root form.
  if (h <= 0.5) return 2.0 * kRadioTrack * std::asin(std::sqrt(h));
  return 2.0 * kRadioTrack * std::atan2(std::sqrt(h), std::sqrt(1.0 - h));
}

inline double Coseno_Latitud(const TPuntoCoord& p) { return std::cos(p.lat * kGradRadTrack); }
