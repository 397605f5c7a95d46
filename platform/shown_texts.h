#pragma once
// The captions the program's own controls draw, for the tools that check the
// program's texts against its language file (the menu crawl): when the
// environment variable TARVOLIN_SHOWN_TEXTS names a file, each caption as drawn
// (a dialog's title, a menu item, a button, a label, a tab, a toolbar button's
// caption, which a bar may shorten) is appended to it the first time it is
// drawn, one a line: its kind, a tab, the text (line breaks as blanks). Without
// the variable nothing is kept or written.
#include <string>

namespace platform {

enum class ShownText { kTitle, kMenu, kButton, kLabel, kTab, kToolbar };

void NoteShownText(ShownText kind, const std::string& text);

}  // namespace platform
