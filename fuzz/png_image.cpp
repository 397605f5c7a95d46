// PNG decoding from memory: any bytes give a bitmap or an error text.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_util.h"
#include "graphics/dib.h"
#include "graphics/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();  // a refused bitmap beeps into the program log, kept there
  TDibIG bitmap;
  DString error;
  if (!DecodePng(data, size, bitmap, error) && error.IsEmpty()) std::abort();
  return 0;
}
