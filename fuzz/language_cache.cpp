// The binary language cache: a damaged one is refused and the definition file
// read instead; the texts stay whole either way.
#include <cstdint>

#include "fuzz/fuzz_util.h"
#include "services/idioma.h"
#include "services/idioma_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SilenceMessages();
  const std::string cache = fuzz::WriteInput("IDIOMA.FST", data, size);
  // No definition file: any cache with the right version and trailer is used.
  TIdiomaDefGPS language((fuzz::Scratch() + "missing.def").c_str(), cache.c_str());
  DString error;
  language.Configure(0, error);
  for (int n = 0; n < 20; ++n) language.Text("ZarerADE", n);
  return 0;
}
