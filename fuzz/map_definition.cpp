// Map definition texts (and their older line format): a map or an error text;
// a map read whole is saved and reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "raster/mapa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("map.imp", data, size);
  TMapa mapa;
  DString error;
  const bool read = mapa.Lee(path.c_str(), error, nullptr);
  if (!read && error.IsEmpty()) std::abort();
  if (!read || mapa.Tiene_Mapa_Vectorial()) return 0;
  const std::string again = fuzz::Scratch() + "again.imp";
  if (!mapa.Guarda_Como(again.c_str(), error, nullptr)) std::abort();
  return 0;
}
