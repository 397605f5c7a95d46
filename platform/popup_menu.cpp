/*
 * Shows popup menus and turns stylus and key input into a command id. TrackPopupMenu opens the
 * first level and runs a modal loop whose messages pass through Tracker::Filter; an opened submenu
 * adds a Level to a stack, deepest last. Each Level is attached to its window, where PopupProc
 * reads the layout and highlight to paint. The loop runs until `done` is set or the screen changes
 * size, and the windows are closed before a command is posted.
 */
#include "platform/popup_menu.h"
#include "platform/shown_texts.h"

#include <algorithm>
#include <memory>

namespace platform {

const char* const kPopupMenuClass = "#popupmenu";

namespace {

// One open menu: the top-level one or an opened submenu.
struct Level {
  MenuRef menu;
  MenuLayout layout;
  WinHandle window = 0;
  Rect screen;
  int highlight = -1;
};

intptr_t PopupProc(WindowSystem& windows, Message& m) {
  if (m.code != kMsgPaint) return WindowSystem::DefaultProc(windows, m);
  const PaintContext pc = windows.BeginPaint(m.window);
  const Level* level = windows.Object<Level>(m.window);
  // Open creates the window before it attaches the level, so a paint that finds none draws
  // nothing.
  if (level == nullptr) return 0;
  std::vector<MenuItemLook> looks;
  for (size_t i = 0; i < level->menu->Count(); ++i) {
    const MenuItem& item = level->menu->Item(i);
    const DrawnCaption caption = DrawnMenuCaption(item.text);
    if (!item.Separator()) NoteShownText(ShownText::kMenu, caption.text);
    looks.push_back({level->layout.items[i], caption.text, caption.underline, item.Grayed(), item.Checked(),
                     item.Separator(), item.submenu != nullptr, static_cast<int>(i) == level->highlight});
  }
  CurrentGuiPainter().PaintMenu(pc, windows.ClientRect(m.window), looks, windows.Screen().ShellScale());
  return 0;
}

}  // namespace

MenuRef ShownPopupMenu(WindowSystem& windows, WinHandle window) {
  if (windows.ClassName(window) != kPopupMenuClass) return nullptr;
  const Level* level = windows.Object<Level>(window);
  return level != nullptr ? level->menu : nullptr;
}

namespace {

class Tracker {
 public:
  explicit Tracker(WindowSystem& windows) : windows_(windows) {}
  ~Tracker() { CloseFrom(0); }

  // Pushes a new deepest level. `beside` is a submenu's parent item in screen coordinates and
  // overrides `at` and `bottomAlign`.
  void Open(const MenuRef& menu, Point at, bool bottomAlign, const Rect* beside) {
    auto level = std::make_shared<Level>();
    level->menu = menu;
    level->layout = LayoutMenu(*menu, windows_.Screen());
    const int w = level->layout.width, h = level->layout.height;
    const int sw = windows_.Screen().width, sh = windows_.Screen().height;
    Point p = at;
    if (beside != nullptr) {
      // A submenu opens to the right of its item, or to the left where there is no room.
      p = {beside->right, beside->top};
      // On a 240 wide screen, an 80 wide submenu beside an item from 100 to 200 would end at 280,
      // so it goes to x = 20.
      if (p.x + w > sw) p.x = beside->left - w;
    } else if (bottomAlign) {
      p.y -= h;
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // menu larger than the screen starts at 0.
    p.x = std::clamp(p.x, 0, std::max(0, sw - w));
    p.y = std::clamp(p.y, 0, std::max(0, sh - h));
    level->screen = {p.x, p.y, p.x + w, p.y + h};
    level->window = windows_.CreateWindow(kPopupMenuClass, "", kStylePopup | kStyleVisible, level->screen);
    windows_.SetObject(level->window, level);
    levels_.push_back(level);
  }

  // Handles the input of the nested loop; everything else is dispatched.
  bool Filter(Message& m) {
    switch (m.code) {
      case kMsgButtonDown:
      case kMsgButtonDoubleClick:
      case kMsgMouseMove:
      case kMsgButtonUp:
        // The capture is on the first window even when a submenu is hit, so points are turned into
        // screen coordinates and Hit finds the level.
        Stylus(m.code, windows_.ClientToScreen(m.window, UnpackPoint(m.lparam)));
        return true;
      case kMsgKeyDown:
        Key(static_cast<uint32_t>(m.wparam));
        return true;
      case kMsgKeyUp:
        return true;
      default:
        return false;
    }
  }

  WinHandle FirstWindow() const { return levels_.empty() ? 0 : levels_.front()->window; }

  bool done = false;
  int chosen = 0;

 private:
  // The level and item under a screen point; false when outside every level.
  bool Hit(Point p, size_t& level, int& item) const {
    // Deepest level first: a submenu pushed back by the screen's edge can cover its parent, and
    // the one on top must win. `item` stays -1 on the border.
    for (size_t l = levels_.size(); l-- > 0;) {
      if (!levels_[l]->screen.Contains(p)) continue;
      level = l;
      item = -1;
      const Point c{p.x - levels_[l]->screen.left, p.y - levels_[l]->screen.top};
      for (size_t i = 0; i < levels_[l]->layout.items.size(); ++i)
        if (levels_[l]->layout.items[i].Contains(c)) item = static_cast<int>(i);
      return true;
    }
    return false;
  }

  void SetHighlight(size_t level, int item) {
    Level& l = *levels_[level];
    // -1 means no highlight. Moves within one item stop at the comparison below, without a
    // repaint.
    if (item >= 0 && !l.menu->Item(item).Selectable()) item = -1;
    if (l.highlight == item) return;
    l.highlight = item;
    windows_.Invalidate(l.window);
  }

  void Stylus(uint32_t code, Point p) {
    size_t level = 0;
    int item = -1;
    const bool inside = Hit(p, level, item);
    if (code == kMsgButtonDown || code == kMsgButtonDoubleClick) {
      if (!inside) {
        done = true;  // a tap elsewhere dismisses the menu, and goes no further
        windows_.SwallowStylusUntilUp();
        return;
      }
      downLevel_ = level;
      downItem_ = item;
      SetHighlight(level, item);
    } else if (code == kMsgMouseMove) {
      if (inside) SetHighlight(level, item);
    } else if (inside && item >= 0 && level == downLevel_ && item == downItem_) {
      // A release counts only on the item that was pressed. downItem_ starts at -1, so letting go
      // of a tap that opened the menu chooses nothing.
      Activate(level, item);
    }
  }

  // Keys go to the deepest level alone. Escape and Left close one submenu at a time; Escape on the
  // first level ends the loop with nothing chosen.
  void Key(uint32_t key) {
    Level& l = *levels_.back();
    const int n = static_cast<int>(l.menu->Count());
    if (key == kKeyEscape) {
      if (levels_.size() == 1) done = true; else CloseFrom(levels_.size() - 1);
    } else if (key == kKeyLeft && levels_.size() > 1) {
      CloseFrom(levels_.size() - 1);
    } else if ((key == kKeyReturn || key == kKeyRight) && l.highlight >= 0) {
      if (key == kKeyReturn || l.menu->Item(l.highlight).submenu != nullptr) Activate(levels_.size() - 1, l.highlight);
    } else if ((key == kKeyDown || key == kKeyUp) && n > 0) {
      const int step = key == kKeyDown ? 1 : -1;
      int i = l.highlight;
      for (int tries = 0; tries < n; ++tries) {
        // Wraps at both ends: with 4 items, Up from no highlight gives (4 - 1 + 4) % 4 = 3, and
        // Down from 3 gives (3 + 1 + 4) % 4 = 0. Items that cannot be chosen are passed over, for
        // at most n tries.
        i = ((i < 0 && step < 0 ? n : i) + step + n) % n;
        if (l.menu->Item(i).Selectable()) break;
      }
      SetHighlight(levels_.size() - 1, i);
    }
  }

  void Activate(size_t level, int item) {
    const MenuItem& it = levels_[level]->menu->Item(item);
    if (!it.Selectable()) return;
    // Only deeper levels go, so `it` stays valid; a submenu open beside another item is replaced.
    CloseFrom(level + 1);
    if (it.submenu != nullptr) {
      const Rect r = levels_[level]->layout.items[item].Offset(levels_[level]->screen.left, levels_[level]->screen.top);
      Open(it.submenu, {}, false, &r);
      return;
    }
    chosen = it.id;
    done = true;
  }

  void CloseFrom(size_t level) {
    while (levels_.size() > level) {
      windows_.DestroyWindow(levels_.back()->window);
      levels_.pop_back();
    }
  }

  WindowSystem& windows_;
  std::vector<std::shared_ptr<Level>> levels_;
  size_t downLevel_ = 0;
  int downItem_ = -1;
};

}  // namespace

MenuLayout LayoutMenu(const Menu& menu, const ScreenModel& screen) {
  const int s = screen.ShellScale();
  MenuLayout layout;
  layout.textHeight = 13 * s;
  const int itemHeight = 18 * s, separatorHeight = 6 * s, border = s;
  int textWidth = 0;
  for (size_t i = 0; i < menu.Count(); ++i)
    textWidth =
        std::max(textWidth, CurrentGuiPainter().TextWidth(DrawnMenuCaption(menu.Item(i).text).text, layout.textHeight));
  // A check column as wide as an item is high, the text, and room for a submenu arrow.
  layout.width = std::max(60 * s, 2 * border + itemHeight + textWidth + 14 * s);
  // At scale 1, an item, a separator and an item lie at 1..19, 19..25 and 25..43, for a height of
  // 44.
  int y = border;
  for (size_t i = 0; i < menu.Count(); ++i) {
    const int h = menu.Item(i).Separator() ? separatorHeight : itemHeight;
    layout.items.push_back({border, y, layout.width - border, y + h});
    y += h;
  }
  layout.height = y + border;
  return layout;
}

int TrackPopupMenu(WindowSystem& windows, const MenuRef& menu, uint32_t flags, Point screenPoint, WinHandle owner) {
  if (menu == nullptr || menu->Count() == 0) return 0;
  if (!windows.IsClassRegistered(kPopupMenuClass)) windows.RegisterClass({kPopupMenuClass, PopupProc, 0, -1});
  int chosen = 0;
  {
    Tracker tracker(windows);
    tracker.Open(menu, screenPoint, (flags & kPopupBottomAlign) != 0, nullptr);
    // Every tap comes to the menu, also one outside it, which dismisses it.
    const WinHandle capture = windows.SetCapture(tracker.FirstWindow());
    // A resized screen (the user resized or maximized the window) closes the
    // menu: the button or tap it opened beside has moved, as on a desktop.
    const int width = windows.Screen().width, height = windows.Screen().height;
    const auto resized = [&] { return windows.Screen().width != width || windows.Screen().height != height; };
    // A resize leaves `chosen` at 0, the same answer as a dismissal.
    windows.RunModalLoop([&] { return tracker.done || resized(); }, [&](Message& m) { return tracker.Filter(m); });
    // Given back before the menu's windows go; the tracker destroys them at the end of this block.
    windows.SetCapture(capture);
    chosen = tracker.chosen;
  }
  if (chosen != 0 && owner != 0 && (flags & kPopupReturnCommand) == 0)
    windows.Post(owner, kMsgCommand, PackCommand(chosen, kCommandClicked), 0);
  return chosen;
}

}  // namespace platform
