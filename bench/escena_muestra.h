#pragma once
// Pieces of the viewers' benchmark scenes: the shipped sample map with its
// picture as a BMP (the program's PNG reader is a plug-in the benchmarks do not
// load), written to the temporary folder by ImageMagick's convert (run from the
// source folder); waypoints scattered over it; a valid fix; frame times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "elements/balizas.h"

namespace bench {

// The sample map's middle (it spans 57.46-57.94 N, 11.46-11.94 E).
inline constexpr double kLatMuestra = 57.70, kLonMuestra = 11.70;

// The calibration file of the BMP copy in <temp>/<carpeta>/; empty when convert failed.
inline std::string Mapa_Muestra_Bmp(const std::string& carpeta) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/" + carpeta + "/";
  std::filesystem::create_directories(dir);
  if (std::system(("convert data/maps/sample_relief.png BMP3:" + dir + "sample_relief.bmp").c_str()) != 0) return "";
  std::ifstream en("data/maps/sample_relief.imp", std::ios::binary);
  std::string texto((std::istreambuf_iterator<char>(en)), std::istreambuf_iterator<char>());
  const size_t i = texto.find("sample_relief.png");
  if (i == std::string::npos) return "";
  texto.replace(i, 17, "sample_relief.bmp");
  std::ofstream(dir + "sample_relief.imp", std::ios::binary) << texto;
  return dir + "sample_relief.imp";
}

// `n` waypoints scattered within 0.2 degrees of the map's middle, added to `set`.
inline void Siembra_Balizas(TBalizas* set, int n, unsigned semilla) {
  std::mt19937 g(semilla);
  std::uniform_real_distribution<double> d(-0.2, 0.2);
  for (int i = 0; i < n; ++i) {
    auto* b = new TBaliza(set);
    b->posicion.lat = kLatMuestra + d(g), b->posicion.lon = kLonMuestra + d(g);
    b->radio = 0;
    set->Anyade_Baliza(b, -1, false);
  }
  set->Recalcula_Extension();
}

// A valid 3D fix at a time (seconds since 1970); `nombre`: another station's.
inline TDatosGPSActual Fix_Valido(double lat, double lon, double t, const char* nombre = "") {
  TDatosGPSActual f;
  f.position.lat = lat;
  f.position.lon = lon;
  f.altitude = 300;
  f.satellites = 7;
  f.fix_valid = 1;
  f.status = kEstadoRecibiendo;
  f.time.FromSeconds(t);
  f.mobile_name = nombre;
  return f;
}

// Frame times: the first frame apart (it reads pictures and builds caches),
// then the median and worst in wall time and the worst in processor time.
class Tiempos_Cuadros {
 public:
  template <class F>
  void Mide(F&& cuadro) {
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    cuadro();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (primero_ms_ < 0) {
      primero_ms_ = us / 1000.0;
      return;
    }
    us_.push_back(us);
    cpu_us_.push_back(1e6 * double(std::clock() - c0) / CLOCKS_PER_SEC);
  }
  void Informa(benchmark::State& state) {
    if (us_.empty()) return;
    std::sort(us_.begin(), us_.end());
    std::sort(cpu_us_.begin(), cpu_us_.end());
    state.counters["median_ms"] = us_[us_.size() / 2] / 1000.0;
    state.counters["worst_ms"] = us_.back() / 1000.0;
    state.counters["worst_cpu_ms"] = cpu_us_.back() / 1000.0;
    state.counters["first_frame_ms"] = primero_ms_;
  }

 private:
  std::vector<double> us_, cpu_us_;
  double primero_ms_ = -1;
};

}  // namespace bench
