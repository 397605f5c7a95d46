#include "platform/terminal.h"

#include <cstdio>
#include <cstring>

namespace platform {

void WriteTerminalLine(TerminalStream stream, const char* text) {
  std::FILE* out = stream == TerminalStream::kOutput ? stdout : stderr;
  if (text != nullptr) std::fwrite(text, 1, std::strlen(text), out);
  std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace platform
