#pragma once
// The synthetic flight of the track benchmarks: one fix a second at 9 m/s on a
// slowly wandering heading, climbing and sinking, from 2024-07-01 00:00 UTC.
#include <cmath>
#include <vector>

namespace bench {

struct Fijo {
  double lon, lat, alt, s;
};

inline std::vector<Fijo> Vuelo_Sintetico(int n) {
  std::vector<Fijo> v(n);
  double lon = 7.0, lat = 46.0, h = 0, alt = 1500;
  for (int i = 0; i < n; ++i) {
    h += 0.05 * std::sin(i * 0.013);
    lat += 9 * std::cos(h) / 111195.0;
    lon += 9 * std::sin(h) / (111195.0 * std::cos(lat * 0.0174532925));
    alt += 2 * std::sin(i * 0.002);
    v[i] = {lon, lat, alt, 1719792000.0 + i};
  }
  return v;
}

}  // namespace bench
