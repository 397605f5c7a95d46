// Attachment lines of the waypoint, track and IGC files, one per input line,
// through every reader of them: what is taken names a file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/containers.h"
#include "elements/elemento_gps.h"
#include "elements/fitxcont.h"
#include "fuzz/fuzz_util.h"

namespace {

class Owner : public TElementoGPS {
 public:
  Owner() : TElementoGPS(kTipoTrack, nullptr) { Pon_Nombre("/nonexistent/folder/flight.igc"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  // Shared by every input of the run, while the list is built anew each time.
  static Owner owner;
  TVecFitxCont list(&owner);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Vector<DString> fields(8, 8);
  size_t start = 0;
  // The <= gives a last empty line too: "a\n" yields "a" and "", and an empty input yields one
  // empty line.
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    list.Lee_Linea(line.c_str());
    list.Lee_Linea_a(line.c_str());
    // A lone attachment, read outside the list's own line readers.
    TFitxCont single(&list, &owner);
    single.Lee_Texto(line.c_str());
    fields.Add(DString(line.c_str()));
    start = end + 1;
  }
  while (fields.Count() < 24) fields.Add(DString(""));
  // The fields are the same lines, padded with empty ones to at least 24.
  list.Lee_Campos_Ozi(fields);
  for (int i = 0; i < list.Count(); ++i)
    if (list.At(i)->Ruta().IsEmpty()) std::abort();
  // The writers run on whatever was taken; their output is not compared.
  DString out;
  list.Escribe_Lineas(out, true);
  list.Escribe_IGC(out, false);
  return 0;
}
