#pragma once
// Small fixtures of the track tests: points built by hand, a plain reader of the B
// records of IGC files (the fixes only: time, position, both altitudes), and tracks
// filled from them.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tracks/vol_gps.h"

namespace tracktest {

// 2024-07-01 00:00:00 UTC.
constexpr double kT0 = 1719792000.0;
constexpr double kMetrosGrado = 111194.92664455874;  // on the sphere of 6,371,000 m

// A point at (lon, lat) with both device altitudes `alt` and the time kT0 + s.
inline TPuntVol* Punto(double lon, double lat, double alt, double s) {
  auto* p = new TPuntVol;
  p->posicion.lon = lon;
  p->posicion.lat = lat;
  p->Pon_Altura(static_cast<float>(alt));
  p->Pon_Segundos(kT0 + s);
  return p;
}

// A point `norte` and `este` metres from (2 E, 41 N), on the sphere's scale.
inline TPuntVol* Punto_Metros(double este, double norte, double alt, double s) {
  return Punto(2.0 + este / (kMetrosGrado * std::cos(41.0 * 0.017453292519943295)), 41.0 + norte / kMetrosGrado, alt,
               s);
}

struct Fijo {
  double segundos;  // UTC seconds since 1970
  double lat, lon;  // degrees
  double alt_baro, alt_gps;
  char validez;
};

// The B records of an IGC file, dated by its HFDTE line; a time that runs backwards
// by more than 12 hours is the next day.
inline std::vector<Fijo> Lee_B(const std::string& ruta) {
  std::vector<Fijo> out;
  std::ifstream f(ruta);
  std::string l;
  double dia = 0;
  double previo = -1;
  while (std::getline(f, l)) {
    if (l.rfind("HFDTE", 0) == 0) {
      const size_t k = l.find_first_of("0123456789");
      if (k == std::string::npos || l.size() < k + 6) continue;
      const int d = std::stoi(l.substr(k, 2)), m = std::stoi(l.substr(k + 2, 2)), y = 2000 + std::stoi(l.substr(k + 4, 2));
      // Days since 1970 by the civil-date formula.
      const int yy = y - (m <= 2), era = yy / 400, yoe = yy - era * 400;
      const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1, doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
      dia = (era * 146097.0 + doe - 719468) * 86400.0;
    }
    if (l.size() < 35 || l[0] != 'B') continue;
    Fijo x{};
    double s = std::stoi(l.substr(1, 2)) * 3600 + std::stoi(l.substr(3, 2)) * 60 + std::stoi(l.substr(5, 2));
    if (previo >= 0 && s + 43200 < previo) dia += 86400;
    previo = s;
    x.segundos = dia + s;
    x.lat = std::stoi(l.substr(7, 2)) + std::stoi(l.substr(9, 5)) / 60000.0;
    if (l[14] == 'S') x.lat = -x.lat;
    x.lon = std::stoi(l.substr(15, 3)) + std::stoi(l.substr(18, 5)) / 60000.0;
    if (l[23] == 'W') x.lon = -x.lon;
    x.validez = l[24];
    x.alt_baro = std::stoi(l.substr(25, 5));
    x.alt_gps = std::stoi(l.substr(30, 5));
    out.push_back(x);
  }
  return out;
}

inline TPuntVol* Punto_De(const Fijo& x) {
  auto* p = new TPuntVol;
  p->posicion.lon = x.lon;
  p->posicion.lat = x.lat;
  p->Pon_Altitud_Baro(static_cast<float>(x.alt_baro));
  p->Pon_Altitud_GPS(static_cast<float>(x.alt_gps));
  p->posicion.altitud = p->Altura();
  p->Pon_Segundos(x.segundos);
  p->Pon_Validez_IGC(x.validez);
  return p;
}

}  // namespace tracktest
