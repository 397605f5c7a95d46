// The platform's message box: a dialog made at run time from the text and the
// button set of the flags.
#include <algorithm>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_controls.h"

namespace platform {

namespace {

struct BoxButton {
  int id;
  const char* text;
};

std::vector<BoxButton> ButtonsOf(unsigned flags) {
  switch (flags & 0xF) {
    case 1: return {{kIdOk, "OK"}, {kIdCancel, "Cancel"}};
    case 2: return {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}};
    case 3: return {{kIdYes, "Yes"}, {kIdNo, "No"}, {kIdCancel, "Cancel"}};
    case 4: return {{kIdYes, "Yes"}, {kIdNo, "No"}};
    case 5: return {{kIdRetry, "Retry"}, {kIdCancel, "Cancel"}};
    default: return {{kIdOk, "OK"}};
  }
}

}  // namespace

int MessageBox(WindowSystem& windows, WinHandle owner, const std::string& full_text, const std::string& caption,
               unsigned flags, WinHandle* open) {
  const std::vector<BoxButton> buttons = ButtonsOf(flags);
  const int s = windows.Screen().ShellScale();
  // Sizes on a 96-DPI screen: the box as wide as the screen allows, the text
  // as tall as it wraps to, the buttons in one row beneath.
  const int width = std::min(220, windows.Screen().width / s - 16);
  const int textWidth = width - 16;
  // A path wider than the box shows its end, the file's name.
  const std::string text = CurrentGuiPainter().FitPaths(full_text, kDialogFontHeight * s, textWidth * s);
  const int textHeight = WrappedTextHeight(windows, text, textWidth);
  const int maxText = windows.Screen().height / s - kDialogCaptionHeight - 48;
  const int shownText = std::min(textHeight, maxText);
  // Only a box with an OK button has the caption's done button.
  const bool done = (flags & 0xF) <= 1;
  const uint32_t place = (flags & kMessageBoxAtFoot) != 0 ? kDialogAtFoot : 0u;
  DialogTemplate t{kMessageBoxId, caption, {0, 0, width, shownText + 48}, (done ? kDialogDoneButton : 0u) | place, {}};
  // A text taller than the screen allows scrolls in its box rather than being cut.
  const uint32_t style = kStaticWrap | (textHeight > maxText ? kStaticScroll : 0u);
  t.controls.push_back({ControlKind::kStatic, kMessageBoxTextId, {8, 8, 8 + textWidth, 8 + shownText}, text, style});
  const int bw = 60, gap = 6;
  const int n = static_cast<int>(buttons.size());
  int x = (width - n * bw - (n - 1) * gap) / 2;
  for (const BoxButton& b : buttons) {
    t.controls.push_back({ControlKind::kButton, b.id, {x, shownText + 16, x + bw, shownText + 40}, b.text});
    x += bw + gap;
  }
  const bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](const BoxButton& b) { return b.id == kIdCancel; });
  // Escape and the done button: Cancel when there is one, else the answer that
  // commits to nothing (OK alone, No, Abort).
  const int escape = hasCancel ? kIdCancel : ((flags & 0xF) == 4 ? kIdNo : buttons.front().id);
  const int answer = DialogBox(windows, t, owner, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgInitDialog && open != nullptr) *open = d.Handle();
    if (m.code != kMsgCommand || CommandCode(m) != kCommandClicked) return 0;
    const int id = CommandId(m);
    const bool isButton = std::any_of(buttons.begin(), buttons.end(), [id](const BoxButton& b) { return b.id == id; });
    // Enter sends OK, which a box without that button reads as its first button.
    if (isButton)
      d.End(id);
    else if (id == kIdOk)
      d.End(buttons.front().id);
    else if (id == kIdCancel)
      d.End(escape);
    return 1;
  });
  if (open != nullptr) *open = 0;
  return answer;
}

}  // namespace platform
