// The program's PNG and JPEG raster plug-in (loaded from the build tree, as
// the program loads it): any bytes named as a PNG (first byte 0x89) or a JPEG
// open whole or fail with a text, and a reduced zone of an image that opens
// is read or refused with a text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = [] {
    fuzz::Scratch();
    DString error;
    ListaPlugIns().Carga_PlugIns(error);
    if (!ListaPlugIns().Hay_PlugIn_PNG()) std::abort();
    Instala_Lectores_PlugIn();
    return true;
  }();
  (void)loaded;
  const char* name = size > 0 && data[0] == 0x89 ? "image.png" : "image.jpg";
  const std::string path = fuzz::WriteInput(name, data, size);
  TVisorPlugInRasters reader;
  DString error;
  if (!reader.Open(path.c_str(), error, 1)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  // Large images (a header may claim anything) are only opened. Rows count
  // from the top: the height is negative.
  const int height = std::abs(reader.height);
  if (int64_t(reader.width) * height > (int64_t(1) << 22)) return 0;
  if (reader.ReadWhole()) {
    TDibIGformat image;
    if (!image.Open(path.c_str(), error) && error.IsEmpty()) std::abort();
  }
  TDibIG zone;
  TParamsLeeRaster params;
  params.target = &zone;
  const RectI all(0, 0, reader.width, height);
  if (!reader.ReadRegion(all, RectI(0, 0, (reader.width + 3) / 4, (height + 3) / 4), params) &&
      reader.ReadError().IsEmpty())
    std::abort();
  return 0;
}
