/*
 * Lends canvases that draw straight into the screen's pixels, clipped to the part of the window's
 * client area that lies on the screen. The map owns each canvas until ReleaseWindowDC is given the
 * same window and pointer.
 */
#include "ui/lienzos_ventana.h"

#include <algorithm>

Canvas* TLienzosVentana::GetWindowDC(std::intptr_t ventana) {
  const auto h = static_cast<platform::WinHandle>(ventana);
  if (h == 0 || !ventanas_.IsWindow(h) || !ventanas_.IsVisible(h)) return nullptr;
  // Outside a paint this is the whole visible window, marked for presenting.
  const platform::PaintContext pc = ventanas_.BeginPaint(h);
  const platform::Rect cliente = ventanas_.ClientRect(h);
  const platform::Pixels565 s = pc.screen;
  if (pc.origin.x < 0 || pc.origin.y < 0 || pc.origin.x >= s.width || pc.origin.y >= s.height) return nullptr;
  const int ancho = std::min(cliente.Width(), s.width - pc.origin.x);
  const int alto = std::min(cliente.Height(), s.height - pc.origin.y);
  if (ancho <= 0 || alto <= 0) return nullptr;
  auto lienzo = std::make_unique<Canvas>();
  // The stride counts 16-bit pixels while BindPixels takes bytes, hence the factor of 2.
  lienzo->BindPixels(s.pixels + std::ptrdiff_t(pc.origin.y) * s.stride + pc.origin.x, ancho, alto, s.stride * 2);
  Canvas* dc = lienzo.get();
  // A multimap, because one window may have several canvases out at once.
  lienzos_.emplace(ventana, std::move(lienzo));
  return dc;
}

void TLienzosVentana::ReleaseWindowDC(std::intptr_t ventana, Canvas* dc) {
  auto [desde, hasta] = lienzos_.equal_range(ventana);
  for (auto it = desde; it != hasta; ++it)
    if (it->second.get() == dc) {
      lienzos_.erase(it);
      return;
    }
}
