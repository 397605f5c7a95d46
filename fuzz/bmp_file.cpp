// BMP files: any bytes give a bitmap or an error text; the header probe agrees
// with what the reader made of a file it accepted.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "graphics/bmp_codec.h"
#include "graphics/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("image.bmp", data, size);
  int width = 0, height = 0, bits = 0;
  const bool probed = ReadBMPSize(path.c_str(), width, height, bits);
  TDibIG bitmap;
  DString error;
  if (bitmap.LoadFile(path.c_str(), error)) {
    if (!probed) std::abort();
  } else if (error.IsEmpty()) {
    std::abort();
  }
  return 0;
}
