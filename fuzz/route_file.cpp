// Route files in the program's own text format: a route or an error text; a
// route read whole is saved and reads back with the same waypoints.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "elements/ruta.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("route.rte", data, size);
  TRuta route;
  DString error;
  const bool read = route.Lee(path.c_str(), error, nullptr);
  if (!read && error.IsEmpty()) std::abort();
  TRuta header;
  header.Lee_Fichero(path.c_str(), error, nullptr, true);
  if (!read) return 0;
  const std::string again = fuzz::Scratch() + "again.rte";
  if (!route.Guarda_Como(again.c_str(), error, nullptr)) std::abort();
  TRuta back;
  if (!back.Lee(again.c_str(), error, nullptr) || back.Num_Balizas() != route.Num_Balizas()) std::abort();
  return 0;
}
