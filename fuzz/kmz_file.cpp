// KMZ archives: the KML tree or an error text, and the waypoints of a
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
  TItemXML root;
  DString error;
  if (!Lee_Arbol_GPX_KML(DString(path.c_str()), root, error)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  TBalizas set;
  set.Lee(path.c_str(), error, nullptr);
  return 0;
}
