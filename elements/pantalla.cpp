/*
 * Gets scale and visible box from the map view, the box filled on first request through a mutable
 * optional.
 */
#include "elements/pantalla.h"

double TPantalla::Pixeles_Por_Metro(int fila) const {
  if (fila < 0) {
    int w = 0, h = 0;
    vista_.GetSize(w, h);
    fila = h / 2;
  }
  return vista_.GetScaleAtRow(fila);
}

TCajaGrados TPantalla::Caja_Visible() const {
  if (!caja_visible_) {
    caja_visible_.emplace();
    vista_.GetVisibleBox(*caja_visible_);
  }
  return *caja_visible_;
}
