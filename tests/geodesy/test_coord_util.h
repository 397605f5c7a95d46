#pragma once
// Positions for the geodesy tests: one from longitude, latitude and altitude, and
// grids of them over a region.
#include <vector>

#include "geodesy/puntos.h"

namespace geotest {

inline constexpr double kRad = 0.017453292519943295;  // radians in a degree

inline TPuntoCoord Coord(double lon, double lat, float alt = 0) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  p.altitud = alt;
  return p;
}

struct Punto {
  double lon, lat;
};

// An (n + 1) x (n + 1) grid of positions over a region, degrees.
inline std::vector<Punto> Malla(double lon0, double lon1, double lat0, double lat1, int n) {
  std::vector<Punto> v;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) v.push_back({lon0 + (lon1 - lon0) * i / n, lat0 + (lat1 - lat0) * j / n});
  return v;
}

}  // namespace geotest
