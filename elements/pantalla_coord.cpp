/*
 * Forwards each drawing question to the map view and keeps no results, so an answer reflects the
 * view at the time of the call.
 */
#include "elements/pantalla_coord.h"

#include "geodesy/caja_grados.h"
#include "graphics/idc_coord.h"

IDC& TPantallaCoord::Contexto() { return vista_; }

double TPantallaCoord::Pixeles_Por_Metro(int fila) const {
  // Any negative row means the middle one: a height of 601 gives row 300.
  if (fila < 0) {
    int w = 0, h = 0;
    vista_.GetSize(w, h);
    fila = h / 2;
  }
  return vista_.GetScaleAtRow(fila);
}

bool TPantallaCoord::A_Pantalla(const TPuntoCoord& posicion, PointI& punto) const {
  return vista_.WorldToScreen(posicion, punto);
}

TCajaGrados TPantallaCoord::Caja_Visible() const {
  TCajaGrados caja;
  vista_.GetVisibleBox(caja);
  return caja;
}

bool TPantallaCoord::En_Movimiento() const { return vista_.view_moving != 0; }

bool TPantallaCoord::Es_Perspectiva() const { return vista_.IsPerspective(); }
