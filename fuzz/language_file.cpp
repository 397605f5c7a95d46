// The language definition file: a damaged one fails its load with a message,
// never a crash, a hang or an unbounded expansion.
#include <cstdint>

#include "fuzz/fuzz_util.h"
#include "services/idioma.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SilenceMessages();
  const std::string def = fuzz::WriteInput("idioma.def", data, size);
  const std::string cache = fuzz::Scratch() + "no-cache/IDIOMA.FST";  // never there
  TIdiomaDefGPS language(def.c_str(), cache.c_str());
  DString error;
  if (language.Configure(size % 3, error)) {
    DString text = language.Text("Menu", 0);
    language.ExpandReference(text);
  }
  return 0;
}
