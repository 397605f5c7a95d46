// The zone vector map reader on a file of any bytes. A file read whole is
// saved and reads again with the same number of polylines; a refused one
// leaves the map empty.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "vector/zona_mapa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("input.zna", data, size);
  TZonaMapa m;
  DString error;
  if (!m.Lee(path.c_str(), error, nullptr)) {
    if (!m.Es_Vacio_Mapa()) std::abort();
    return 0;
  }
  const std::string copia = fuzz::Scratch() + "copy.zna";
  if (!m.Guarda_Como(copia.c_str(), error, nullptr)) return 0;
  TZonaMapa otra;
  if (!otra.Lee(copia.c_str(), error, nullptr) ||
      otra.Polilineas().Num_Polilineas() != m.Polilineas().Num_Polilineas())
    std::abort();
  return 0;
}
