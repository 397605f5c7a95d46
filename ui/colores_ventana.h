#pragma once
// TColoresVentana: the colour and dialog calls of the lower layers
// (core/color.h) answered by the program's window system: the plain look's
// colours, dialog items shown or hidden, messages sent to windows.
//
// Threads: the UI thread only.
#include "core/color.h"
#include "platform/window_system.h"

class TColoresVentana : public TColourUi {
 public:
  explicit TColoresVentana(platform::WindowSystem& ventanas) : ventanas_(ventanas) {}
  TColorIG SystemColour(int index) const override;
  void ShowDlgItem(intptr_t dialogo, int control, bool mostrar) override;
  intptr_t SendMessageTo(intptr_t ventana, unsigned mensaje, uintptr_t wparam, intptr_t lparam) override;

 private:
  platform::WindowSystem& ventanas_;
};
