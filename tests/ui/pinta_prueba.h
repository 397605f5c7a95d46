#pragma once
// Drawing a panel into a 16-bit picture of its own, as a test's golden wants.
#include <functional>

#include "graphics/canvas.h"
#include "graphics/dib.h"
#include "graphics/idc_var.h"

namespace uitest {

// Makes `dib` w x h and lets `pinta` draw into it through a context of that
// size; false when the picture could not be made.
inline bool Pinta_En(TDibIG& dib, int w, int h, const std::function<void(IDC&)>& pinta) {
  if (!dib.Create(w, h, 16)) return false;
  Canvas lienzo;
  lienzo.Bind(&dib);
  IDCdir dc;
  dc.width = w;
  dc.height = h;
  dc.PushDC(&lienzo);
  pinta(dc);
  dc.PopDC();
  return true;
}

}  // namespace uitest
