#pragma once
// IDC_VevuduRAD: the map view bound to the map child window. The window system
// and the viewer live in higher layers, so the view reaches them through two
// small interfaces: the window services below (installed by the window system;
// headless without it) and the viewer's callbacks.
#include <cstdint>

#include "graphics/map_view.h"

// What the map view asks of its window. The window system installs one.
class TMapWindowHost {
 public:
  virtual ~TMapWindowHost() = default;
  // The client area size; false when the window is unknown.
  virtual bool ClientSize(std::intptr_t window, int& width, int& height) = 0;
  // Marks the whole client area for repainting, without erasing.
  virtual void Invalidate(std::intptr_t window) = 0;
  // Repaints what is invalid at once.
  virtual void Update(std::intptr_t window) = 0;
  virtual void Post(std::intptr_t window, int message, std::intptr_t wparam, std::intptr_t lparam) = 0;
};
// Installs `host` (not owned); null restores the headless one (no window).
void InstallMapWindowHost(TMapWindowHost* host);

namespace platform {
class WindowSystem;
}

// The host over the program's window system (the window handle is its handle).
class TWindowSystemMapHost : public TMapWindowHost {
 public:
  explicit TWindowSystemMapHost(platform::WindowSystem& windows) : windows_(windows) {}
  bool ClientSize(std::intptr_t window, int& width, int& height) override;
  void Invalidate(std::intptr_t window) override;
  void Update(std::intptr_t window) override;
  void Post(std::intptr_t window, int message, std::intptr_t wparam, std::intptr_t lparam) override;

 private:
  platform::WindowSystem& windows_;
};

// The viewer's callbacks the map view makes.
class TViewerCallbacks {
 public:
  virtual ~TViewerCallbacks() = default;
  // The visible area rectangle of the overview window changed.
  virtual void Actualiza_Vista_General() = 0;
  // Redraws the map window's rubber-band feedback.
  virtual void Dibuja_Rectangulo_Seleccion() = 0;
};

class IDC_VevuduRAD : public IDC_Tarvolin {
 public:
  // The fixed drawing rectangle's size when one is set, else the window's
  // client size; 100 x 100 without a window.
  void GetSize(int& width, int& height) const override;
  // Without options or not throttled: invalidates the window. Throttled, by the
  // time since the last immediate repaint: over 2 s invalidate; over 1 s nothing;
  // else invalidate, repaint at once and record the time.
  void Invalidate(const TRedrawOptions* options) override;
  void RequestRedraw(const TRedrawOptions* options) override { Invalidate(options); }
  void PostToWindow(int message, std::intptr_t parameter) override;

  // Stores window and viewer, attaches the drawing context to the window and
  // starts in pan mode.
  void BindToWindow(std::intptr_t window, TViewerCallbacks* viewer);
  std::intptr_t Window() const { return window_; }

  void DrawZoomRect(const RectI& r, bool big) override;
  void SetScrollV(double position, double page) override;

  // When the window was last repainted at once (unset: long ago); the paint
  // path may record it too.
  TTempsUTC last_immediate_repaint;

 private:
  std::intptr_t window_ = 0;
  TViewerCallbacks* viewer_ = nullptr;
};
