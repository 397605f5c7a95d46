// Characters the virtual server's US keyboard lacks, put on spare keys while a
// test types them. Without them xdotool binds a spare key for each character on
// the fly and takes it back at once, and a program that reads its events a
// moment later looks the key up in the keymap already taken back: no text.
#include <X11/Xlib.h>

#include "tests/platform/xvfb.h"

namespace guitest {

namespace {

std::vector<unsigned long> KeySymsOf(const std::u32string& characters) {
  std::vector<unsigned long> out;
  for (const char32_t c : characters) out.push_back(c < 0x100 ? KeySym(c) : KeySym(0x01000000 + c));
  return out;
}

}  // namespace

SpareKeys::SpareKeys(const std::u32string& characters) : SpareKeys(KeySymsOf(characters)) {}

SpareKeys::SpareKeys(const std::vector<unsigned long>& symbols) {
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return;
  int low = 0, high = 0, perKey = 0;
  XDisplayKeycodes(x, &low, &high);
  KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(low), high - low + 1, &perKey);
  int code = low;
  for (const unsigned long symbol : symbols) {
    // A key with no symbol at all is spare.
    auto spare = [&](int k) {
      for (int i = 0; i < perKey; ++i)
        if (map[(k - low) * perKey + i] != NoSymbol) return false;
      return true;
    };
    while (code <= high && !spare(code)) ++code;
    if (code > high) break;
    // The same symbol on both levels, so no case rule makes the unshifted key another letter.
    KeySym both[2] = {symbol, symbol};
    XChangeKeyboardMapping(x, code, 2, both, 1);
    codes_.push_back(code++);
  }
  XFree(map);
  XSync(x, False);
  XCloseDisplay(x);
  complete_ = codes_.size() == symbols.size();
}

SpareKeys::~SpareKeys() {
  if (codes_.empty()) return;
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return;
  for (const int code : codes_) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(x, code, 2, none, 1);
  }
  XSync(x, False);
  XCloseDisplay(x);
}

}  // namespace guitest
