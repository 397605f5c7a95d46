#include "platform/display_headless.h"

namespace platform {

bool HeadlessDisplay::Open(const ScreenModel&, const std::string&, std::string&) { return true; }

void HeadlessDisplay::Present(const Pixels565&, const Rect& changed) {
  ++presents_;
  presented_ = presented_.Union(changed);
}

void HeadlessDisplay::WaitEvents(UiQueue& queue, uint32_t timeoutMs, UiQueue::WaitFor what) {
  if (idle_)
    idle_();
  else
    queue.Wait(timeoutMs, nullptr, what);
}

Rect HeadlessDisplay::TakePresented() {
  const Rect r = presented_;
  presented_ = {};
  return r;
}

}  // namespace platform
