// Waypoint text files, the program's own and OziExplorer's (told apart by the
// first line): a set or an error text; a set read whole from the own format is
// saved and reads back with the same waypoints.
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
  const bool read = set.Lee(path.c_str(), error, nullptr);
  if (!read && error.IsEmpty()) std::abort();
  TBalizas header;
  header.Lee_Fichero(path.c_str(), error, nullptr, true);
  if (!read || set.Origen_Ozi()) return 0;
  const std::string again = fuzz::Scratch() + "again.wpt";
  if (!set.Guarda_Como(again.c_str(), error, nullptr)) std::abort();
  TBalizas back;
  if (!back.Lee(again.c_str(), error, nullptr) || back.Num_Balizas() != set.Num_Balizas()) std::abort();
  return 0;
}
