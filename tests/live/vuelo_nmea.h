#pragma once
// A real flight log made NMEA by gpsbabel, and its sentences grouped by
// position, for the tests that write a flight into a source's port.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"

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

// The cycles dated today: the program takes a fix dated months back for a
// receiver's week rollover and gives it the clock's time, which would put a
// flight written in a burst within one second.
inline void Fecha_De_Hoy(std::vector<Ciclo>& ciclos) {
  const platform::CivilTime hoy = platform::CivilFromUtcMillis(platform::NowUtcMillis());
  char fecha[8];
  std::snprintf(fecha, sizeof fecha, "%02d%02d%02d", hoy.day, hoy.month, hoy.year % 100);
  for (Ciclo& c : ciclos) {
    std::string nuevo;
    std::istringstream lineas(c.texto);
    for (std::string l; std::getline(lineas, l);) {
      if (l.rfind("$GPRMC,", 0) == 0) {
        size_t campo = 0;
        for (int i = 0; i < 9; ++i) campo = l.find(',', campo) + 1;
        l.replace(campo, 6, fecha);
        const size_t asterisco = l.find('*');
        unsigned suma = 0;
        for (size_t i = 1; i < asterisco; ++i) suma ^= static_cast<unsigned char>(l[i]);
        char cola[8];
        std::snprintf(cola, sizeof cola, "*%02X\r", suma);
        l = l.substr(0, asterisco) + cola;
      }
      nuevo += l + "\n";
    }
    c.texto = nuevo;
  }
}

// The flight log's cycles made NMEA by gpsbabel and dated today; none when
// gpsbabel could not make them.
inline std::vector<Ciclo> Vuelo_De_Hoy(const std::string& igc) {
  const std::string nmea = Nmea_Del_Vuelo(igc);
  if (nmea.empty()) return {};
  std::vector<Ciclo> ciclos = Ciclos(nmea);
  Fecha_De_Hoy(ciclos);
  return ciclos;
}

}  // namespace trtest
