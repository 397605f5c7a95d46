#pragma once
// TPantalla: the few questions an element's drawing asks of the map view, put
// in the element's terms and answered by the view itself (IDCcoord, which is
// also the drawing context): the scale at a screen row, a position's screen
// point, the geographic box in sight and whether the view is being moved.
// It holds a reference only; make one on the stack for each drawing call.
#include <optional>

#include "core/rect.h"
#include "geodesy/caja_grados.h"
#include "graphics/idc_coord.h"

class TPantalla {
 public:
  // Either coordinate of the screen point of a position that cannot be drawn.
  static constexpr int kNoPoint = static_cast<int>(IDCcoord::kNoPoint);

  explicit TPantalla(IDCcoord& vista) : vista_(vista) {}

  IDCcoord& Vista() const { return vista_; }
  // The drawing context; its size factor is the screen's pixels per inch / 96.
  IDC& Contexto() const { return vista_; }
  // Pixels per metre on the ground at a screen row (the scale changes along the
  // rows of a tilted view); row -1: the middle row.
  double Pixeles_Por_Metro(int fila = -1) const;
  // The screen point of a position (current datum); false when it does not
  // project onto the view plane.
  bool A_Pantalla(const TPuntoCoord& posicion, PointI& punto) const { return vista_.WorldToScreen(posicion, punto); }
  // The geographic box of the visible area (degrees, current datum), found
  // once for this drawing call (elements ask it for each of their parts).
  TCajaGrados Caja_Visible() const;
  // Set while the map is dragged or zoomed: elements draw a lighter picture.
  bool En_Movimiento() const { return vista_.view_moving != 0; }
  // The first picture after a zoom step, which a full draw follows: a long
  // track may come from a coarser level of detail, and then says so with
  // Marca_Boceto.
  bool Boceto() const { return vista_.zoom_draft != 0; }
  void Marca_Boceto() const { vista_.draft_drawn = 1; }
  // A tilted view (with a horizon).
  bool Es_Perspectiva() const { return vista_.IsPerspective(); }

 private:
  IDCcoord& vista_;
  mutable std::optional<TCajaGrados> caja_visible_;
};
