// The close request a window manager sends: WM_PROTOCOLS with WM_DELETE_WINDOW.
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

}  // namespace guitest

