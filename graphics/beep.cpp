#include "graphics/beep.h"

#include <string>

#include "core/fatal.h"

void MessageBeepIG(int type, const char* reason) {
  std::string line = "Beep " + std::to_string(type) + ": ";
  line += reason ? reason : "";
  WriteProgramLog(line.c_str());
}
