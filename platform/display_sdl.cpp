#include "platform/display_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/memory_status.h"
#include "platform/window_system.h"

namespace platform {

struct SdlDisplay::Impl : QueueWaker {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // the accelerated path's, with its texture
  SDL_Texture* texture = nullptr;
  SDL_Cursor* waitCursor = nullptr;
  SDL_Cursor* arrowCursor = nullptr;
  uint32_t wakeEvent = 0;
  // On X the UI thread waits in poll() on the server connection and on wakeFd,
  // which other threads' posts write to: no round trip through the server per
  // post, and no reads of an empty connection while idle. Elsewhere (Wayland)
  // the library's own wait, woken by an event it is given.
  ::Display* x = nullptr;
  int wakeFd = -1;
  bool initialised = false;
  PicturePath asked = PicturePath::kPlain;
  std::string composeCacheProblem;  // why the compose cache folder could not be made
  int windowWidth = 0, windowHeight = 0;  // the size outside full screen: Open's, then the user's
  // The plain path on an X server whose window takes 0xRRGGBB pixels of 32
  // bits (nearly every one): a present of few pixels (a marker, a panel's
  // figures) is converted here into `converted` and sent with XPutImage, which
  // copies it into the request, so nothing waits for the server (the library's
  // framebuffer shares memory with the server and waits for it to have read it
  // at every present). A larger one goes through that framebuffer still:
  // through the connection it would fill the socket and wait for the server
  // several times over.
  static constexpr int64_t kSentPixels = 16 * 1024;  // 64 KiB, well inside a socket's buffer
  ::Display* xPicture = nullptr;
  ::Window xWindow = 0;
  GC gc = nullptr;
  std::unique_ptr<uint32_t[]> converted;  // written whole before each send: never cleared
  size_t convertedSize = 0;

  // Another thread posted: make the blocked wait return.
  void Wake() override {
    if (wakeFd >= 0) {
      const uint64_t one = 1;
      (void)!::write(wakeFd, &one, sizeof one);  // a full counter wakes as well
      return;
    }
    SDL_Event e{};
    e.type = wakeEvent;
    SDL_PushEvent(&e);
  }
  void Block(uint32_t timeoutMs) override {
    const int ms = timeoutMs == UiQueue::kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF));
    if (x == nullptr) {
      SDL_WaitEventTimeout(nullptr, ms);
      return;
    }
    // What the connection already holds (read with a reply, say) is taken first:
    // poll() sees only what is still in the socket.
    if (TakeDeviceEvents()) return;
    pollfd fds[2] = {{ConnectionNumber(x), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, ms) > 0 && (fds[1].revents & POLLIN) != 0) {
      uint64_t count = 0;
      (void)!::read(wakeFd, &count, sizeof count);
    }
  }
  // Moves the device events that arrived into the library's queue; true when it
  // holds any. On X the connection is read only when it has something to read.
  bool TakeDeviceEvents() {
    if (x == nullptr || XEventsQueued(x, QueuedAlready) > 0) {
      SDL_PumpEvents();
    } else {
      pollfd fd{ConnectionNumber(x), POLLIN, 0};
      if (::poll(&fd, 1, 0) != 0) SDL_PumpEvents();
    }
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
  }
  // The accelerated path keeps the whole picture in its texture and draws it
  // all each time; the plain one converts and sends only the changed pixels.
  void Show(const Pixels565& screen, const std::vector<Rect>& changed) {
    if (texture != nullptr) {
      for (const Rect& r : changed) {
        const SDL_Rect area{r.left, r.top, r.Width(), r.Height()};
        SDL_UpdateTexture(texture, &area, screen.Row(r.top) + r.left, screen.stride * 2);
      }
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderPresent(renderer);
      return;
    }
    SDL_Surface* frame = SDL_GetWindowSurface(window);
    if (frame == nullptr) return;
    const Rect bounds{0, 0, frame->w, frame->h};
    int64_t pixels = 0;
    for (const Rect& r : changed) pixels += static_cast<int64_t>(r.Width()) * r.Height();
    if (gc != nullptr && pixels <= kSentPixels) {
      ShowX(screen, changed, bounds);
      return;
    }
    std::vector<SDL_Rect> areas;
    for (Rect r : changed) {
      r = r.Intersect(bounds);
      if (r.IsEmpty()) continue;
      auto* to = static_cast<uint8_t*>(frame->pixels) + static_cast<ptrdiff_t>(r.top) * frame->pitch +
                 r.left * frame->format->BytesPerPixel;
      if (gc != nullptr) {  // the window's format (WindowTakesXrgb)
        for (int y = 0; y < r.Height(); ++y)
          Rgb565ToXrgb8888(screen.Row(r.top + y) + r.left, reinterpret_cast<uint32_t*>(to + y * frame->pitch),
                           r.Width());
      } else {
        SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB565, screen.Row(r.top) + r.left,
                          screen.stride * 2, frame->format->format, to, frame->pitch);
      }
      areas.push_back({r.left, r.top, r.Width(), r.Height()});
    }
    if (!areas.empty()) SDL_UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
  }
  void ShowX(const Pixels565& screen, const std::vector<Rect>& changed, const Rect& bounds) {
    XImage image{};
    image.format = ZPixmap;
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = image.bitmap_pad = image.bits_per_pixel = 32;
    image.bitmap_bit_order = image.byte_order;
    image.depth = 24;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    for (Rect r : changed) {
      r = r.Intersect(bounds);
      if (r.IsEmpty()) continue;
      const int w = r.Width(), h = r.Height();
      if (convertedSize < static_cast<size_t>(w) * h) {
        convertedSize = static_cast<size_t>(w) * h;
        converted.reset(new uint32_t[convertedSize]);
      }
      for (int y = 0; y < h; ++y)
        Rgb565ToXrgb8888(screen.Row(r.top + y) + r.left, converted.get() + static_cast<size_t>(y) * w, w);
      image.width = w;
      image.height = h;
      image.bytes_per_line = w * 4;
      image.data = reinterpret_cast<char*>(converted.get());
      if (XInitImage(&image) != 0) XPutImage(xPicture, xWindow, gc, &image, 0, 0, r.left, r.top, w, h);
    }
    // Sent now: the loop next waits on the connection, not in the library.
    XFlush(xPicture);
  }
  // Whether the window takes the pixels ShowX makes, and the library's
  // framebuffer has them too; if so the plain path converts the pixels itself.
  bool WindowTakesXrgb() const {
    const SDL_Surface* frame = SDL_GetWindowSurface(window);
    if (frame == nullptr || frame->format->format != SDL_PIXELFORMAT_RGB888) return false;
    XWindowAttributes a{};
    if (XGetWindowAttributes(xPicture, xWindow, &a) == 0 || a.visual == nullptr || a.depth != 24) return false;
    if (a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(xPicture, &count);
    bool fits = false;
    for (int i = 0; i < count; ++i) fits = fits || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
    if (formats != nullptr) XFree(formats);
    return fits;
  }
  // The picture for a window of a new size; false (the old one kept) when it cannot be made.
  bool NewPicture(int width, int height) {
    if (renderer == nullptr) {
      // Shared with the server and written whole by the first present.
      SDL_Surface* frame = SDL_GetWindowSurface(window);
      if (frame != nullptr) PrepareForWrite(frame->pixels, static_cast<size_t>(frame->pitch) * frame->h);
      return frame != nullptr;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (t == nullptr) return false;
    SDL_DestroyTexture(texture);
    texture = t;
    return true;
  }
  void Release() {
    for (SDL_Cursor** c : {&waitCursor, &arrowCursor}) {
      if (*c != nullptr) SDL_FreeCursor(*c);
      *c = nullptr;
    }
    if (gc != nullptr) XFreeGC(xPicture, gc);
    gc = nullptr;
    xPicture = nullptr;
    xWindow = 0;
    converted.reset();
    convertedSize = 0;
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (wakeFd >= 0) ::close(wakeFd);
    wakeFd = -1;
    x = nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (initialised) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      // The last user also ends the library's helpers (its message-bus connection).
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    initialised = false;
  }
};

namespace {

// The input method the library opens at its start (for the text fields'
// composed letters) reads the locale's compose table, thousands of lines, each
// time. The X library keeps the table parsed in a cache folder when it is given
// one that only the user may write (and not for the superuser), so a start
// reads it once a day instead. A folder the user named is kept. Set before the
// library starts; the threads running then do not change the environment.
// Without the folder the library parses the table as before: the start goes
// on, and the reason is given back to be logged.
std::string UseComposeCache() {
  if (std::getenv("XCOMPOSECACHE") != nullptr) return std::string();
  std::string why;
  const std::string folder = PrivateCacheFolder("compose-cache", &why);
  if (!folder.empty()) ::setenv("XCOMPOSECACHE", folder.c_str(), 0);
  return why;
}

// The window library asks for the session's message bus at its start (for a
// desktop's screensaver and input-method services). Where the environment names
// no bus and none is at its usual place ($XDG_RUNTIME_DIR/bus), the bus library
// forks the program and runs dbus-launch to start one for the display, and the
// start waits for that child (an X session without a bus, a remote one): the
// program uses no bus itself, and a bus just launched has no such services. For
// the library's start only, the bus is named where it would be, so the library
// finds none at once and does not ask again; the environment is given back after.
class NoBusLaunchAtStart {
 public:
  NoBusLaunchAtStart() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string place = std::string(runtime != nullptr && *runtime == '/' ? runtime : "/nonexistent") + "/bus";
    if (::access(place.c_str(), F_OK) == 0) return;  // the library finds it there
    named_ = ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + place).c_str(), 0) == 0;
  }
  ~NoBusLaunchAtStart() {
    if (named_) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  NoBusLaunchAtStart(const NoBusLaunchAtStart&) = delete;
  NoBusLaunchAtStart& operator=(const NoBusLaunchAtStart&) = delete;

 private:
  bool named_ = false;
};

}  // namespace

SdlDisplay::SdlDisplay(PicturePath path) : impl_(std::make_unique<Impl>()) { impl_->asked = path; }

const std::string& SdlDisplay::ComposeCacheProblem() const { return impl_->composeCacheProblem; }

PicturePath SdlDisplay::PathInUse() const {
  return impl_->renderer != nullptr ? PicturePath::kAccelerated : PicturePath::kPlain;
}

SdlDisplay::~SdlDisplay() { impl_->Release(); }

bool SdlDisplay::SessionHasDisplay() { return !SessionDisplays().empty(); }

std::string SdlDisplay::SessionDisplays() {
  std::string nombres;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* valor = std::getenv(variable);
    if (valor == nullptr || *valor == '\0') continue;
    if (!nombres.empty()) nombres += ", ";
    nombres += std::string(variable) + "=" + valor;
  }
  return nombres;
}

bool SdlDisplay::Open(const ScreenModel& screen, const std::string& title, std::string& error) {
  impl_->Release();
  auto fail = [&](const char* what) {
    error = std::string(what) + ": " + SDL_GetError();
    impl_->Release();
    return false;
  };
  // The plain framebuffer is the window system's own (shared memory with the X
  // server), not one the library would make from a renderer: the setting that
  // chose the path decides, whatever the environment says.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  impl_->composeCacheProblem = UseComposeCache();
  {
    const NoBusLaunchAtStart noBusLaunch;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("could not be opened");
  }
  impl_->initialised = true;
  // When the session's display cannot be opened the library goes on to drivers
  // that show nothing on the user's desktop (the console, an off-screen one): a
  // program running there is one the user never sees.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    error = std::string("could not be opened; the video driver left, ") + (driver != nullptr ? driver : "none") +
            ", shows no window";
    impl_->Release();
    return false;
  }
  impl_->wakeEvent = SDL_RegisterEvents(1);
  const auto make_window = [&](Uint32 flags) {
    return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, screen.width,
                            screen.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | flags);
  };
  // The accelerated renderer draws with OpenGL: a window made for it at once is
  // not made again when the renderer comes (shown, gone and shown anew). Without
  // OpenGL the plain window serves.
  if (impl_->asked == PicturePath::kAccelerated) impl_->window = make_window(SDL_WINDOW_OPENGL);
  if (impl_->window == nullptr) impl_->window = make_window(0);
  if (impl_->window == nullptr) return fail("gave no window");
  // The user may resize or maximize it, down to the width its bars were laid out for.
  SDL_SetWindowMinimumSize(impl_->window, screen.width, screen.height / 2);
  if (impl_->asked == PicturePath::kAccelerated) {
    // Where it cannot be made the plain path serves (PathInUse tells).
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    if (impl_->renderer != nullptr && !impl_->NewPicture(screen.width, screen.height)) {
      SDL_DestroyRenderer(impl_->renderer);
      impl_->renderer = nullptr;
    }
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool onX = SDL_GetWindowWMInfo(impl_->window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
  if (onX && impl_->renderer == nullptr) {
    impl_->xPicture = info.info.x11.display;
    impl_->xWindow = info.info.x11.window;
    if (impl_->WindowTakesXrgb()) impl_->gc = XCreateGC(impl_->xPicture, impl_->xWindow, 0, nullptr);
  }
  if (impl_->renderer == nullptr && !impl_->NewPicture(screen.width, screen.height)) {
    // A window system that gives no framebuffer of its own (Wayland) is drawn
    // through the renderer, whichever path was asked.
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
    if (impl_->renderer == nullptr || !impl_->NewPicture(screen.width, screen.height))
      return fail("cannot draw the window");
  }
  if (onX) {
    impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl_->wakeFd >= 0) impl_->x = info.info.x11.display;
  }
  impl_->windowWidth = screen.width;
  impl_->windowHeight = screen.height;
  return true;
}

bool SdlDisplay::SetFullScreen(bool on, int& width, int& height) {
  SDL_Window* window = impl_->window;
  if (window == nullptr) return false;
  int w = impl_->windowWidth, h = impl_->windowHeight;
  const int pantalla = std::max(0, SDL_GetWindowDisplayIndex(window));
  SDL_Rect desktop{0, 0, 0, 0};
  if (on) {
    if (SDL_GetDisplayBounds(pantalla, &desktop) != 0) return false;
    w = desktop.w;
    h = desktop.h;
    // A desktop without a window manager does not act on the full-screen
    // request: the window covers the desktop itself first, without borders.
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, desktop.x, desktop.y);
    SDL_SetWindowSize(window, w, h);
  }
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  if (!on) {
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(pantalla), SDL_WINDOWPOS_CENTERED_DISPLAY(pantalla));
  }
  if (!impl_->NewPicture(w, h)) {
    // Without a picture of the new size the window goes back as it was.
    SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return false;
  }
  width = w;
  height = h;
  return true;
}

void SdlDisplay::Present(const Pixels565& screen, const std::vector<Rect>& changed) {
  if (impl_->window == nullptr) return;
  std::vector<Rect> areas;
  for (const Rect& r : changed)
    if (const Rect a = r.Intersect(screen.Bounds()); !a.IsEmpty()) areas.push_back(a);
  if (!areas.empty()) impl_->Show(screen, areas);
}

void SdlDisplay::ShowWaitCursor(bool wait) {
  if (impl_->window == nullptr) return;
  SDL_Cursor*& cursor = wait ? impl_->waitCursor : impl_->arrowCursor;
  if (cursor == nullptr) cursor = SDL_CreateSystemCursor(wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

uint32_t SdlDisplay::KeyCodeOf(int sdlKey) {
  if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F6) return kKeyApp1 + static_cast<uint32_t>(sdlKey - SDLK_F1);
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return 'A' + static_cast<uint32_t>(sdlKey - SDLK_a);
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return static_cast<uint32_t>(sdlKey);
  switch (sdlKey) {
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kKeyReturn;
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_BACKSPACE: return kKeyBack;
    case SDLK_DELETE: return kKeyDelete;
    case SDLK_SPACE: return kKeySpace;
    case SDLK_TAB: return kKeyTab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kKeyControl;
    case SDLK_HOME: return kKeyHome;
    case SDLK_END: return kKeyEnd;
    default: return 0;
  }
}

void SdlDisplay::PumpEvents(WindowSystem& windows) {
  if (impl_->window == nullptr) return;
  // One read of the connection, then the events it gave, without reading again for each.
  if (!impl_->TakeDeviceEvents()) return;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          windows.InjectStylus(e.type == SDL_MOUSEBUTTONDOWN ? InputKind::kStylusDown : InputKind::kStylusUp,
                               e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL: {  // at the pointer, which the event itself does not carry in every version
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (steps != 0) windows.InjectWheel(x, y, steps);
        break;
      }
      case SDL_MOUSEMOTION:  // with the left button a stylus move, without it a pointer hovering
        windows.InjectStylus((e.motion.state & SDL_BUTTON_LMASK) != 0 ? InputKind::kStylusMove : InputKind::kPointerMove,
                             e.motion.x, e.motion.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const uint32_t key = KeyCodeOf(e.key.keysym.sym)) windows.InjectKey(key, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT: {  // the characters a key typed (UTF-8), after the key itself
        const char* p = e.text.text;
        const char* end = p + std::strlen(p);
        // Backspace, Enter, Tab and Escape come as keys; control characters here are dropped.
        while (p < end)
          if (const char32_t c = DecodeUtf8(p, end); c != kInvalidChar && c >= 32) windows.InjectChar(c);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) windows.PostUnlessQueued(windows.MainWindow(), kMsgClose);
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Resized(windows);
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) windows.InjectStylus(InputKind::kPointerMove, -1, -1);
        // The desktop gave the keyboard to another window, or back.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          windows.Post(windows.MainWindow(), kMsgActivate, e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0);
        // A window the desktop uncovered or resized shows the whole picture again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          windows.PresentAgain();
        break;
      case SDL_QUIT:  // also follows the close of the last window, or an interrupt signal
        windows.PostUnlessQueued(windows.MainWindow(), kMsgClose);
        break;
      default:
        break;
    }
  }
}

// The window's size now (a late event may name a size it no longer has): the
// screen takes it, and outside full screen it is the size full screen goes back to.
void SdlDisplay::Resized(WindowSystem& windows) {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  if (w <= 0 || h <= 0) return;
  if ((SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    impl_->windowWidth = w;
    impl_->windowHeight = h;
  }
  const ScreenModel& screen = windows.Screen();
  if (w == screen.width && h == screen.height) return;
  if (impl_->NewPicture(w, h)) windows.ResizeScreen(w, h);
}

void SdlDisplay::WaitEvents(UiQueue& queue, uint32_t timeoutMs, UiQueue::WaitFor what) {
  if (impl_->window == nullptr) {
    queue.Wait(timeoutMs, nullptr, what);
    return;
  }
  queue.Wait(timeoutMs, impl_.get(), what);
}

}  // namespace platform
