#pragma once
// The display without a screen: the window system's surface is the picture
// (tests take snapshots of it), and input comes only from the test driver.
#include <functional>

#include "platform/display.h"

namespace platform {

class HeadlessDisplay : public Display {
 public:
  bool Open(const ScreenModel& screen, const std::string& title, std::string& error) override;
  void Present(const Pixels565& screen, const std::vector<Rect>& changed) override;
  void PumpEvents(WindowSystem&) override {}
  void WaitEvents(UiQueue& queue, uint32_t timeoutMs, UiQueue::WaitFor what) override;

  // Called instead of blocking when the UI thread would wait (a nested loop of
  // the stylus hold or a popup menu, or a loop on a test clock): the test
  // advances its clock or injects the next events there.
  void SetIdleHook(std::function<void()> hook) { idle_ = std::move(hook); }

  void ShowWaitCursor(bool wait) override { waitCursor_ = wait; }
  // Full screen takes the desktop's size given here (none given: this display
  // cannot); leaving it gives back the size the screen had before.
  void SetDesktopSize(int width, int height) {
    desktopWidth_ = width;
    desktopHeight_ = height;
  }
  bool SetFullScreen(bool on, int& width, int& height) override;
  bool WaitCursorShown() const { return waitCursor_; }

  int PresentCount() const { return presents_; }
  // The union of the areas presented since the last call.
  Rect TakePresented();
  // The rectangles the last present named.
  const std::vector<Rect>& LastPresent() const { return last_; }

 private:
  std::function<void()> idle_;
  int presents_ = 0;
  bool waitCursor_ = false;
  Rect presented_;
  std::vector<Rect> last_;
  int desktopWidth_ = 0, desktopHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
};

}  // namespace platform
