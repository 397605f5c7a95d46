#pragma once
// TPantallaCoord: the map view (IDCcoord) seen through the drawing interface
// elements use (TPantalla).
#include "elements/pantalla.h"

class IDCcoord;

class TPantallaCoord : public TPantalla {
 public:
  explicit TPantallaCoord(IDCcoord& vista) : vista_(vista) {}
  IDC& Contexto() override;
  // Row -1: the scale at the middle row of the view.
  double Pixeles_Por_Metro(int fila = -1) const override;
  bool A_Pantalla(const TPuntoCoord& posicion, PointI& punto) const override;
  TCajaGrados Caja_Visible() const override;
  bool En_Movimiento() const override;
  bool Es_Perspectiva() const override;

 private:
  IDCcoord& vista_;
};
