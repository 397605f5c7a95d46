#include "tests/live/movil_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/elements/elements_util.h"

namespace moviltest {

TDatosGPSActual Fix(double lat, double lon, double segundos, double altitud) {
  TDatosGPSActual f;
  f.position.lat = lat;
  f.position.lon = lon;
  if (altitud > -1000) f.altitude = static_cast<float>(altitud);
  f.time.FromSeconds(segundos);
  f.fix_valid = 1;
  f.status = kEstadoRecibiendo;
  f.satellites = 7;
  return f;
}

TDatosGPSActual Fix_De_Punto(const TPuntVol& p) {
  TDatosGPSActual f = Fix(p.posicion.lat, p.posicion.lon, p.Segundos(), p.Altitud_GPS().value_or(-9999.0f));
  return f;
}

int64_t Ms(int y, int mo, int d, int h, int mi, double s) {
  platform::CivilTime c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  return platform::UtcMillisFromCivil(c) + static_cast<int64_t>(s * 1000.0);
}

std::vector<Geodesica> Geod(const std::vector<std::pair<TPuntoCoord, TPuntoCoord>>& pares, bool esfera) {
  const std::string entrada = elemtest::Temporal("geod_in.txt");
  {
    std::ofstream o(entrada);
    o.precision(12);
    for (const auto& [a, b] : pares) o << a.lat << ' ' << a.lon << ' ' << b.lat << ' ' << b.lon << '\n';
  }
  const std::string elipsoide = esfera ? "+a=6371000 +b=6371000" : "+ellps=WGS84";
  std::istringstream in(elemtest::Ejecuta("geod " + elipsoide + " -I -f %.10f < " + entrada));
  std::vector<Geodesica> r;
  std::string linea;
  while (std::getline(in, linea)) {
    std::istringstream l(linea);
    Geodesica g;
    double az2 = 0;
    l >> g.az >> az2 >> g.distancia;
    if (g.az < 0) g.az += 360.0;
    r.push_back(g);
  }
  EXPECT_EQ(r.size(), pares.size());
  return r;
}

TPuntoCoord Geod_Directo(const TPuntoCoord& a, double az, double distancia) {
  char orden[256];
  std::snprintf(orden, sizeof orden, "echo '%.12f %.12f %.9f %.6f' | geod +ellps=WGS84 -f %%.12f", a.lat, a.lon, az,
                distancia);
  std::istringstream in(elemtest::Ejecuta(orden));
  TPuntoCoord p;
  in >> p.lat >> p.lon;
  p.altitud = a.altitud;
  return p;
}

}  // namespace moviltest
