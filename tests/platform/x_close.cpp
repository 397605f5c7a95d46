// The close request a window manager sends: WM_PROTOCOLS with WM_DELETE_WINDOW;
// and a watch of the top-level windows shown and hidden.
#include <X11/Xlib.h>

#include "tests/platform/xvfb.h"

namespace guitest {

bool CloseLikeAWindowManager(unsigned long window) {
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, window, False, NoEventMask, &e) != 0;
  XCloseDisplay(x);
  return sent;
}

TopLevelWindowsWatch::TopLevelWindowsWatch() {
  ::Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return;
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XSync(x, False);
  x_ = x;
}

TopLevelWindowsWatch::~TopLevelWindowsWatch() {
  if (x_ != nullptr) XCloseDisplay(static_cast<::Display*>(x_));
}

bool TopLevelWindowsWatch::Count(int& shown, int& hidden) {
  auto* x = static_cast<::Display*>(x_);
  if (x == nullptr) return false;
  // What the server did for other clients before this round trip is queued here by its end.
  XSync(x, False);
  while (XPending(x) > 0) {
    XEvent e;
    XNextEvent(x, &e);
    shown_ += e.type == MapNotify;
    hidden_ += e.type == UnmapNotify;
  }
  shown = shown_;
  hidden = hidden_;
  return true;
}

}  // namespace guitest

