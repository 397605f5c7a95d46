#include "platform/toolbar.h"

#include <algorithm>

#include "platform/gui_painter.h"
#include "platform/popup_menu.h"
#include "platform/shown_texts.h"

namespace platform {

const char* const Toolbar::kClassName = "#toolbar";
const char* const Toolbar::kTooltipClassName = "#tooltip";

namespace {

intptr_t TooltipProc(WindowSystem& windows, Message& m) {
  if (m.code != kMsgPaint) return WindowSystem::DefaultProc(windows, m);
  const PaintContext pc = windows.BeginPaint(m.window);
  CurrentGuiPainter().PaintTooltip(pc, windows.ClientRect(m.window), windows.Text(m.window),
                                   windows.Screen().ShellScale());
  return 0;
}

}  // namespace

WinHandle Toolbar::Create(WindowSystem& windows, WinHandle parent, int id, const Rect& rect) {
  if (!windows.IsClassRegistered(kClassName)) windows.RegisterClass({kClassName, Proc, 0, -1});
  const WinHandle window =
      windows.CreateWindow(kClassName, "", kStyleChild | kStyleVisible, rect, parent, id);
  if (window != 0) windows.SetObject(window, std::shared_ptr<Toolbar>(new Toolbar(windows, window)));
  return window;
}

Toolbar* Toolbar::Of(WindowSystem& windows, WinHandle window) {
  return windows.ClassName(window) == kClassName ? windows.Object<Toolbar>(window) : nullptr;
}

void Toolbar::SetTooltips(const std::vector<std::string>& texts) {
  size_t next = 0;
  for (ToolbarButton& b : buttons_) {
    if (b.Separator()) continue;
    if (next >= texts.size()) break;
    b.tooltip = texts[next++];
  }
}

void Toolbar::SetImages(const Pixels565& strip, uint16_t key) {
  images_.Resize(strip.width, strip.height);
  Blit(images_.View(), 0, 0, strip, strip.Bounds(), images_.View().Bounds());
  key_ = key;
  windows_.Invalidate(window_);
}

bool Toolbar::InsertButton(int index, const ToolbarButton& button) {
  if (button.Combo() && std::any_of(buttons_.begin(), buttons_.end(), [](auto& b) { return b.Combo(); })) return false;
  if (index < 0 || index > ButtonCount()) index = ButtonCount();
  buttons_.insert(buttons_.begin() + index, button);
  windows_.Invalidate(window_);
  return true;
}

bool Toolbar::AddCombo(int id, int width, const std::vector<std::string>& entries) {
  ToolbarButton combo;
  combo.id = id;
  combo.comboWidth = std::max(width, 1);
  combo.entries = entries;
  combo.selection = entries.empty() ? -1 : 0;
  return InsertButton(-1, combo);
}

bool Toolbar::DeleteButton(int index) {
  if (index < 0 || index >= ButtonCount()) return false;
  buttons_.erase(buttons_.begin() + index);
  StopHold();
  pressed_ = -1;
  hovered_ = -1;
  windows_.Invalidate(window_);
  return true;
}

int Toolbar::IndexOf(int id) const {
  for (int i = 0; i < ButtonCount(); ++i)
    if (!buttons_[i].Separator() && buttons_[i].id == id) return i;
  return -1;
}

bool Toolbar::SetState(int id, uint8_t bit, bool on) {
  const int i = IndexOf(id);
  if (i < 0) return false;
  buttons_[i].state = on ? (buttons_[i].state | bit) : (buttons_[i].state & ~bit);
  const Rect r = ItemRect(i);
  windows_.Invalidate(window_, &r);
  return true;
}

bool Toolbar::EnableButton(int id, bool enable) { return SetState(id, kButtonEnabled, enable); }
bool Toolbar::CheckButton(int id, bool check) { return SetState(id, kButtonChecked, check); }

bool Toolbar::IsButtonEnabled(int id) const {
  const int i = IndexOf(id);
  return i >= 0 && (buttons_[i].state & kButtonEnabled) != 0;
}

bool Toolbar::IsButtonChecked(int id) const {
  const int i = IndexOf(id);
  return i >= 0 && (buttons_[i].state & kButtonChecked) != 0;
}

bool Toolbar::SetComboSelection(int selection) {
  for (ToolbarButton& b : buttons_) {
    if (!b.Combo() || selection < -1 || selection >= static_cast<int>(b.entries.size())) continue;
    b.selection = selection;
    windows_.Invalidate(window_);
    return true;
  }
  return false;
}

int Toolbar::ItemWidth(const ToolbarButton& b) const {
  const int s = windows_.Screen().ShellScale();
  if (b.Separator()) return 5 * s;
  if (b.Combo()) return b.comboWidth * s;
  int w = 24 * s;
  // A caption alone has 3 pixels either side: the menu bar's thirteen fit a 480-pixel window.
  if (b.image < 0 && !b.text.empty()) w = 3 * s;
  if (!b.text.empty()) w += CurrentGuiPainter().TextWidth(b.text, 13 * s) + (b.image < 0 ? 3 : 4) * s;
  if ((b.style & kButtonStyleDropDown) != 0) w += 10 * s;
  return w;
}

Rect Toolbar::ItemRect(int index) const {
  if (index < 0 || index >= ButtonCount()) return {};
  const int s = windows_.Screen().ShellScale();
  const Rect client = windows_.ClientRect(window_);
  int x = s;
  for (int i = 0; i < index; ++i) x += ItemWidth(buttons_[i]);
  return {x, client.top + 2 * s, x + ItemWidth(buttons_[index]), client.bottom - s};
}

int Toolbar::HitTest(Point p) const {
  for (int i = 0; i < ButtonCount(); ++i)
    if (ItemRect(i).Contains(p)) return i;
  return -1;
}

void Toolbar::Paint() {
  const PaintContext pc = windows_.BeginPaint(window_);
  std::vector<ToolbarItemLook> looks;
  for (int i = 0; i < ButtonCount(); ++i) {
    const ToolbarButton& b = buttons_[i];
    ToolbarItemLook look;
    look.rect = ItemRect(i);
    look.image = b.image;
    look.text = b.Combo() ? (b.selection >= 0 ? b.entries[b.selection] : std::string()) : b.text;
    look.enabled = (b.state & kButtonEnabled) != 0;
    look.checked = (b.state & kButtonChecked) != 0;
    look.pressed = i == pressed_;
    look.separator = b.Separator();
    look.dropDown = (b.style & kButtonStyleDropDown) != 0;
    look.combo = b.Combo();
    // A combo shows its data; a caption is the program's text.
    if (!look.combo) NoteShownText(ShownText::kToolbar, look.text);
    looks.push_back(look);
  }
  CurrentGuiPainter().PaintToolbar(pc, windows_.ClientRect(window_), looks, images_.View(), key_,
                                   windows_.Screen().ShellScale());
}

void Toolbar::Notify(int code, int button) {
  ToolbarNotify n{{window_, windows_.Id(window_), code}, button};
  windows_.Send(windows_.Parent(window_), kMsgNotify, static_cast<uintptr_t>(windows_.Id(window_)),
                reinterpret_cast<intptr_t>(&n));
}

void Toolbar::Press(Point p) {
  const int i = HitTest(p);
  if (i < 0 || buttons_[i].Separator() || (buttons_[i].state & kButtonEnabled) == 0) return;
  pressed_ = i;
  hovered_ = -1;
  windows_.SetCapture(window_);
  const Rect r = ItemRect(i);
  windows_.Invalidate(window_, &r);
  windows_.SetTimer(window_, kTooltipTimer, ScreenModel::kHoldMillis);
  Notify(kNotifyButtonPress, buttons_[i].id);
}

void Toolbar::Hover(Point p) {
  if (pressed_ >= 0) return;
  const int i = HitTest(p);
  if (i == hovered_) return;
  StopHold();
  hovered_ = i;
  if (i >= 0 && !buttons_[i].Separator()) windows_.SetTimer(window_, kTooltipTimer, ScreenModel::kHoldMillis);
}

void Toolbar::StopHold() {
  windows_.KillTimer(window_, kTooltipTimer);
  HideTooltip();
}

void Toolbar::ShowTooltip(int index) {
  HideTooltip();
  const std::string& text = buttons_[index].tooltip;
  if (text.empty()) return;
  NoteShownText(ShownText::kLabel, text);
  if (!windows_.IsClassRegistered(kTooltipClassName))
    windows_.RegisterClass({kTooltipClassName, TooltipProc, 0, -1});
  const int s = windows_.Screen().ShellScale();
  const int width = CurrentGuiPainter().TextWidth(text, 13 * s) + 8 * s, height = 18 * s;
  // Beside the button, on the side of the bar that faces the middle of the screen.
  const Rect r = ItemRect(index);
  const Rect client = windows_.ClientRect(window_);
  const bool above = windows_.ScreenRect(window_).top > windows_.Screen().height / 2;
  const Point corner =
      windows_.ClientToScreen(window_, {r.left, above ? client.top - height - s : client.bottom + s});
  const int x = std::clamp(corner.x, 0, std::max(0, windows_.Screen().width - width));
  const int y = std::clamp(corner.y, 0, std::max(0, windows_.Screen().height - height));
  tooltip_ = windows_.CreateWindow(kTooltipClassName, text, kStylePopup | kStyleVisible,
                                   {x, y, x + width, y + height});
}

void Toolbar::HideTooltip() {
  if (tooltip_ == 0) return;
  const WinHandle t = tooltip_;
  tooltip_ = 0;
  windows_.DestroyWindow(t);
}

void Toolbar::Release(Point p) {
  if (pressed_ < 0) return;
  const int i = pressed_;
  pressed_ = -1;
  StopHold();
  windows_.ReleaseCapture();
  const Rect r = ItemRect(i);
  windows_.Invalidate(window_, &r);
  const int id = buttons_[i].id;
  Notify(kNotifyButtonRelease, id);
  // The notification may have changed the bar or destroyed it: click only what is still there.
  if (!windows_.IsWindow(window_)) return;
  if (i < ButtonCount() && buttons_[i].id == id && ItemRect(i).Contains(p)) Click(i);
}

void Toolbar::Click(int index) {
  const ToolbarButton& b = buttons_[index];
  const WinHandle parent = windows_.Parent(window_);
  const Rect r = ItemRect(index);
  // Menus of a bar open above it when it sits in the lower half of the screen.
  const Rect onScreen = windows_.ScreenRect(window_);
  const bool above = onScreen.top > windows_.Screen().height / 2;
  const Point at = windows_.ClientToScreen(window_, {r.left, above ? r.top : r.bottom});
  const uint32_t align = above ? kPopupBottomAlign : 0;
  if (b.Combo()) {
    auto list = Menu::Create();
    for (size_t e = 0; e < b.entries.size(); ++e)
      list->Append(static_cast<int>(e) == b.selection ? kMenuChecked : 0, static_cast<int>(e) + 1, b.entries[e]);
    const int id = b.id;
    const int chosen = TrackPopupMenu(windows_, list, align | kPopupReturnCommand, at, 0);
    if (chosen > 0 && windows_.IsWindow(window_) && IndexOf(id) >= 0) {
      SetComboSelection(chosen - 1);
      windows_.Send(parent, kMsgCommand, PackCommand(id, kCommandSelChange), static_cast<intptr_t>(window_));
    }
  } else if ((b.style & kButtonStyleDropDown) != 0 && b.menu != nullptr) {
    const MenuRef menu = b.menu;  // kept alive while it is shown
    TrackPopupMenu(windows_, menu, align, at, parent);
  } else {
    windows_.Send(parent, kMsgCommand, PackCommand(b.id, kCommandClicked), static_cast<intptr_t>(window_));
  }
}

intptr_t Toolbar::Proc(WindowSystem& windows, Message& m) {
  Toolbar* bar = Of(windows, m.window);
  if (bar == nullptr) return WindowSystem::DefaultProc(windows, m);
  // The parent may destroy the bar while handling what the bar sends it.
  const std::shared_ptr<void> keep = windows.ObjectShare(m.window);
  switch (m.code) {
    case kMsgPaint:
      bar->Paint();
      return 0;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick:
      bar->Press(UnpackPoint(m.lparam));
      return 0;
    case kMsgButtonUp:
      bar->Release(UnpackPoint(m.lparam));
      return 0;
    case kMsgMouseMove:
      // Off the held button: no tooltip for it.
      if (bar->pressed_ >= 0 && bar->HitTest(UnpackPoint(m.lparam)) != bar->pressed_) bar->StopHold();
      return 0;
    case kMsgTimer:
      if (m.wparam != kTooltipTimer) return WindowSystem::DefaultProc(windows, m);
      windows.KillTimer(m.window, kTooltipTimer);
      if (bar->pressed_ >= 0) bar->ShowTooltip(bar->pressed_);
      else if (bar->hovered_ >= 0 && bar->hovered_ < bar->ButtonCount()) bar->ShowTooltip(bar->hovered_);
      return 0;
    case kMsgMouseHover:
      bar->Hover(UnpackPoint(m.lparam));
      return 0;
    case kMsgSize:  // the bar moved under the pointer: what it showed may lie elsewhere now
      bar->hovered_ = -1;
      if (bar->pressed_ < 0) bar->StopHold();
      return WindowSystem::DefaultProc(windows, m);
    case kMsgMouseLeave:
      bar->hovered_ = -1;
      if (bar->pressed_ < 0) bar->StopHold();
      return 0;
    case kMsgDestroy:
      bar->StopHold();
      return WindowSystem::DefaultProc(windows, m);
    default:
      return WindowSystem::DefaultProc(windows, m);
  }
}

}  // namespace platform
