// Invalidation and painting: which windows must repaint which part of the
// screen, in what order, and handing the result to the display.
#include <algorithm>

#include "platform/rect_set.h"
#include "platform/window_internal.h"

namespace platform {

void WindowSystem::CollectPaintOrder(Window* w, std::vector<Window*>& out) const {
  if (!w->visible) return;
  out.push_back(w);
  for (WinHandle c : w->children) CollectPaintOrder(Find(c), out);
}

// Parents before their children, lower top-level windows before higher ones:
// a window painted later covers those painted before.
void WindowSystem::PaintOrder(std::vector<Window*>& out) const {
  out.clear();
  for (WinHandle h : topLevel_) CollectPaintOrder(Find(h), out);
}

void WindowSystem::MarkDirty(Window* w, const Rect& screenRect, bool erase) {
  std::vector<Window*> order;
  PaintOrder(order);
  auto it = std::find(order.begin(), order.end(), w);
  for (; it != order.end(); ++it) {
    Window* x = *it;
    const Rect part = screenRect.Intersect(VisibleScreenRect(x));
    if (part.IsEmpty()) continue;
    const Point o = Origin(x);
    rectset::AddTo(x->dirty, {part.Offset(-o.x, -o.y)});
    // Many scattered pieces cost more to track than to repaint together.
    if (x->dirty.size() > kMaxDirtyRects) x->dirty = {rectset::Bounds(x->dirty)};
    // A window painted over the invalidated one redraws its part in full.
    x->erase = x->erase || erase || x != w;
  }
}

void WindowSystem::ExposeScreenArea(const Rect& screenRect) {
  const Rect area = screenRect.Intersect({0, 0, screen_.width, screen_.height});
  if (area.IsEmpty()) return;
  FillRect(ScreenSurface(), area, 0);
  AddScreenDirty(area);
  std::vector<Window*> order;
  PaintOrder(order);
  if (!order.empty()) MarkDirty(order.front(), area, true);
}

void WindowSystem::Invalidate(WinHandle window, const Rect* rect, bool erase) {
  Window* w = Find(window);
  if (w == nullptr || !IsVisible(window)) return;
  const Point o = Origin(w);
  const Rect r = rect != nullptr ? *rect : ClientRect(window);
  const Rect screenRect = r.Offset(o.x, o.y).Intersect(VisibleScreenRect(w));
  if (!screenRect.IsEmpty()) MarkDirty(w, screenRect, erase);
}

void WindowSystem::Validate(WinHandle window) {
  if (Window* w = Find(window)) {
    w->dirty.clear();
    w->erase = false;
  }
}

Rect WindowSystem::DirtyRect(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? rectset::Bounds(w->dirty) : Rect{};
}

std::vector<Rect> WindowSystem::DirtyRegion(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->dirty : std::vector<Rect>{};
}

void WindowSystem::UpdateWindow(WinHandle window) {
  const Window* w = Find(window);
  if (w == nullptr || w->dirty.empty() || !IsVisible(window)) return;
  Message m{window, kMsgPaint, 0, 0, nullptr};
  Dispatch(m);
}

PaintContext WindowSystem::BeginPaint(WinHandle window) {
  if (painting_ != nullptr && paintingWindow_ == window) return *painting_;
  // Outside a paint message: the whole visible window, presented as painted.
  Window* w = Find(window);
  if (w == nullptr) return PaintContext{ScreenSurface(), {}, {}, {}, {}};
  const Point o = Origin(w);
  const Rect visible = IsVisible(window) ? VisibleScreenRect(w) : Rect{};
  AddScreenDirty(visible);
  return PaintContext{ScreenSurface(), o, visible, visible.Offset(-o.x, -o.y), {visible}};
}

bool WindowSystem::NextPaint(Message& out) {
  std::vector<Window*> order;
  PaintOrder(order);
  for (Window* w : order) {
    if (w->dirty.empty()) continue;
    out = Message{w->handle, kMsgPaint, 0, 0, nullptr};
    return true;
  }
  return false;
}

bool WindowSystem::SetFullScreen(bool on) {
  int width = screen_.width, height = screen_.height;
  if (!display_.SetFullScreen(on, width, height) || width <= 0 || height <= 0) return false;
  TakeScreenSize(width, height);
  return true;
}

bool WindowSystem::ResizeScreen(int width, int height) {
  if (width <= 0 || height <= 0 || (width == screen_.width && height == screen_.height)) return false;
  const int dx = (width - screen_.width) / 2, dy = (height - screen_.height) / 2;
  TakeScreenSize(width, height);
  const WinHandle main = MainWindow();
  // The other top-level windows (dialogs, centred when they opened) keep their
  // place relative to the middle of the screen, inside it.
  for (const WinHandle w : TopLevelWindows()) {
    if (w == main) continue;
    const Rect r = WindowRect(w);
    const int x = std::clamp(r.left + dx, 0, std::max(0, width - r.Width()));
    const int y = std::clamp(r.top + dy, 0, std::max(0, height - r.Height()));
    MoveWindow(w, {x, y, x + r.Width(), y + r.Height()});
  }
  if (main != 0) MoveWindow(main, {0, 0, width, height});
  return true;
}

void WindowSystem::TakeScreenSize(int width, int height) {
  if (width != screen_.width || height != screen_.height) {
    screen_.width = width;
    screen_.height = height;
    screenSurface_.Resize(width, height, 0);
  }
  ExposeScreenArea({0, 0, width, height});
}

void WindowSystem::AddScreenDirty(const Rect& r) {
  if (r.IsEmpty()) return;
  rectset::AddTo(screenDirty_, {r});
  if (screenDirty_.size() > kMaxDirtyRects) screenDirty_ = {rectset::Bounds(screenDirty_)};
}

void WindowSystem::PresentDirty() {
  if (screenDirty_.empty()) return;
  display_.Present(ScreenSurface(), screenDirty_);
  screenDirty_.clear();
}

void WindowSystem::PresentAgain() { screenDirty_ = {ScreenSurface().Bounds()}; }

}  // namespace platform
