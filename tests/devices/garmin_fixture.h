#pragma once
// The scripted Garmin receiver of the device tests (garmin_device.py, written from
// the protocol's tables) on a pseudo-terminal, and the reading of GPSBabel's GPX.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace devtest {

class ReceptorGarmin {
 public:
  // Starts the receiver; `config` is its JSON configuration without "store", which
  // is added. Not ready when python3 or the script is missing.
  explicit ReceptorGarmin(const std::string& config);
  ~ReceptorGarmin();
  ReceptorGarmin(const ReceptorGarmin&) = delete;
  ReceptorGarmin& operator=(const ReceptorGarmin&) = delete;

  bool Listo() const { return !ruta_.empty(); }
  // The pseudo-terminal the host opens.
  const std::string& Ruta() const { return ruta_; }
  // The lines of what hosts uploaded (see Device.save in the script) with that prefix
  // ("W ", "P " ...), the prefix removed.
  std::vector<std::string> Almacen(const std::string& prefijo) const;

 private:
  FILE* proceso_ = nullptr;
  int pid_ = -1;
  std::string ruta_, almacen_;
};

// The text between <tag> and </tag> in `bloque`, or "".
std::string Etiqueta(const std::string& bloque, const std::string& tag);
// The number in the attribute `nombre="..."` of `bloque`; NaN without it.
double Atributo(const std::string& bloque, const std::string& nombre);

// A track point as GPSBabel writes it to GPX (ele NaN and t -1 when absent).
struct PuntoGpx {
  double lat = 0, lon = 0, ele = NAN, t = -1;
};
// The track points GPSBabel reads from `fichero` with its input format
// `formato` ("nmea", "magellan"); none when it fails.
std::vector<PuntoGpx> Track_Gpsbabel(const std::string& formato, const std::string& fichero);

// One waypoint, route point or track point of a GPX file.
struct ElementoGpx {
  std::string tipo;  // "wpt", "rtept", "trkpt"
  std::string nombre;
  double lat = NAN, lon = NAN, ele = NAN, t = -1;
  int grupo = -1;  // the route or track it belongs to (0, 1 ...)
  std::string nombre_grupo;
};
std::vector<ElementoGpx> LeeGpx(const std::string& fichero);
// The elements of one type ("wpt", "rtept", "trkpt") of a list.
std::vector<ElementoGpx> De(const std::vector<ElementoGpx>& v, const char* tipo);

// Runs a command line; its exit status (-1 when it could not run).
int Ejecuta(const std::string& orden);

}  // namespace devtest
