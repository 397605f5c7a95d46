/*
 * Gives the map tests their common starting state and moves bytes between strings and scratch
 * files, so a test can write a map as text, load it with TMapa::Lee and get null when loading
 * fails.
 */
#include "tests/raster/mapas_util.h"

#include <fstream>
#include <sstream>

#include "geodesy/lista_proyecciones.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"

namespace maptest {

void Prepara() {
  geotest::PreparaTextos();
  Config().Datum.Set(0);
}

std::string Escribe(const std::string& nombre, const std::string& texto) {
  const std::string ruta = testenv::ScratchDir() + nombre;
  std::ofstream f(ruta, std::ios::binary);
  f << texto;
  // The stream flushes and closes as f goes out of scope, so the caller finds the file complete.
  return ruta;
}

std::unique_ptr<TMapa> Lee(const std::string& ruta, DString& error) {
  auto mapa = std::make_unique<TMapa>();
  error.Clear();
  if (!mapa->Lee(ruta.c_str(), error, nullptr)) return nullptr;
  return mapa;
}

std::string Bytes(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Hay(const char* herramienta) { return geotest::HayHerramienta(herramienta); }

TPuntoCoord Pos(double lon, double lat) {
  TPuntoCoord c;
  c.lon = lon;
  c.lat = lat;
  return c;
}

}  // namespace maptest
