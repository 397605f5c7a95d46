#pragma once
// TCursorCruz: the keyboard cursor of the map, a crosshair the viewer centres in
// the map view, moves with the arrow keys and draws over the map, with the
// position under it. The viewer owns one and shows it while it is valid.
//
// Threads: the user-interface thread.
#include "core/rect.h"
#include "geodesy/puntos.h"

class IDC;
class IDCcoord;

class TCursorCruz {
 public:
  // Pixels the cursor moves per arrow key.
  static constexpr int kPaso = 5;
  // Key codes of the arrows.
  enum : int { kIzquierda = 0x25, kArriba = 0x26, kDerecha = 0x27, kAbajo = 0x28 };

  // [in] the map view. The cursor goes to the centre of the view's rectangle
  // and takes the position under it; valid when that position could be had.
  // Answers valid.
  bool Centra(const IDCcoord& vista);
  // [in] the map view, a key code. An arrow moves the cursor 5 pixels its way
  // and takes the position under the new point (valid stays as it was):
  // true. Any other key changes nothing: false, so the viewer handles it.
  bool Tecla(const IDCcoord& vista, int tecla);
  // The viewer's second key test while the cursor is valid: no key is the
  // cursor's there (false).
  bool Tecla_Accion(const IDCcoord& vista, int tecla);
  // Nothing before the cursor is valid; then a grey line across the whole
  // context at the cursor's row and one down its whole height at its column,
  // and a black 3 x 3 box on the point (x - 1, y - 1 to x + 1, y + 1).
  void Dibuja(IDC& dc) const;

  void Oculta() { valido = false; }

  bool valido = false;
  TPuntoCoord posicion;  // undefined until the first centring
  PointI punto;          // screen pixel in the map view
};
