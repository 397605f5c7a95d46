// Images opened by extension (".gif" for bytes that start with 'G', else
// ".bmp"): an image or an error text, and the probe by extension never crashes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "graphics/dib_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* name = size > 0 && data[0] == 'G' ? "image.gif" : "image.bmp";
  const std::string path = fuzz::WriteInput(name, data, size);
  int width = 0, height = 0, bits = 0;
  Tamanyo_Imagen_Por_Extension(path.c_str(), width, height, bits);
  TDibIGformat image;
  DString error;
  if (!image.Open(path.c_str(), error) && error.IsEmpty()) std::abort();
  return 0;
}
