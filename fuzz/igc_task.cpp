// The task declaration of IGC files (C records), one record per input line:
// any line adds waypoints or nothing, and the task is written back.
#include <cstdint>
#include <string>

#include "elements/ruta.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TRuta task;
  bool first = true;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    task.Lee_Declaracion_IGC(DString(bytes.substr(start, end - start).c_str()), first);
    first = false;
    start = end;
  }
  return 0;
}
