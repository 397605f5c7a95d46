#pragma once
// A position from longitude, latitude and altitude, for the geodesy tests.
#include "geodesy/puntos.h"

namespace geotest {

inline TPuntoCoord Coord(double lon, double lat, float alt = 0) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  p.altitud = alt;
  return p;
}

}  // namespace geotest
