// The multi-element reader of GPX and KML files (".kml" when the bytes hold
// "<kml", else ".gpx"): waypoint sets, routes and tracks, or an error text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "elements/elemento_gps.h"
#include "fuzz/fuzz_util.h"
#include "tracks/lector_gpx_kml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* name = bytes.find("<kml") != std::string::npos ? "elements.kml" : "elements.gpx";
  const std::string path = fuzz::WriteInput(name, data, size);
  TListaElementos list;
  DString error;
  if (!Lee_GPX_KML(path.c_str(), list, error, nullptr) && error.IsEmpty()) std::abort();
  for (int i = 0; i < list.Count(); ++i) delete list.At(i);
  return 0;
}
