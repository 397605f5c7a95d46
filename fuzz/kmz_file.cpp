// KMZ archives: the KML document or an error text, and the waypoints of a
// document that was found.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "elements/balizas.h"
#include "elements/kmz.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("points.kmz", data, size);
  std::string kml;
  DString error;
  if (!Lee_KML_De_KMZ(DString(path.c_str()), kml, error)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  TBalizas set;
  set.Lee(path.c_str(), error, nullptr);
  return 0;
}
