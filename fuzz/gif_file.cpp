// The GIF decoder: any bytes give an image or an error text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "graphics/dib.h"
#include "graphics/gif_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("image.gif", data, size);
  TDibIG bitmap;
  DString error;
  if (LeeGIF(path.c_str(), bitmap, error) == 0 && error.IsEmpty()) std::abort();
  return 0;
}
