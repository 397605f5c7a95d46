#pragma once
// Popup menus on the screen: layout, and the nested loop in which the user
// chooses an item with the stylus or the keys.
#include <cstdint>
#include <vector>

#include "platform/gui_painter.h"
#include "platform/menu.h"
#include "platform/window_system.h"

namespace platform {

// Flags of TrackPopupMenu, with the program's numbers.
constexpr uint32_t kPopupBottomAlign = 0x0020;    // the point is the bottom-left corner, not the top-left
constexpr uint32_t kPopupReturnCommand = 0x0100;  // answer the id only, post nothing

// Where a menu's items lie when shown with its top-left corner at (0, 0).
struct MenuLayout {
  int width = 0;
  int height = 0;
  std::vector<Rect> items;
  int textHeight = 0;
};
MenuLayout LayoutMenu(const Menu& menu, const ScreenModel& screen);

// Shows the menu at a screen point (moved to stay on the screen) and runs a
// nested message loop until the user chooses an item (tap, or Return on the
// highlighted one) or dismisses it (a tap elsewhere, Escape). Submenus open
// beside their item. Answers the chosen command id, 0 when dismissed; unless
// kPopupReturnCommand is given, the id is also posted to `owner` as
// kMsgCommand. The owner is 0 or a window.
int TrackPopupMenu(WindowSystem& windows, const MenuRef& menu, uint32_t flags, Point screenPoint, WinHandle owner);

// The class of the popup windows (for tests that look at them).
extern const char* const kPopupMenuClass;
// The menu a popup window shows; null for any other window (for tests that read
// the captions of a menu the program opened).
MenuRef ShownPopupMenu(WindowSystem& windows, WinHandle window);

}  // namespace platform
