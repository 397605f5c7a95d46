// The program's shapefile plug-in (loaded from the build tree, as the program
// loads it) through the vector map's opening: any main file and index open
// whole or fail with a text. The input is the main file's length (four bytes,
// little-endian), the main file, then the index; odd-sized inputs are read
// with the polygon-around-a-point filter.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "geodesy/proyeccion.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = [] {
    fuzz::Scratch();
    DString error;
    ListaPlugIns().Carga_PlugIns(error);
    if (!ListaPlugIns().Admite_Vectorial("a.shp")) std::abort();
    return true;
  }();
  (void)loaded;
  if (size < 4) return 0;
  size_t principal = data[0] | (data[1] << 8) | (data[2] << 16) | (size_t(data[3]) << 24);
  if (principal > size - 4) principal = size - 4;
  const std::string shp = fuzz::WriteInput("map.shp", data + 4, principal);
  fuzz::WriteInput("map.shx", data + 4 + principal, size - 4 - principal);
  TMapaVectorial mapa;
  DString error;
  if (!mapa.Abre(shp.c_str(), TProyeccion(), -1, error, nullptr, size % 2 != 0 ? "inpoint=-100,20;" : nullptr) &&
      error.IsEmpty())
    std::abort();
  return 0;
}
