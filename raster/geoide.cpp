#include "raster/geoide.h"

#include <cmath>

#include "raster/geoide_tabla.h"

double Altura_Geoide(const TPuntoCoord& pos) { return Altura_Geoide_Grados(pos.lon, pos.lat); }

double Altura_Geoide_Grados(double lon, double lat) {
  // Just inside the grid's edge, so the cell to the east (north) of the last node
  // is never needed. A value that is not a number stays out of the tables.
  if (!(lon <= 179.9999)) lon = std::isnan(lon) ? 0.0 : 179.9999;
  if (!(lon >= -179.9999)) lon = -179.9999;
  if (!(lat <= 79.9999)) lat = std::isnan(lat) ? 0.0 : 79.9999;
  if (!(lat >= -79.9999)) lat = -79.9999;

  const int32_t(*tabla)[19] = lon > 0.0 ? kGeoideEste : kGeoideOeste;
  const double u = std::fabs(lon) / 10.0;
  const int col = static_cast<int>(u);
  const double t = u - col;
  const double w = lat / 10.0;
  const int k = static_cast<int>(std::floor(w));
  const double z = w - k;
  const int32_t* abajo = tabla[8 - k];   // latitude 10 k
  const int32_t* arriba = tabla[7 - k];  // latitude 10 (k + 1)
  const double a = abajo[col], c = abajo[col + 1];
  const double p = arriba[col], q = arriba[col + 1];
  return (a * (1 - t) + c * t) * (1 - z) + (p * (1 - t) + q * t) * z;
}
