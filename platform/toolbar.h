#pragma once
// A toolbar: a row of buttons with 16x16 images from one image strip,
// separators, drop-down buttons that open a popup menu, and a combo box.
// Pressing a button sends its parent kMsgNotify with kNotifyButtonPress,
// lifting sends kNotifyButtonRelease, and a tap (press and lift on the same
// enabled button) sends kMsgCommand with the button's id. Holding the stylus
// on a button (ScreenModel::kHoldMillis) shows its tooltip beside the bar until
// the stylus is lifted or leaves the button; so does a pointer (a desktop's
// mouse, no button held) resting on a button as long, until it moves off it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/surface.h"
#include "platform/window_system.h"

namespace platform {

// Button states and styles, with the program's numbers.
constexpr uint8_t kButtonChecked = 0x01;
constexpr uint8_t kButtonEnabled = 0x04;
constexpr uint8_t kButtonStyleSeparator = 0x01;
constexpr uint8_t kButtonStyleDropDown = 0x08;
constexpr uint8_t kButtonStyleAutoSize = 0x10;

struct ToolbarButton {
  int id = 0;           // command id
  int image = -1;       // index in the image strip, -1 none
  uint8_t state = kButtonEnabled;
  uint8_t style = 0;
  std::string text;     // caption of a drop-down button
  std::string tooltip;  // shown while the stylus is held on the button; empty: none
  MenuRef menu;         // the menu a drop-down button opens
  // The combo box: its width in unscaled pixels (0: not a combo), entries and selection.
  int comboWidth = 0;
  std::vector<std::string> entries;
  int selection = -1;

  bool Separator() const { return (style & kButtonStyleSeparator) != 0; }
  bool Combo() const { return comboWidth > 0; }

  static ToolbarButton Make(int id, int image, uint8_t state = kButtonEnabled, uint8_t style = 0,
                            const std::string& text = "") {
    ToolbarButton b;
    b.id = id;
    b.image = image;
    b.state = state;
    b.style = style;
    b.text = text;
    return b;
  }
  static ToolbarButton MakeSeparator() { return Make(0, -1, 0, kButtonStyleSeparator); }
};

class Toolbar {
 public:
  static const char* const kClassName;
  static const char* const kTooltipClassName;
  // The timer (of the bar's window) that waits for a hold.
  static constexpr uint32_t kTooltipTimer = 1;
  // A toolbar child window of `parent` (registering the class on first use).
  static WinHandle Create(WindowSystem& windows, WinHandle parent, int id, const Rect& rect);
  // The toolbar of a toolbar window, null for any other window.
  static Toolbar* Of(WindowSystem& windows, WinHandle window);

  // Copies the image strip (16x16 images side by side) and its transparent colour.
  void SetImages(const Pixels565& strip, uint16_t key);
  int ImageCount() const { return images_.Width() / 16; }

  // Inserts before `index` (-1 or past the end: appends); false for a second combo.
  bool InsertButton(int index, const ToolbarButton& button);
  bool AddCombo(int id, int width, const std::vector<std::string>& entries);
  bool DeleteButton(int index);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  const ToolbarButton& Button(int index) const { return buttons_.at(index); }
  // The index of the button with this id, -1 when none.
  int IndexOf(int id) const;
  bool EnableButton(int id, bool enable);
  bool CheckButton(int id, bool check);
  bool IsButtonEnabled(int id) const;
  bool IsButtonChecked(int id) const;
  bool SetComboSelection(int selection);
  // One text per button that is not a separator, in order (the list a program
  // hands over once its buttons are in); buttons past the list keep theirs.
  void SetTooltips(const std::vector<std::string>& texts);
  // The tooltip window while one is shown, else 0.
  WinHandle TooltipWindow() const { return tooltip_; }

  // Where an item lies (window coordinates), and which item is at a point (-1: none).
  Rect ItemRect(int index) const;
  int HitTest(Point p) const;

 private:
  Toolbar(WindowSystem& windows, WinHandle window) : windows_(windows), window_(window) {}
  static intptr_t Proc(WindowSystem& windows, Message& m);
  void Paint();
  void Press(Point p);
  void Release(Point p);
  void Notify(int code, int button);
  void Click(int index);
  void Hover(Point p);
  void ShowTooltip(int index);
  void HideTooltip();
  void StopHold();
  int ItemWidth(const ToolbarButton& b) const;
  bool SetState(int id, uint8_t bit, bool on);

  WindowSystem& windows_;
  WinHandle window_;
  std::vector<ToolbarButton> buttons_;
  OwnedPixels565 images_;
  uint16_t key_ = 0xF81F;
  int pressed_ = -1;
  int hovered_ = -1;  // the button under a pointer with no button held
  WinHandle tooltip_ = 0;
};

}  // namespace platform
