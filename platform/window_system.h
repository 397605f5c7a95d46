#pragma once
// The program's own window system: windows with procedures and integer
// handles, a class registry, the parent/child tree, the UI message loop,
// timers on the replaceable clock, invalidation and painting into one RGB565
// screen, stylus and key input with capture and focus, and the tap-and-hold
// gesture.
//
// Threading: everything here belongs to the UI thread (the thread that made
// the object) except Post, PostUnlessQueued, PostQuit, the Inject calls, and
// Send, which from another thread waits for the UI thread's answer.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/display.h"
#include "platform/gui_types.h"
#include "platform/screen_model.h"
#include "platform/surface.h"
#include "platform/ui_queue.h"

namespace platform {

class WindowSystem;

// A window procedure: handles the message and gives its answer.
using WindowProc = std::function<intptr_t(WindowSystem& windows, Message& message)>;

struct WindowClass {
  std::string name;
  WindowProc proc;
  uint32_t style = 0;        // kClass* bits
  int32_t background = -1;   // RGB565 colour the dirty area is cleared to before painting; -1: none
};

// What a window paints with: the whole screen surface, where the window's
// client area starts on it, and the part to paint: `clipRects`, disjoint
// rectangles in screen coordinates, whose bounds are `clip` (`dirty` is the
// same bounds in window coordinates). Drawing outside the rectangles but inside
// the bounds would redraw what is already right.
struct PaintContext {
  Pixels565 screen;
  Point origin;
  Rect clip;
  Rect dirty;
  std::vector<Rect> clipRects;
  // Fills a rectangle given in window coordinates, inside the clip rectangles.
  void Fill(const Rect& r, uint16_t colour) const {
    for (const Rect& c : clipRects) FillRect(screen, r.Offset(origin.x, origin.y), colour, c);
  }
};

class WindowSystem {
 public:
  static constexpr uint32_t kInfinite = UiQueue::kInfinite;

  // The display must outlive the window system; it is not opened here.
  WindowSystem(const ScreenModel& screen, Display& display);
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // The newest window system of the process still alive, for
  // code that runs dialogs without one at hand (null when none).
  static WindowSystem* Current();

  const ScreenModel& Screen() const { return screen_; }
  Pixels565 ScreenSurface() { return screenSurface_.View(); }
  Display& GetDisplay() { return display_; }
  UiQueue& Queue() { return *queue_; }
  // The queue for holders that may outlive the window system (event sinks):
  // once it is gone every window is closed and posts fail.
  std::shared_ptr<UiQueue> SharedQueue() const { return queue_; }

  // ---- classes and windows ----
  // False when a class of that name exists or the procedure is empty.
  bool RegisterClass(const WindowClass& windowClass);
  bool IsClassRegistered(const std::string& name) const;

  // Makes a window of a registered class (0 when the class is unknown or the
  // parent does not exist) and sends it kMsgCreate with the creation
  // parameter, then kMsgSize; a procedure that answers -1 to kMsgCreate is
  // destroyed again (0).
  // `rect` is in the parent's coordinates (the screen's for a top-level
  // window); kStyleVisible shows it, kStyleDisabled disables it.
  WinHandle CreateWindow(const std::string& className, const std::string& text, uint32_t style, const Rect& rect,
                         WinHandle parent = 0, int id = 0, intptr_t createParam = 0);
  // Sends kMsgDestroy to the window, then destroys its children the same
  // way; drops its queued messages and timers. False for an unknown handle.
  bool DestroyWindow(WinHandle window);
  bool IsWindow(WinHandle window) const;

  WinHandle Parent(WinHandle window) const;
  std::vector<WinHandle> Children(WinHandle window) const;
  // The child of `parent` with this id, 0 when none.
  WinHandle ChildById(WinHandle parent, int id) const;
  // A top-level window of this class, 0 when none.
  WinHandle FindWindow(const std::string& className) const;
  std::string ClassName(WinHandle window) const;
  // Top-level windows from the bottom of the stacking order to the top.
  std::vector<WinHandle> TopLevelWindows() const { return topLevel_; }

  // Shows or hides; false when it was hidden before.
  bool ShowWindow(WinHandle window, bool show);
  // Visible itself and every ancestor visible.
  bool IsVisible(WinHandle window) const;
  bool EnableWindow(WinHandle window, bool enable);
  bool IsEnabled(WinHandle window) const;
  // Moves and resizes (parent coordinates); sends kMsgSize when the size
  // changed, and invalidates old and new places when `repaint`.
  bool MoveWindow(WinHandle window, const Rect& rect, bool repaint = true);
  // Brings a top-level window to the top of the stacking order; a disabled one
  // (a modal dialog holds its input) keeps its place.
  void BringToTop(WinHandle window);
  Rect WindowRect(WinHandle window) const;  // parent coordinates
  Rect ClientRect(WinHandle window) const;  // (0, 0, width, height)
  Rect ScreenRect(WinHandle window) const;
  Point ClientToScreen(WinHandle window, Point p) const;
  Point ScreenToClient(WinHandle window, Point p) const;

  int Id(WinHandle window) const;
  uint32_t Style(WinHandle window) const;
  void SetStyle(WinHandle window, uint32_t style);
  uint32_t ExStyle(WinHandle window) const;
  void SetExStyle(WinHandle window, uint32_t style);
  std::string Text(WinHandle window) const;
  void SetText(WinHandle window, const std::string& text);
  // An object the window's class keeps with it, released when it is destroyed.
  void SetObject(WinHandle window, std::shared_ptr<void> object);
  template <class T>
  T* Object(WinHandle window) const {
    return static_cast<T*>(ObjectOf(window));
  }
  // A share of the object, for a procedure that must keep it while a message
  // it sends may destroy the window.
  std::shared_ptr<void> ObjectShare(WinHandle window) const;

  // The window the stylus goes to whatever lies under it (0: none).
  WinHandle SetCapture(WinHandle window);
  void ReleaseCapture();
  WinHandle Capture() const { return capture_; }
  // The window that receives key messages; gives the previous one.
  WinHandle SetFocus(WinHandle window);
  WinHandle Focus() const { return focus_; }
  // The window that dialogs and message boxes take as their owner.
  WinHandle SetOwnerWindow(WinHandle window);
  WinHandle OwnerWindow() const { return owner_; }
  // The window a close request of the display goes to: the one set here,
  // else the first top-level window.
  void SetMainWindow(WinHandle window) { main_ = window; }
  WinHandle MainWindow() const;
  // The deepest visible window under a screen point, top-level windows from
  // the top down; 0 when none.
  WinHandle WindowFromPoint(Point screenPoint) const;

  // ---- messages ----
  bool Post(WinHandle window, uint32_t code, uintptr_t wparam = 0, intptr_t lparam = 0,
            std::unique_ptr<Payload> payload = nullptr) {
    return queue_->Post(window, code, wparam, lparam, std::move(payload));
  }
  bool PostUnlessQueued(WinHandle window, uint32_t code, uintptr_t wparam = 0, intptr_t lparam = 0,
                        std::unique_ptr<Payload> payload = nullptr) {
    return queue_->PostUnlessQueued(window, code, wparam, lparam, std::move(payload));
  }
  void PostQuit(int exitCode) { queue_->PostQuit(exitCode); }
  // Calls the window's procedure now (UI thread) or through the queue while
  // the calling thread waits (any other thread). 0 for an unknown window.
  intptr_t Send(WinHandle window, uint32_t code, uintptr_t wparam = 0, intptr_t lparam = 0);
  // Waits for the next message: messages sent from other threads are handled
  // inside, then come posted messages, the quit request, input, paint, and
  // timers, in that order. False when the message is the quit request
  // (its wparam holds the exit code).
  bool GetMessage(Message& out);
  // As GetMessage without waiting; false when nothing is there.
  bool PeekMessage(Message& out);
  intptr_t Dispatch(Message& message);
  // Handles every message that is there now, without waiting, and presents
  // what was painted; the number handled. A quit request stays queued.
  int RunUntilIdle();
  // A nested loop (popup menus, dialogs): gets and dispatches until `done`
  // says so, giving each message first to `filter` (true: it was consumed).
  // A quit request ends the loop and is posted again for the outer loop.
  void RunModalLoop(const std::function<bool()>& done, const std::function<bool(Message&)>& filter = nullptr);
  // The default handling: close destroys the window, paint validates.
  static intptr_t DefaultProc(WindowSystem& windows, Message& message);

  // ---- timers ----
  // Starts or restarts timer (window, id): kMsgTimer with wparam id every
  // `milliseconds` of the current clock. A timer that fell behind fires once
  // and keeps its rhythm from then on. False for an unknown window.
  bool SetTimer(WinHandle window, uint32_t id, uint32_t milliseconds);
  bool KillTimer(WinHandle window, uint32_t id);
  // Milliseconds of the current clock's monotonic count (wraps at 2^32).
  static uint32_t TickCount();

  // ---- painting ----
  // Adds a rectangle of the window (null: all of it) to its dirty area, and
  // the parts of windows painted over it; `erase` clears to the class
  // background. A window's dirty area is a region: the parts invalidated since
  // it was last painted, as disjoint rectangles (past kMaxDirtyRects of them,
  // their bounds), so two small changes far apart repaint only themselves.
  void Invalidate(WinHandle window, const Rect* rect = nullptr, bool erase = true);
  void Validate(WinHandle window);
  // The bounds of the dirty area in window coordinates (empty when clean).
  Rect DirtyRect(WinHandle window) const;
  // The dirty area itself, disjoint rectangles in window coordinates.
  std::vector<Rect> DirtyRegion(WinHandle window) const;
  static constexpr size_t kMaxDirtyRects = 16;
  // Paints the window now when it is dirty.
  void UpdateWindow(WinHandle window);
  // Inside kMsgPaint: the paint context, and the window counts as clean.
  PaintContext BeginPaint(WinHandle window);
  // Hands every area painted since the last present to the display, and only those.
  void PresentDirty();
  // The display lost what it showed (uncovered, resized): the next present is
  // of the whole screen, without painting it again.
  void PresentAgain();
  // The display covers the whole desktop (`on`) or goes back to its window;
  // the screen takes the display's new size, blank, and every window shows
  // again (the caller moves its windows to the new size). False when the
  // display cannot: nothing changed.
  bool SetFullScreen(bool on);
  // The display's window took a new size (the user resized or maximized it):
  // the screen takes it, blank, every window shows again, and the main window
  // is moved over the whole of it (its kMsgSize lays its children out). False
  // for a size below one pixel or the size the screen has (nothing changed).
  bool ResizeScreen(int width, int height);

  // ---- input (any thread) ----
  // kPointerMove is a pointer hovering while the stylus is up (kMsgMouseHover to
  // the window under it, kMsgMouseLeave to the one it left); a point off the
  // screen (-1, -1) is the pointer leaving the display.
  void InjectStylus(InputKind kind, int screenX, int screenY);
  void InjectKey(uint32_t key, bool down);
  // The mouse wheel turned `steps` (away from the user > 0) with the pointer at
  // the screen point: kMsgMouseWheel to the window under it.
  void InjectWheel(int screenX, int screenY, int steps);
  // Whether the key is held, as of the key messages taken so far.
  bool IsKeyDown(uint32_t key) const;
  // A character typed (a Unicode code point), for the focus window as kMsgChar.
  void InjectChar(char32_t c);
  // A tap-and-hold check made in the stylus-down handler: waits until the
  // stylus is lifted, moves beyond the hold distance (answer 0), or stays
  // ScreenModel::kHoldMillis (answer kGestureHold). The lift or move is left
  // queued for the window to receive; moves within the distance are dropped.
  // `clientPoint` is where the stylus went down, in the window's coordinates.
  int RecognizeHold(WinHandle window, Point clientPoint);
  // Drops the stylus events up to the next lift (the rest of a tap that
  // dismissed a popup goes to no window).
  void SwallowStylusUntilUp() { swallowStylus_ = stylusDown_; }

 private:
  struct Window;
  struct Timer {
    WinHandle window;
    uint32_t id;
    uint32_t interval;
    uint64_t due;
  };

  Window* Find(WinHandle window) const;
  void* ObjectOf(WinHandle window) const;
  void DestroyTree(Window* w);
  bool NextMessage(Message& out);
  bool TranslateInput(const InputEvent& event, Message& out);
  bool TranslateHover(Point screenPoint, Message& out);
  bool NextPaint(Message& out);
  bool NextTimer(Message& out);
  uint32_t MillisToNextTimer() const;
  void PaintOrder(std::vector<Window*>& out) const;
  void CollectPaintOrder(Window* w, std::vector<Window*>& out) const;
  // Marks the part of screenRect that w and the windows painted after it show.
  void MarkDirty(Window* w, const Rect& screenRect, bool erase);
  // A screen area that lost its window: cleared to black and repainted by
  // every window that shows in it.
  void ExposeScreenArea(const Rect& screenRect);
  // The screen surface takes the size, blank, and shows every window again.
  void TakeScreenSize(int width, int height);
  // The part of the screen where the window can be seen through its ancestors.
  Rect VisibleScreenRect(const Window* w) const;
  Point Origin(const Window* w) const;
  void WaitForEvents(UiQueue::WaitFor what);

  ScreenModel screen_;
  Display& display_;
  std::shared_ptr<UiQueue> queue_;
  OwnedPixels565 screenSurface_;
  std::thread::id uiThread_;

  std::map<std::string, WindowClass> classes_;
  std::unordered_map<WinHandle, std::unique_ptr<Window>> windows_;
  std::vector<WinHandle> topLevel_;  // bottom to top
  WinHandle nextHandle_ = 1;
  WinHandle capture_ = 0;
  WinHandle focus_ = 0;
  WinHandle owner_ = 0;
  WinHandle main_ = 0;

  std::vector<Timer> timers_;
  // Painted since the last present: disjoint rectangles, their bounds past kMaxDirtyRects.
  std::vector<Rect> screenDirty_;
  void AddScreenDirty(const Rect& r);

  // Input state of the UI thread.
  bool stylusDown_ = false;
  bool swallowStylus_ = false;
  WinHandle lastDownWindow_ = 0;
  WinHandle hover_ = 0;  // the window under a pointer without a button held
  uint64_t lastDownTime_ = 0;
  Point lastDownPoint_;
  std::vector<uint32_t> keysDown_;
  PaintContext* painting_ = nullptr;  // the paint under way, and its window
  WinHandle paintingWindow_ = 0;
};

}  // namespace platform
