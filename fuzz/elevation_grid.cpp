// Elevation grids: the header, projection header, world file, offset file and
// samples of a BIL grid, and the map index's record of a model. The input is
// cut at NUL bytes into those five files (missing ones are not written; the
// first byte's low bits leave out the projection, world and offset files). A
// failure has a text; whatever loads answers altitudes, a profile and builds
// its picture.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "raster/dem.h"
#include "raster/mapa.h"
#include "services/fichero_datos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  if (size == 0) return 0;
  const unsigned omitir = data[0];
  std::vector<std::string> partes(1);
  for (size_t k = 1; k < size; ++k) {
    if (data[k] == 0 && partes.size() < 5) partes.emplace_back();
    else partes.back().push_back(static_cast<char>(data[k]));
  }
  partes.resize(5);
  const char* extensiones[5] = {"g.hdr", "g.prj", "g.blw", "g.ext", "g.bil"};
  for (int k = 0; k < 5; ++k) {
    const std::string ruta = fuzz::Scratch() + extensiones[k];
    std::remove(ruta.c_str());
    if (k >= 1 && k <= 3 && (omitir >> (k - 1) & 1)) continue;
    fuzz::WriteInput(extensiones[k], reinterpret_cast<const uint8_t*>(partes[k].data()), partes[k].size());
  }
  {
    Tdem d(nullptr, nullptr);
    DString error;
    if (!d.Lee2((fuzz::Scratch() + "g.hdr").c_str(), error, true, nullptr)) {
      if (error.IsEmpty()) std::abort();
    } else {
      const double* caja = d.Caja();
      TPuntoCoord a, b;
      d.Proyeccion().Desproyecta(vector2D(caja[0], caja[3]), a, -1);
      d.Proyeccion().Desproyecta(vector2D(caja[0] + (caja[1] - caja[0]) / 3, caja[2]), b, -1);
      (void)d.Altura_Punto(a, -9999);
      (void)d.Altura_Punto(b, -9999);
      (void)d.Tiene_Datos_Punto(b, true, true);
      std::vector<TPuntoCoord> perfil;
      d.Calcula_Perfil(a, b, perfil, 0, true);
      d.Rango_Alturas();
      d.Crea_Imagen_Hipsometrica(true, nullptr);
    }
  }
  // The whole input as the index's record.
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kBinary, data, static_cast<int64_t>(size));
  Tdem d(nullptr, nullptr);
  DString error;
  if (!d.Lee_Cabecera_DEM(f, error) && error.IsEmpty()) std::abort();
  return 0;
}
