#include "platform/terminal.h"

#include <cstdio>

#include "platform/codepage.h"

namespace platform {

void WriteTerminalLine(TerminalStream stream, const char* text) {
  std::FILE* out = stream == TerminalStream::kOutput ? stdout : stderr;
  char buffer[512];
  size_t used = 0;
  for (const char* p = text ? text : ""; *p != '\0'; ++p) {
    if (used + 4 > sizeof buffer) {  // room for a character and the line end
      std::fwrite(buffer, 1, used, out);
      used = 0;
    }
    buffer[used++] = *p;
  }
  buffer[used++] = '\n';
  std::fwrite(buffer, 1, used, out);
  std::fflush(out);
}

}  // namespace platform
