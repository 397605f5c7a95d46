/*
 * Paints an arrow button with filled rectangles only, in the order face, frame, line and triangle,
 * each over the one before.
 */
#include "ui/boton_flecha.h"

#include "platform/gui_painter.h"
#include "platform/window_system.h"

void DrawArrowButton(const platform::DrawItem& item, bool arriba) {
  if (item.pc == nullptr) return;
  const platform::PaintContext& pc = *item.pc;
  const platform::Rect r = item.rect;
  const uint16_t negro = platform::MakeRgb565(0, 0, 0);
  pc.Fill(r, item.selected ? platform::kLookShadow : platform::kLookFace);
  // The frame stays one pixel inside the right and bottom edges; that strip keeps the face colour.
  const int right = r.right - 1, bottom = r.bottom - 1;
  pc.Fill({r.left, r.top, right, r.top + 1}, negro);
  pc.Fill({r.left, bottom - 1, right, bottom}, negro);
  pc.Fill({r.left, r.top, r.left + 1, bottom}, negro);
  pc.Fill({right - 1, r.top, right, bottom}, negro);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int dy = static_cast<int>(0.35 * (r.bottom - r.top)), dx = static_cast<int>(0.35 * (r.right - r.left));
  pc.Fill({cx, cy - dy, cx + 1, cy + dy + 1}, negro);
  // The triangle from its base through the centre to the line's end, row by row.
  for (int k = 0; k <= dy; ++k) {
    const int y = arriba ? cy - k : cy + k;
    // For a 20 by 20 button dx and dy are 7: the base is 15 pixels wide and the tip one. A dy of 0
    // would divide by zero, so the single row then takes the full width.
    const int medio = dy > 0 ? dx * (dy - k) / dy : dx;
    pc.Fill({cx - medio, y, cx + medio + 1, y + 1}, negro);
  }
}
