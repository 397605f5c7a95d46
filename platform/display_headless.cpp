/*
 * Keeps a record of each present in place of showing it, and lets a test's hook stand in for the
 * blocking wait.
 */
#include "platform/display_headless.h"

namespace platform {

bool HeadlessDisplay::Open(const ScreenModel&, const std::string&, std::string&) { return true; }

void HeadlessDisplay::Present(const Pixels565&, const std::vector<Rect>& changed) {
  ++presents_;
  for (const Rect& r : changed) presented_ = presented_.Union(r);
  last_ = changed;
}

void HeadlessDisplay::WaitEvents(UiQueue& queue, uint32_t timeoutMs, UiQueue::WaitFor what) {
  // The hook gets neither the timeout nor `what`.
  if (idle_)
    idle_();
  else
    queue.Wait(timeoutMs, nullptr, what);
}

bool HeadlessDisplay::SetFullScreen(bool on, int& width, int& height) {
  if (desktopWidth_ <= 0 || desktopHeight_ <= 0) return false;
  // Kept from the first switch only: 240 wide, on twice, then off still gives 240.
  if (on && windowWidth_ == 0) {
    windowWidth_ = width;
    windowHeight_ = height;
  }
  if (!on && windowWidth_ == 0) return true;  // already windowed
  width = on ? desktopWidth_ : windowWidth_;
  height = on ? desktopHeight_ : windowHeight_;
  // Zero width means windowed, so the next switch stores the size afresh.
  if (!on) windowWidth_ = windowHeight_ = 0;
  return true;
}

Rect HeadlessDisplay::TakePresented() {
  const Rect r = presented_;
  presented_ = {};
  return r;
}

}  // namespace platform
