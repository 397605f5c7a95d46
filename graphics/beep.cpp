#include "graphics/beep.h"

#include <string>

#include "services/registra.h"

void MessageBeepIG(int type, const char* reason) {
  std::string line = "Beep " + std::to_string(type) + ": ";
  line += reason ? reason : "";
  // Into the program log itself, made if need be: a beep before the log exists
  // or after it has closed is no line on the terminal.
  ProgramLog().Write(line.c_str(), false);
}
