#pragma once
// The tests' view of what the program's raster plug-in decodes: the count it
// exports for tests, outside the plug-in interface. TARVOLIN_PLUGIN_DIR names
// the build tree's plug-in folder, whose plug-ins the test loaded.
#include <cstdint>
#include <string>

#include "platform/shared_library.h"

namespace plugtest {

// How many times the program's raster plug-in has decoded an image file so
// far, through the count it exports for tests (a second handle on the object
// the plug-in list loaded, so the same counter); -1 when it cannot be read.
inline long long DecodificacionesRaster() {
  platform::SharedLibrary plugin;
  std::string error;
  if (!plugin.Open(TARVOLIN_PLUGIN_DIR "/TarvoPlugIn_Raster.so", error)) return -1;
  auto cuenta = reinterpret_cast<int64_t (*)()>(plugin.Symbol("TarvoPlugIn_Decodificaciones"));
  return cuenta != nullptr ? cuenta() : -1;
}

}  // namespace plugtest
