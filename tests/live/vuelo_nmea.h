#pragma once
// A real flight log made NMEA by gpsbabel, and its sentences grouped by
// position, for the tests that write a flight into a source's port.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace trtest {

// One position of the NMEA file: its sentences and the RMC's time and place.
struct Ciclo {
  std::string texto;
  int segundo_del_dia = 0;
  double lat = 0, lon = 0;
};

inline double Grados(const std::string& v, const std::string& hemisferio, int cifras) {
  const double g = std::stod(v.substr(0, cifras)) + std::stod(v.substr(cifras)) / 60.0;
  return hemisferio == "S" || hemisferio == "W" ? -g : g;
}

// The sentences grouped by position: a new one starts at each RMC.
inline std::vector<Ciclo> Ciclos(const std::string& nmea) {
  std::vector<Ciclo> ciclos;
  std::ifstream f(nmea);
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind("$GPRMC,", 0) == 0) {
      std::vector<std::string> c;
      size_t i = 0;
      for (size_t j; (j = l.find(',', i)) != std::string::npos; i = j + 1) c.push_back(l.substr(i, j - i));
      Ciclo ciclo;
      ciclo.segundo_del_dia = std::stoi(c[1].substr(0, 2)) * 3600 + std::stoi(c[1].substr(2, 2)) * 60 +
                              std::stoi(c[1].substr(4, 2));
      ciclo.lat = Grados(c[3], c[4], 2);
      ciclo.lon = Grados(c[5], c[6], 3);
      ciclos.push_back(ciclo);
    }
    if (!ciclos.empty()) ciclos.back().texto += l + "\r\n";
  }
  return ciclos;
}

// gpsbabel's NMEA of the flight log's GPS-altitude track. Its log reader
// leaves each point's fix unknown, which its NMEA writer writes as no fix: the
// track goes through GPX, where every point is given a 3D fix.
inline std::string Nmea_Del_Vuelo(const std::string& igc) {
  const std::string dir = testenv::ScratchDir();
  if (std::system(("gpsbabel -i igc -f '" + igc + "' -o gpx -F '" + dir + "vuelo_real.gpx'").c_str()) != 0) return "";
  std::string gpx = testenv::FileText(dir + "vuelo_real.gpx");
  const size_t presion = gpx.find("<trk>\n    <name>PRESALTTRK</name>");
  const size_t gnss = gpx.find("<trk>\n    <name>GNSSALTTRK</name>");
  if (presion == std::string::npos || gnss == std::string::npos) return "";
  gpx.erase(presion, gnss - presion);
  for (size_t i = 0; (i = gpx.find("</trkpt>", i)) != std::string::npos; i += 30) gpx.insert(i, "<fix>3d</fix>");
  std::ofstream(dir + "vuelo_real_fix.gpx") << gpx;
  const std::string orden = "gpsbabel -i gpx -f '" + dir + "vuelo_real_fix.gpx' -o nmea -F '" + dir + "vuelo_real.nmea'";
  return std::system(orden.c_str()) == 0 ? dir + "vuelo_real.nmea" : "";
}

}  // namespace trtest
