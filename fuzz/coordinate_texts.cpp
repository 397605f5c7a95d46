// Typed coordinates and IGC positions: an accepted text gives a finite value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "geodesy/coord_texto.h"
#include "geodesy/puntos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Cut at the first NUL, as the readers take C strings; without one, the whole input is used.
  const std::string text = bytes.substr(0, bytes.find('\0'));
  // The halves serve as the pair of texts: "N45E7" gives "N4" and "5E7".
  const size_t half = text.size() / 2;
  const DString first(text.substr(0, half).c_str()), second(text.substr(half).c_str());
  DString error;
  bool latitude = false;
  double value = 0;
  for (const TEjeSinLetra eje : {TEjeSinLetra::kNinguno, TEjeSinLetra::kLatitud, TEjeSinLetra::kLongitud})
    if (Lee_Texto_Grados(DString(text.c_str()), latitude, value, error, eje) && !std::isfinite(value)) std::abort();
  // These readers are only run, with their results ignored; the finite check covers
  // Lee_Texto_Grados alone.
  TPuntoGrados p;
  Lee_Texto_LatLon(p, first, second, error);
  Lee_Texto_DMS_Puntos(p, DString(text.c_str()));
  Lee_IGC_LatLon(p, text.c_str());
  Lee_Campo_Coordenada(text.c_str());
  return 0;
}
