#include "graphics/map_view_window.h"

#include "platform/window_system.h"

namespace {

class HeadlessHost : public TMapWindowHost {
 public:
  bool ClientSize(std::intptr_t, int&, int&) override { return false; }
  void Invalidate(std::intptr_t) override {}
  void Update(std::intptr_t) override {}
  void Post(std::intptr_t, int, std::intptr_t, std::intptr_t) override {}
};

HeadlessHost g_headless;
TMapWindowHost* g_host = &g_headless;

}  // namespace

void InstallMapWindowHost(TMapWindowHost* host) { g_host = host != nullptr ? host : &g_headless; }

namespace {

platform::WinHandle Handle(std::intptr_t window) { return static_cast<platform::WinHandle>(window); }

}  // namespace

bool TWindowSystemMapHost::ClientSize(std::intptr_t window, int& width, int& height) {
  if (!windows_.IsWindow(Handle(window))) return false;
  const platform::Rect r = windows_.ClientRect(Handle(window));
  width = r.Width();
  height = r.Height();
  return true;
}

void TWindowSystemMapHost::Invalidate(std::intptr_t window) { windows_.Invalidate(Handle(window), nullptr, false); }

void TWindowSystemMapHost::Update(std::intptr_t window) { windows_.UpdateWindow(Handle(window)); }

void TWindowSystemMapHost::Post(std::intptr_t window, int message, std::intptr_t wparam, std::intptr_t lparam) {
  windows_.Post(Handle(window), static_cast<uint32_t>(message), static_cast<uintptr_t>(wparam), lparam);
}

void IDC_VevuduRAD::GetSize(int& width, int& height) const {
  if (fixed_rect_set != 0) {
    IDC_Tarvolin::GetSize(width, height);
    return;
  }
  if (window_ != 0 && g_host->ClientSize(window_, width, height)) return;
  width = 100;
  height = 100;
}

void IDC_VevuduRAD::Invalidate(const TRedrawOptions* options) {
  if (options == nullptr || options->throttled == 0) {
    g_host->Invalidate(window_);
    return;
  }
  TTempsUTC now;
  now.SetNow();
  // An unset time counts as 268435455 s ago.
  const double dt = SecondsBetween(now, last_immediate_repaint).value;
  if (dt > 2.0) {
    g_host->Invalidate(window_);
  } else if (dt <= 1.0) {
    g_host->Invalidate(window_);
    g_host->Update(window_);
    last_immediate_repaint = now;
  }
}

void IDC_VevuduRAD::PostToWindow(int message, std::intptr_t parameter) {
  g_host->Post(window_, message, parameter, 0);
}

void IDC_VevuduRAD::BindToWindow(std::intptr_t window, TViewerCallbacks* viewer) {
  window_ = window;
  viewer_ = viewer;
  AttachWindow(window);
  mode = kModePan;
}

void IDC_VevuduRAD::DrawZoomRect(const RectI& /*r*/, bool /*big*/) {
  if (viewer_ != nullptr) viewer_->Dibuja_Rectangulo_Seleccion();
  DrawRubberBand(TColorIG::Black);
}

void IDC_VevuduRAD::SetScrollV(double /*position*/, double /*page*/) {
  if (viewer_ != nullptr) viewer_->Actualiza_Vista_General();
}
