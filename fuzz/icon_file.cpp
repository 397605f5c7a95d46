// Icon files: any bytes fill the first pair of images or leave it empty; a
// colour image always comes with its mask.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "graphics/icon_ig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("image.ico", data, size);
  TIconIG icon;
  if (!icon.SetFile(path.c_str())) std::abort();  // the file is there
  if ((icon.Colour(0) == nullptr) != (icon.Mask(0) == nullptr)) std::abort();
  return 0;
}
