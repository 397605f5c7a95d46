#pragma once
// Shared pieces of the live-position tests: fixes built from track points or by
// hand, a manual clock that follows the fixes, and PROJ's geod as the reference
// for distances and bearings.
#include <string>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "geodesy/puntos.h"
#include "platform/clock.h"
#include "tracks/punt_vol.h"

namespace moviltest {

// A valid fix at a position and time (seconds since 1970), altitude in metres
// (none when below -1000).
TDatosGPSActual Fix(double lat, double lon, double segundos, double altitud = 500.0);
// The fix of a recorded point (position, time, GPS altitude).
TDatosGPSActual Fix_De_Punto(const TPuntVol& p);
// Milliseconds since 1970 of a date and time (UTC).
int64_t Ms(int y, int mo, int d, int h, int mi, double s);

struct Geodesica {
  double az = 0;        // forward azimuth, degrees clockwise from north
  double distancia = 0; // metres
};
// geod -I over pairs of positions in one run; `esfera`: on the sphere of
// 6,371,000 m (the program's distance method 1), else on WGS 84.
std::vector<Geodesica> Geod(const std::vector<std::pair<TPuntoCoord, TPuntoCoord>>& pares, bool esfera);
// geod's forward problem: the position at an azimuth (degrees) and distance (metres) on WGS 84.
TPuntoCoord Geod_Directo(const TPuntoCoord& a, double az, double distancia);

}  // namespace moviltest
