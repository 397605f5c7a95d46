// User transverse Mercator projection files.
#include <cstdint>

#include "fuzz/fuzz_util.h"
#include "geodesy/tm_usuario.h"

// The result of Lee_Fichero is ignored, so refused bytes pass and only a crash inside it fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("TarvoTMProy_fuzz.dat", data, size);
  TProyeccion_TM_File projection(path.c_str(), 1000);
  projection.Lee_Fichero();
  return 0;
}
