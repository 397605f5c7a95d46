// Waypoint text files, the program's own and OziExplorer's (told apart by the
// first line): a set or an error text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "elements/balizas.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("points.wpt", data, size);
  TBalizas set;
  DString error;
  if (!set.Lee(path.c_str(), error, nullptr) && error.IsEmpty()) std::abort();
  TBalizas header;
  header.Lee_Fichero(path.c_str(), error, nullptr, true);
  return 0;
}
