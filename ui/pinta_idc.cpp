/*
 * Gives a callback a drawing context on a memory picture of the area's size, with its origin at
 * the area's corner, and puts the finished picture on the screen afterwards.
 */
#include "ui/pinta_idc.h"

#include "graphics/canvas.h"
#include "graphics/idc_var.h"
#include "platform/surface.h"

void Pinta_Con_IDC(const platform::PaintContext& pc, const platform::Rect& zona, uint16_t fondo, int escala,
                   const std::function<void(IDCdir& dc, int ancho, int alto)>& dibuja) {
  if (zona.Width() <= 0 || zona.Height() <= 0) return;
  platform::OwnedPixels565 imagen(zona.Width(), zona.Height(), fondo);
  const platform::Pixels565 v = imagen.View();
  Canvas lienzo;
  // The view's stride counts 16-bit pixels, the canvas takes bytes: hence the 2.
  lienzo.BindPixels(v.pixels, v.width, v.height, v.stride * 2);
  IDCdir dc;
  dc.width = v.width;
  dc.height = v.height;
  dc.SetSizeFactor(escala);
  dc.PushDC(&lienzo);
  dibuja(dc, v.width, v.height);
  dc.PopDC();
  for (const platform::Rect& c : pc.clipRects)
    platform::Blit(pc.screen, pc.origin.x + zona.left, pc.origin.y + zona.top, v, v.Bounds(), c);
}
