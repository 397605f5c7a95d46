#pragma once
// TPantalla: what an element needs of the map view to draw itself: the drawing
// context of the frame (with its size factor), the scale, the conversion of a
// position to a screen point, the geographic box in sight and whether the view
// is being moved. The map view is adapted to it; tests implement it over a plain
// transform.
#include "core/rect.h"

class IDC;
class TCajaGrados;
class TPuntoCoord;

class TPantalla {
 public:
  virtual ~TPantalla() = default;
  // The drawing context; its size factor is the screen's pixels per inch / 96.
  virtual IDC& Contexto() = 0;
  // Pixels per metre at a screen row (the scale changes along the rows of a
  // tilted view); row -1: at the centre.
  virtual double Pixeles_Por_Metro(int fila = -1) const = 0;
  // The screen point of a position (current datum); false when it does not
  // project onto the view plane.
  virtual bool A_Pantalla(const TPuntoCoord& posicion, PointI& punto) const = 0;
  // The geographic box of the visible area (degrees, current datum).
  virtual TCajaGrados Caja_Visible() const = 0;
  // Set while the map is dragged or zoomed: elements draw a lighter picture.
  virtual bool En_Movimiento() const { return false; }
  // A tilted view (with a horizon).
  virtual bool Es_Perspectiva() const { return false; }
};
