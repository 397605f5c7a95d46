// OziExplorer calibration files: a calibrated map or an error text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "raster/mapa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("map.map", data, size);
  TMapa mapa;
  DString error;
  const bool read = mapa.Lee(path.c_str(), error, nullptr);
  if (!read && error.IsEmpty()) std::abort();
  if (!read) return 0;
  // Every pixel of a calibrated map converts or answers false; none crashes.
  TPuntoCoord c;
  vector2D pixel;
  if (mapa.Pixel_a_Coord(vector2D(mapa.ancho / 2.0, mapa.alto / 2.0), c)) mapa.Coord_a_Pixel(c, pixel);
  mapa.Contiene_Punto(c, 0);
  return 0;
}
