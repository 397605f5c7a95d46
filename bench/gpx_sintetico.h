#pragma once
// The wandering flight of the track file benchmarks, around 42 N 1.5 E, one fix
// a second from 2024-07-01 00:00 UTC, and its GPX text written plainly (not by
// the program, whose reading is what is timed).
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

// Position, altitude and time of point i.
inline void Punto_Errante(int i, double& lat, double& lon, double& alt, double& t) {
  lat = 42.0 + 0.3 * std::sin(i * 1e-5) + 1e-4 * std::sin(i * 0.01);
  lon = 1.5 + 0.5 * std::cos(i * 0.7e-5) + 1e-4 * std::cos(i * 0.013);
  alt = 1500.0 + 800.0 * std::sin(i * 3e-5);
  t = 1719792000.0 + i;
}

// One track of n points in one segment; false when the file cannot be written.
inline bool Escribe_GPX_Errante(const std::string& path, int n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n"
         "  <trk>\n    <name>bench</name>\n    <trkseg>\n";
  char line[256];
  for (int i = 0; i < n; ++i) {
    double lat, lon, alt, t;
    Punto_Errante(i, lat, lon, alt, t);
    const time_t s = static_cast<time_t>(t);
    struct tm g;
    gmtime_r(&s, &g);
    std::snprintf(line, sizeof line,
                  "      <trkpt lat=\"%.6f\" lon=\"%.6f\">\n        <ele>%.1f</ele>\n"
                  "        <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n      </trkpt>\n",
                  lat, lon, alt, g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec);
    out << line;
  }
  out << "    </trkseg>\n  </trk>\n</gpx>\n";
  return static_cast<bool>(out);
}

}  // namespace bench
