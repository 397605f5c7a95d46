/*
 * Passes the colour and dialog calls of the lower layers on to the window system, turning their
 * plain integers into window handles.
 */
#include "ui/colores_ventana.h"

TColorIG TColoresVentana::SystemColour(int index) const {
  // The colours the window system's controls are painted with (platform/gui_painter.h).
  switch (index) {
    case TColorIG::kButtonFace: return TColorIG(212, 208, 200);
    case TColorIG::kHighlight: return TColorIG(0, 0, 128);
    case TColorIG::kHighlightText: return TColorIG::White;
    default: return TColorIG::Black;
  }
}

// A control the dialog does not have is ignored.
void TColoresVentana::ShowDlgItem(intptr_t dialogo, int control, bool mostrar) {
  const platform::WinHandle item = ventanas_.ChildById(static_cast<platform::WinHandle>(dialogo), control);
  if (item != 0) ventanas_.ShowWindow(item, mostrar);
}

// A handle that is no longer a window gets no message and answers 0.
intptr_t TColoresVentana::SendMessageTo(intptr_t ventana, unsigned mensaje, uintptr_t wparam, intptr_t lparam) {
  const auto h = static_cast<platform::WinHandle>(ventana);
  return ventanas_.IsWindow(h) ? ventanas_.Send(h, mensaje, wparam, lparam) : 0;
}
