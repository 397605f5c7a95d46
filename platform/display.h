#pragma once
// Where the screen goes and where input comes from: the window system talks to
// one display back end through this interface. Two exist: a headless one (an
// in-memory screen, input only from the test driver) and a real window.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_model.h"
#include "platform/surface.h"
#include "platform/ui_queue.h"

namespace platform {

class WindowSystem;

class Display {
 public:
  virtual ~Display() = default;
  // Makes the output ready for a screen of this model; false with a reason.
  virtual bool Open(const ScreenModel& screen, const std::string& title, std::string& error) = 0;
  // Shows the changed parts of the screen (screen coordinates), and only them.
  virtual void Present(const Pixels565& screen, const std::vector<Rect>& changed) = 0;
  // UI thread: hands the device events that arrived to the window system
  // (InjectStylus, InjectKey, a close request) without waiting.
  virtual void PumpEvents(WindowSystem& windows) = 0;
  // UI thread: waits until the queue has something of interest, a device
  // event arrives or timeoutMs (UiQueue::kInfinite: no limit) passes.
  virtual void WaitEvents(UiQueue& queue, uint32_t timeoutMs, UiQueue::WaitFor what) = 0;
  // UI thread: shows the wait cursor, or the normal one again. A display
  // without a pointer shows nothing.
  virtual void ShowWaitCursor(bool) {}
  // UI thread: covers the whole desktop (`on`), or goes back to a window of
  // the size Open was given. True with the screen's new size in pixels; false
  // when this display cannot (nothing changed).
  virtual bool SetFullScreen(bool /*on*/, int& /*width*/, int& /*height*/) { return false; }
};

}  // namespace platform
