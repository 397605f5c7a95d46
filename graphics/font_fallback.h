#pragma once
// Fonts found through fontconfig, the way the desktop finds them: the font that
// stands in for a whole face when the program's own font files are missing, and the
// font that draws a character the program's font lacks (Chinese, an emoji, U+FFFD).
// Fonts are taken in fontconfig's order of preference for a generic family
// ("sans-serif", "serif", "monospace") and style; only scalable fonts count, and not
// colour bitmap fonts, which the glyph renderer cannot draw in a text colour.
// The order is asked once per family and style and kept for the process (fonts
// installed while the program runs are not seen). Thread-safe.
#include <string>

struct FontFile {
  std::string path;
  int index = 0;  // face index inside the file
};

// The font fontconfig prefers for the family and style, whatever it holds; false
// when fontconfig knows no usable font.
bool FindFamilyFont(const char* generic, bool bold, bool italic, FontFile& out);
// The first font in that order that has character `code`; false when none has it.
bool FindFallbackFont(const char* generic, bool bold, bool italic, char32_t code, FontFile& out);
