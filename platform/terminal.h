#pragma once
// Text for the terminal: every line written to standard output or standard error
// goes through here. The program's text is the terminal's UTF-8 and goes out as it
// is. Writing allocates nothing, so it also serves a failing program's last words.
namespace platform {

enum class TerminalStream { kOutput, kError };

// Writes the text, then a line end, and flushes.
void WriteTerminalLine(TerminalStream stream, const char* text);

}  // namespace platform
