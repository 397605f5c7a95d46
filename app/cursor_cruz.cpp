/*
 * Sets a screen pixel first, then asks the view for the map position under it; drawing needs only
 * the pixel and the valid flag.
 */
#include "app/cursor_cruz.h"

#include "core/color.h"
#include "graphics/idc_coord.h"

bool TCursorCruz::Centra(const IDCcoord& vista) {
  const RectI r = vista.GetRect();
  // Integer division drops the half pixel: edges 0 and 801 give 400.
  punto = PointI((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  valido = vista.ScreenToWorld(punto, posicion);
  return valido;
}

bool TCursorCruz::Tecla(const IDCcoord& vista, int tecla) {
  switch (tecla) {
    case kIzquierda: punto.x -= kPaso; break;
    case kArriba: punto.y -= kPaso; break;
    case kDerecha: punto.x += kPaso; break;
    case kAbajo: punto.y += kPaso; break;
    default: return false;
  }
  vista.ScreenToWorld(punto, posicion);
  return true;
}

bool TCursorCruz::Tecla_Accion(const IDCcoord&, int) { return false; }

void TCursorCruz::Dibuja(IDC& dc) const {
  if (!valido) return;
  const RectI r = dc.GetRect();
  dc.SetPen(TColorIG::Grey, 1, 0);
  dc.Line(r.left, punto.y, r.right, punto.y);
  dc.Line(punto.x, r.top, punto.x, r.bottom);
  dc.SetPen(TColorIG::Black, 1, 0);
  dc.SetBrush(TColorIG::Black);
  // Right and bottom are exclusive: a cursor at x 100 passes 99 and 102, covering pixels 99 to
  // 101.
  dc.Rectangle(RectI(punto.x - 1, punto.y - 1, punto.x + 2, punto.y + 2));
  dc.RestorePen();
  dc.RestoreBrush();
}
