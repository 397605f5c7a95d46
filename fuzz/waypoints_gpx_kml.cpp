// Waypoints from GPX and KML files (".kml" when the bytes hold "<kml", else
// ".gpx"): a set or an error text, never a half-read set on failure.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "elements/balizas.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* name = bytes.find("<kml") != std::string::npos ? "points.kml" : "points.gpx";
  const std::string path = fuzz::WriteInput(name, data, size);
  TBalizas set;
  DString error;
  if (!set.Lee(path.c_str(), error, nullptr)) {
    if (error.IsEmpty() || set.Num_Balizas() != 0) std::abort();
  }
  return 0;
}
