#pragma once
// The display in a real window: one window of the screen's size showing the
// RGB565 screen, by default through the window's plain framebuffer (each
// changed rectangle converted to the window's pixels and sent to the X server;
// a present of few pixels without waiting for it), or through an
// accelerated renderer and a streaming texture; the user may resize and maximize
// it, and the screen then takes the window's size (WindowSystem::ResizeScreen). The mouse acts as the stylus
// (left button), the keyboard gives the key codes with F1-F6 standing for
// the handheld's application buttons, and closing the window sends the close
// message to the window system's main window.
#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// How the picture reaches the window. Without a GPU the accelerated renderer
// is software GL: several times the CPU and memory of the plain framebuffer
// for the same pixels, so it is used only where measured faster.
enum class PicturePath { kPlain, kAccelerated };

class SdlDisplay : public Display {
 public:
  explicit SdlDisplay(PicturePath path = PicturePath::kPlain);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // False with the reason when there is no display to open (no X server, say)
  // or only one that shows no window; the reason reads after the display's name
  // ("could not be opened: ..."). The title is 8-bit program text.
  bool Open(const ScreenModel& screen, const std::string& title, std::string& error) override;
  void Present(const Pixels565& screen, const std::vector<Rect>& changed) override;
  void PumpEvents(WindowSystem& windows) override;
  void WaitEvents(UiQueue& queue, uint32_t timeoutMs, UiQueue::WaitFor what) override;
  void ShowWaitCursor(bool wait) override;
  // The desktop mode of the window's display ("fake" full screen: no mode
  // change), and back to the window of the size Open was given.
  bool SetFullScreen(bool on, int& width, int& height) override;
  // The path the open window uses: the plain one when the accelerated renderer
  // asked for could not be made, the accelerated one where the window system
  // has no framebuffer to give (Wayland).
  PicturePath PathInUse() const;
  // Empty, or why the last Open could not make the folder of the input
  // method's compose cache (the path and the system's reason): the locale's
  // compose table is then parsed at every start.
  const std::string& ComposeCacheProblem() const;

  // Whether the desktop session names a display (DISPLAY or WAYLAND_DISPLAY).
  static bool SessionHasDisplay();
  // The displays the session names, as "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0";
  // empty when it names none.
  static std::string SessionDisplays();

  // The key code of a device key, 0 for keys the program does not use
  // (exposed for the mapping test). `sdlKey` is the library's key symbol.
  static uint32_t KeyCodeOf(int sdlKey);

 private:
  void Resized(WindowSystem& windows);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
