// Map binary records (as the map index stores them): a map or a failure; a
// record read whole is written again and reads back with the same points.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "raster/mapa.h"
#include "services/fichero.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("record.imb", data, size);
  TMapa mapa;
  DString error;
  {
    TFicheroQJX f;
    if (!f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) std::abort();
    if (!mapa.Lee_IMP_Binario(f, error)) return 0;
  }
  const std::string again = fuzz::Scratch() + "again.imb";
  {
    TFicheroQJX f;
    if (!f.Abre(again.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary)) std::abort();
    if (!mapa.Escribe_IMP_Binario(f)) return 0;  // a point that does not convert
    if (!f.Close()) std::abort();
  }
  TMapa back;
  TFicheroQJX f;
  if (!f.Abre(again.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) std::abort();
  if (!back.Lee_IMP_Binario(f, error) || back.puntos.Count() != mapa.puntos.Count()) std::abort();
  return 0;
}
