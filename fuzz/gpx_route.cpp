// Routes of GPX files: every "rte" element of a document read into a route.
#include <cstdint>
#include <cstdlib>

#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "elements/ruta.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  TLectorXML reader;
  TItemXML root;
  DString error;
  if (!reader.Lee_Memoria(reinterpret_cast<const char*>(data), size, root, error)) return 0;
  for (int i = 0; i < root.Num_Hijos(); ++i) {
    if (root.Hijo(i).nombre != "rte") continue;
    TRuta route;
    route.Lee_Tramo_GPX(root.Hijo(i));
  }
  return 0;
}
