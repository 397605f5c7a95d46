// The entry points libFuzzer calls in the one fuzz program: the target is the one
// its name gives (fuzz_<name>); any other name lists them and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_main.h"

namespace {

const fuzz::Target* g_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* name = *argc > 0 ? std::strrchr((*argv)[0], '/') : nullptr;
  name = name != nullptr ? name + 1 : (*argc > 0 ? (*argv)[0] : "");
  if (std::strncmp(name, "fuzz_", 5) == 0) name += 5;
  for (const fuzz::Target& t : fuzz::Targets())
    if (std::strcmp(t.name, name) == 0) g_target = &t;
  if (g_target == nullptr) {
    std::fprintf(stderr, "Run as fuzz_<target>, a link to this program; the targets:\n");
    for (const fuzz::Target& t : fuzz::Targets()) std::fprintf(stderr, "  fuzz_%s\n", t.name);
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return g_target->one_input(data, size); }
