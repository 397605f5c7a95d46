// PNG decoding from memory: any bytes give a bitmap or an error text.
#include <cstdint>
#include <cstdlib>

#include "graphics/dib.h"
#include "graphics/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TDibIG bitmap;
  DString error;
  if (!DecodePng(data, size, bitmap, error) && error.IsEmpty()) std::abort();
  return 0;
}
