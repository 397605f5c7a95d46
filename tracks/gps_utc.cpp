#include "tracks/gps_utc.h"

#include <iterator>

namespace {

// Dates (UTC) from which GPS time runs ahead of UTC by one more second: the leap
// seconds inserted since the GPS epoch of 1980-01-06.
struct Salto {
  int anyo, mes;
};
constexpr Salto kSaltos[] = {
    {1981, 7}, {1982, 7}, {1983, 7}, {1985, 7}, {1988, 1}, {1990, 1}, {1991, 1}, {1992, 7}, {1993, 7},
    {1994, 7}, {1996, 1}, {1997, 7}, {1999, 1}, {2006, 1}, {2009, 1}, {2012, 7}, {2015, 7}, {2017, 1},
};
constexpr int kUltimo = static_cast<int>(std::size(kSaltos));

int Saltos_Hasta(double segundos_utc) {
  int n = 0;
  for (const Salto& s : kSaltos) {
    if (segundos_utc < TTemps(s.anyo, s.mes, 1).ToSeconds()) break;
    ++n;
  }
  return n;
}

}  // namespace

int Segundos_GPS_UTC(const TTemps& utc) {
  if (utc.IsUnset()) return kUltimo;
  return Saltos_Hasta(utc.ToSeconds());
}

TTemps Tiempo_GPS_A_UTC(const TTemps& gps) {
  if (gps.IsUnset()) return gps;
  const double g = gps.ToSeconds();
  // The offset belongs to the UTC instant; one refinement settles it, since a
  // guess taken at the GPS reading is at most one second early.
  int o = Saltos_Hasta(g);
  o = Saltos_Hasta(g - o);
  TTemps t;
  t.FromSeconds(g - o);
  return t;
}
