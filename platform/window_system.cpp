/*
 * Keeps the tree of windows, runs their class procedures on one UI thread and hands that thread
 * its next message. A map by handle owns the window records, while topLevel_ and the children
 * lists hold handles from bottom to top for painting and hit testing. A message loop takes a
 * message from NextMessage, which serves the queue's lanes first, then paints, then due timers,
 * and passes it to Dispatch. Painting draws into one screen surface and gathers the changed
 * rectangles, which PresentDirty gives to the display once no message is left. A procedure may
 * destroy windows, its own included, so a handle has to be looked up again after a Send.
 */
#include "platform/window_system.h"

#include <algorithm>
#include <mutex>

#include "platform/clock.h"
#include "platform/rect_set.h"
#include "platform/window_internal.h"

namespace platform {

namespace {
// The window systems alive, oldest first.
std::mutex liveMutex;
std::vector<WindowSystem*> live;
}  // namespace

// With several systems alive the last one made answers; when it goes, the one made before it is
// current again. Null when there is none.
WindowSystem* WindowSystem::Current() {
  std::lock_guard<std::mutex> lock(liveMutex);
  return live.empty() ? nullptr : live.back();
}

// The constructing thread becomes the UI thread: Send compares against its id to choose between a
// direct call and the queue.
WindowSystem::WindowSystem(const ScreenModel& screen, Display& display)
    : screen_(screen), display_(display), queue_(std::make_shared<UiQueue>()), screenSurface_(screen.width, screen.height, 0),
      uiThread_(std::this_thread::get_id()) {
  std::lock_guard<std::mutex> lock(liveMutex);
  live.push_back(this);
}

// Leaves the live list before destroying windows, so Current() no longer returns this system while
// the destroy notices run.
WindowSystem::~WindowSystem() {
  {
    std::lock_guard<std::mutex> lock(liveMutex);
    live.erase(std::find(live.begin(), live.end(), this));
  }
  // Top-level windows first to last, each with its children.
  while (!topLevel_.empty()) DestroyWindow(topLevel_.back());
}

bool WindowSystem::RegisterClass(const WindowClass& windowClass) {
  // A name is registered once and its entry is not replaced, because windows keep a pointer to the
  // class stored in the map.
  if (!windowClass.proc || windowClass.name.empty() || classes_.count(windowClass.name) != 0) return false;
  classes_.emplace(windowClass.name, windowClass);
  return true;
}

bool WindowSystem::IsClassRegistered(const std::string& name) const { return classes_.count(name) != 0; }

// The map owns the record, so the pointer holds only until the window is destroyed; keep the
// handle across calls that may run a procedure.
WindowSystem::Window* WindowSystem::Find(WinHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

void* WindowSystem::ObjectOf(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->object.get() : nullptr;
}

// Shares ownership, so the object outlives the window for as long as the caller holds it; the
// plain pointer of ObjectOf does not give that.
std::shared_ptr<void> WindowSystem::ObjectShare(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->object : nullptr;
}

WinHandle WindowSystem::CreateWindow(const std::string& className, const std::string& text, uint32_t style,
                                     const Rect& rect, WinHandle parent, int id, intptr_t createParam) {
  auto cls = classes_.find(className);
  if (cls == classes_.end()) return 0;
  Window* parentWindow = nullptr;
  // Parent 0 asks for a top-level window; any other handle must name an existing window.
  if (parent != 0 && (parentWindow = Find(parent)) == nullptr) return 0;

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  w->handle = nextHandle_++;
  w->windowClass = &cls->second;
  w->parent = parentWindow;
  w->rect = rect;
  w->text = text;
  w->style = style;
  w->id = id;
  w->visible = (style & kStyleVisible) != 0;
  w->enabled = (style & kStyleDisabled) == 0;
  // The record, its place in the tree and its queue destination exist before the create message,
  // so the procedure can already use its handle, post to itself and add children.
  windows_.emplace(w->handle, std::move(owned));
  (parentWindow != nullptr ? parentWindow->children : topLevel_).push_back(w->handle);
  queue_->OpenWindow(w->handle);

  const WinHandle h = w->handle;
  // An answer of -1 refuses the creation. The window is then taken down the usual way, so its
  // procedure still gets the destroy message.
  if (Send(h, kMsgCreate, 0, createParam) == -1) {
    DestroyWindow(h);
    return 0;
  }
  // The procedure may have destroyed the window while handling the create message.
  if (!IsWindow(h)) return 0;
  Send(h, kMsgSize, 0, PackPoint(rect.Width(), rect.Height()));
  if (IsVisible(h)) Invalidate(h);
  return h;
}

bool WindowSystem::DestroyWindow(WinHandle window) {
  Window* w = Find(window);
  // The flag stops a destroy notice that destroys its own window again from starting a second
  // teardown.
  if (w == nullptr || w->destroying) return false;
  // The area is read while the window still exists, since it cannot be worked out afterwards. For
  // a hidden window it is empty and nothing is exposed.
  const Rect area = IsVisible(window) ? VisibleScreenRect(w) : Rect{};
  DestroyTree(w);
  ExposeScreenArea(area);
  return true;
}

// A window hears of its destruction before its children do, while they still exist; its record
// goes last, after theirs.
void WindowSystem::DestroyTree(Window* w) {
  w->destroying = true;
  const WinHandle h = w->handle;
  Send(h, kMsgDestroy);
  // A copy, because each child destroyed below removes itself from w->children.
  const std::vector<WinHandle> children = w->children;
  for (WinHandle c : children) {
    Window* cw = Find(c);
    if (cw == nullptr) continue;
    // A child whose own destruction is under way further up the stack (its
    // destroy notice destroyed this window) finishes there, detached from
    // this window, which is about to go.
    if (cw->destroying)
      cw->parent = nullptr;
    else
      DestroyTree(cw);
  }

  auto& siblings = w->parent != nullptr ? w->parent->children : topLevel_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
  // Drops the messages still queued for this window and answers its waiting senders with 0, so no
  // thread stays blocked on it.
  queue_->CloseWindow(h);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [h](const Timer& t) { return t.window == h; }),
                timers_.end());
  // A dead handle left in capture_ would make TranslateInput drop all later stylus events, since
  // IsEnabled fails for it.
  for (WinHandle* ref : {&capture_, &focus_, &owner_, &main_, &lastDownWindow_})
    if (*ref == h) *ref = 0;
  windows_.erase(h);
}

bool WindowSystem::IsWindow(WinHandle window) const { return Find(window) != nullptr; }

WinHandle WindowSystem::Parent(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr && w->parent != nullptr ? w->parent->handle : 0;
}

std::vector<WinHandle> WindowSystem::Children(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->children : std::vector<WinHandle>{};
}

// Looks at direct children only, the lowest first. Find needs no null check here because
// DestroyTree takes a window out of its parent's list before erasing its record.
WinHandle WindowSystem::ChildById(WinHandle parent, int id) const {
  for (WinHandle c : Children(parent))
    if (Find(c)->id == id) return c;
  return 0;
}

WinHandle WindowSystem::FindWindow(const std::string& className) const {
  for (WinHandle h : topLevel_)
    if (Find(h)->windowClass->name == className) return h;
  return 0;
}

std::string WindowSystem::ClassName(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->windowClass->name : std::string();
}

// Returns and changes the window's own flag, not whether it can be seen: showing a child of a
// hidden parent sets the flag, but Invalidate then does nothing.
bool WindowSystem::ShowWindow(WinHandle window, bool show) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  const bool was = w->visible;
  if (was == show) return was;
  if (show) {
    w->visible = true;
    w->style |= kStyleVisible;
    Invalidate(window);
  } else {
    // Must come before the flag is cleared, or IsVisible would fail and the uncovered area would
    // never be redrawn.
    const Rect area = IsVisible(window) ? VisibleScreenRect(w) : Rect{};
    w->visible = false;
    w->style &= ~kStyleVisible;
    ExposeScreenArea(area);
  }
  return was;
}

// One hidden ancestor hides the window. The final test is for an unknown handle, for which the
// loop does not run at all.
bool WindowSystem::IsVisible(WinHandle window) const {
  for (const Window* w = Find(window); w != nullptr; w = w->parent)
    if (!w->visible) return false;
  return IsWindow(window);
}

// Changes this window only; its descendants follow because IsEnabled walks up the parents.
bool WindowSystem::EnableWindow(WinHandle window, bool enable) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  const bool was = w->enabled;
  w->enabled = enable;
  if (enable) w->style &= ~kStyleDisabled; else w->style |= kStyleDisabled;
  return was;
}

bool WindowSystem::IsEnabled(WinHandle window) const {
  for (const Window* w = Find(window); w != nullptr; w = w->parent)
    if (!w->enabled) return false;
  return IsWindow(window);
}

bool WindowSystem::MoveWindow(WinHandle window, const Rect& rect, bool repaint) {
  Window* w = Find(window);
  if (w == nullptr) return false;
  const bool shown = IsVisible(window);
  const Rect before = shown ? VisibleScreenRect(w) : Rect{};
  const bool resized = rect.Width() != w->rect.Width() || rect.Height() != w->rect.Height();
  // Set before the size message, so a procedure that asks for ClientRect gets the new size.
  w->rect = rect;
  if (resized) Send(window, kMsgSize, 0, PackPoint(rect.Width(), rect.Height()));
  // The window is checked again because the size message may have destroyed it. The old place is
  // exposed and the new one invalidated, as the two need not overlap.
  if (repaint && shown && IsWindow(window)) {
    ExposeScreenArea(before);
    Invalidate(window);
  } else if (resized && IsWindow(window) && (w->windowClass->style & kClassRedrawOnSize) != 0) {
    Invalidate(window);  // a class that draws by its size repaints whole after a resize
  }
  return true;
}

void WindowSystem::BringToTop(WinHandle window) {
  // A window disabled under a modal dialog stays below it: raised over the
  // dialog, it would show itself while the dialog, unseen, kept every key and tap.
  if (!IsEnabled(window)) return;
  auto it = std::find(topLevel_.begin(), topLevel_.end(), window);
  // Child windows are not in topLevel_ and stay put; the last entry is already on top.
  if (it == topLevel_.end() || it + 1 == topLevel_.end()) return;
  topLevel_.erase(it);
  topLevel_.push_back(window);
  Invalidate(window);
}

Rect WindowSystem::WindowRect(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->rect : Rect{};
}

Rect WindowSystem::ClientRect(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? Rect{0, 0, w->rect.Width(), w->rect.Height()} : Rect{};
}

// Adds up the offsets to the root: a child at left 10 in a top-level window at left 30 starts at
// screen x 40.
Point WindowSystem::Origin(const Window* w) const {
  Point p;
  for (; w != nullptr; w = w->parent) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}

Rect WindowSystem::ScreenRect(WinHandle window) const {
  const Window* w = Find(window);
  if (w == nullptr) return {};
  const Point o = Origin(w);
  return {o.x, o.y, o.x + w->rect.Width(), o.y + w->rect.Height()};
}

// Clips by ancestors and the screen, not by windows lying on top; MarkDirty repaints those
// afterwards. A child spanning x 80 to 130 in a parent spanning 0 to 100 gives 80 to 100.
Rect WindowSystem::VisibleScreenRect(const Window* w) const {
  Rect r = ScreenRect(w->handle);
  for (const Window* a = w->parent; a != nullptr; a = a->parent) r = r.Intersect(ScreenRect(a->handle));
  return r.Intersect({0, 0, screen_.width, screen_.height});
}

Point WindowSystem::ClientToScreen(WinHandle window, Point p) const {
  const Point o = Origin(Find(window));
  return {p.x + o.x, p.y + o.y};
}

Point WindowSystem::ScreenToClient(WinHandle window, Point p) const {
  const Point o = Origin(Find(window));
  return {p.x - o.x, p.y - o.y};
}

int WindowSystem::Id(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->id : 0;
}

uint32_t WindowSystem::Style(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->style : 0;
}

// Stores the bits only. Showing and enabling go by the visible and enabled fields, which
// ShowWindow and EnableWindow change.
void WindowSystem::SetStyle(WinHandle window, uint32_t style) {
  if (Window* w = Find(window)) w->style = style;
}

uint32_t WindowSystem::ExStyle(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->exStyle : 0;
}

void WindowSystem::SetExStyle(WinHandle window, uint32_t style) {
  if (Window* w = Find(window)) w->exStyle = style;
}

std::string WindowSystem::Text(WinHandle window) const {
  const Window* w = Find(window);
  return w != nullptr ? w->text : std::string();
}

void WindowSystem::SetText(WinHandle window, const std::string& text) {
  if (Window* w = Find(window)) w->text = text;
}

void WindowSystem::SetObject(WinHandle window, std::shared_ptr<void> object) {
  if (Window* w = Find(window)) w->object = std::move(object);
}

// An unknown handle ends the capture, as ReleaseCapture does.
WinHandle WindowSystem::SetCapture(WinHandle window) {
  const WinHandle previous = capture_;
  capture_ = IsWindow(window) ? window : 0;
  return previous;
}

void WindowSystem::ReleaseCapture() { capture_ = 0; }

WinHandle WindowSystem::SetFocus(WinHandle window) {
  const WinHandle previous = focus_;
  focus_ = IsWindow(window) ? window : 0;
  return previous;
}

WinHandle WindowSystem::SetOwnerWindow(WinHandle window) {
  const WinHandle previous = owner_;
  owner_ = window;
  return previous;
}

WinHandle WindowSystem::MainWindow() const {
  if (IsWindow(main_)) return main_;
  return topLevel_.empty() ? 0 : topLevel_.front();
}

// Searches each level from the top, then goes down into the window hit, so a child's part outside
// its parent is never found. Disabled windows are found too; the input code tests for them.
WinHandle WindowSystem::WindowFromPoint(Point p) const {
  const std::vector<WinHandle>* level = &topLevel_;
  WinHandle found = 0;
  for (bool descended = true; descended;) {
    descended = false;
    for (auto it = level->rbegin(); it != level->rend(); ++it) {
      const Window* w = Find(*it);
      if (w->visible && ScreenRect(*it).Contains(p)) {
        found = *it;
        level = &w->children;
        descended = true;
        break;
      }
    }
  }
  return found;
}

// ---- messages ----

intptr_t WindowSystem::Send(WinHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam) {
  Message m{window, code, wparam, lparam, nullptr};
  // Another thread blocks until the UI thread's NextMessage has handled the call. The UI thread
  // calls directly, since it would otherwise wait for itself.
  if (std::this_thread::get_id() != uiThread_) return queue_->SendAndWait(std::move(m));
  return Dispatch(m);
}

intptr_t WindowSystem::Dispatch(Message& message) {
  Window* w = Find(message.window);
  if (w == nullptr) return 0;
  // Fetched before the procedure runs, which may free w; nothing after that call touches w.
  const WindowClass* cls = w->windowClass;
  if (message.code != kMsgPaint) return cls->proc(*this, message);

  const Point o = Origin(w);
  const Rect visible = VisibleScreenRect(w);
  std::vector<Rect> parts;
  for (const Rect& r : w->dirty) {
    // Dirty pieces are kept in window coordinates, so they are moved to where the window is now
    // and clipped again.
    const Rect part = r.Offset(o.x, o.y).Intersect(visible);
    if (!part.IsEmpty()) parts.push_back(part);
  }
  const Rect clip = rectset::Bounds(parts);
  PaintContext context{ScreenSurface(), o, clip, clip.Offset(-o.x, -o.y), std::move(parts)};
  if (w->erase && cls->background >= 0)
    for (const Rect& part : context.clipRects)
      FillRect(context.screen, part, static_cast<uint16_t>(cls->background));
  // Cleared before the procedure runs: an invalidation made while painting then leads to another
  // paint instead of being lost.
  w->dirty.clear();
  w->erase = false;
  // Saved and restored because a paint can nest, for example through UpdateWindow. BeginPaint
  // returns this context to the window being painted.
  PaintContext* outer = painting_;
  WinHandle outerWindow = paintingWindow_;
  painting_ = &context;
  paintingWindow_ = message.window;
  const intptr_t answer = cls->proc(*this, message);
  painting_ = outer;
  paintingWindow_ = outerWindow;
  AddScreenDirty(context.clip);
  return answer;
}

// For a paint, Dispatch has already filled the background and cleared the dirty pieces, so nothing
// more is drawn.
intptr_t WindowSystem::DefaultProc(WindowSystem& windows, Message& message) {
  switch (message.code) {
    case kMsgClose:
      windows.DestroyWindow(message.window);
      return 0;
    case kMsgPaint:
      windows.BeginPaint(message.window);
      return 0;
    default:
      return 0;
  }
}

bool WindowSystem::NextMessage(Message& out) {
  display_.PumpEvents(*this);
  std::shared_ptr<SentCall> call;
  int exitCode = 0;
  InputEvent event;
  for (;;) {
    switch (queue_->TakeNext(call, out, exitCode, event)) {
      case UiQueue::Lane::kSent:
        // Calls from other threads are run here and never returned to the loop, so a modal filter
        // does not see them. Setting the value releases the sender.
        call->answer.set_value(Dispatch(call->message));
        call.reset();
        break;
      case UiQueue::Lane::kPosted:
        return true;
      case UiQueue::Lane::kQuit:
        out = Message{0, kMsgQuit, static_cast<uintptr_t>(exitCode), 0, nullptr};
        return true;
      case UiQueue::Lane::kInput:
        // An event that yields no message is used up, and the loop goes on to the next entry.
        if (TranslateInput(event, out)) return true;
        break;
      case UiQueue::Lane::kNone:
        // Reached only with empty lanes, so steady posting holds back paints and timers.
        return NextPaint(out) || NextTimer(out);
    }
  }
}

// Takes the message out for good and does not wait.
bool WindowSystem::PeekMessage(Message& out) { return NextMessage(out); }

bool WindowSystem::GetMessage(Message& out) {
  for (;;) {
    if (NextMessage(out)) return out.code != kMsgQuit;
    // Shows what has been drawn before the thread goes to sleep.
    PresentDirty();
    WaitForEvents(UiQueue::WaitFor::kAnything);
  }
}

void WindowSystem::WaitForEvents(UiQueue::WaitFor what) {
  display_.WaitEvents(*queue_, MillisToNextTimer(), what);
}

int WindowSystem::RunUntilIdle() {
  int handled = 0;
  Message m;
  while (NextMessage(m)) {
    if (m.code == kMsgQuit) {
      // Puts the quit back for the loop outside, which must end too. It is not counted as handled.
      PostQuit(static_cast<int>(m.wparam));
      break;
    }
    Dispatch(m);
    ++handled;
  }
  PresentDirty();
  return handled;
}

void WindowSystem::RunModalLoop(const std::function<bool()>& done, const std::function<bool(Message&)>& filter) {
  // Tested before each message and after each wake; a change that queues nothing is noticed only
  // at the next event or timer.
  while (!done()) {
    Message m;
    if (!NextMessage(m)) {
      PresentDirty();
      WaitForEvents(UiQueue::WaitFor::kAnything);
      continue;
    }
    if (m.code == kMsgQuit) {
      PostQuit(static_cast<int>(m.wparam));
      return;
    }
    // A filter that returns true has dealt with the message, which is then not dispatched.
    if (filter && filter(m)) continue;
    Dispatch(m);
  }
}

// ---- timers ----

bool WindowSystem::SetTimer(WinHandle window, uint32_t id, uint32_t milliseconds) {
  if (!IsWindow(window)) return false;
  // At least 1 ms: with an interval of 0 the timer would be due again at once, and RunUntilIdle
  // would never run dry.
  const uint64_t due = MonotonicMillis() + std::max<uint32_t>(milliseconds, 1);
  for (Timer& t : timers_) {
    // Setting an existing timer restarts it with the new interval instead of adding a second one.
    if (t.window == window && t.id == id) {
      t.interval = std::max<uint32_t>(milliseconds, 1);
      t.due = due;
      return true;
    }
  }
  timers_.push_back(Timer{window, id, std::max<uint32_t>(milliseconds, 1), due});
  return true;
}

bool WindowSystem::KillTimer(WinHandle window, uint32_t id) {
  const size_t before = timers_.size();
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; }),
                timers_.end());
  return timers_.size() != before;
}

// Wraps to 0 after about 49.7 days, so compare ticks by unsigned subtraction.
uint32_t WindowSystem::TickCount() { return static_cast<uint32_t>(MonotonicMillis()); }

bool WindowSystem::NextTimer(Message& out) {
  const uint64_t now = MonotonicMillis();
  Timer* next = nullptr;
  for (Timer& t : timers_)
    if (t.due <= now && (next == nullptr || t.due < next->due)) next = &t;
  if (next == nullptr) return false;
  out = Message{next->window, kMsgTimer, next->id, 0, nullptr};
  // Adding to the old due time keeps the rhythm: due 1000, interval 100, now 1030 gives 1100. At
  // now 1250 that is already past, so the next is 1350.
  next->due += next->interval;
  if (next->due <= now) next->due = now + next->interval;  // fell behind: no burst of catch-up ticks
  return true;
}

uint32_t WindowSystem::MillisToNextTimer() const {
  if (timers_.empty()) return kInfinite;
  const uint64_t now = MonotonicMillis();
  uint64_t due = timers_.front().due;
  for (const Timer& t : timers_) due = std::min(due, t.due);
  // Capped one below kInfinite, so that a very long wait is not taken for an endless one.
  return due <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(due - now, kInfinite - 1));
}

}  // namespace platform
