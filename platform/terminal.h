#pragma once
// Text for the terminal. The program's text is Windows-1252; a terminal reads
// UTF-8, so every line written to standard output or standard error goes through
// here. Writing allocates nothing, so it also serves a failing program's last words.
namespace platform {

enum class TerminalStream { kOutput, kError };

// Writes the Windows-1252 text as UTF-8, then a line end, and flushes.
void WriteTerminalLine(TerminalStream stream, const char* text);

}  // namespace platform
