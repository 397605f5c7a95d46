#pragma once
// A compact geographic box of four floats kept by polylines and vector-map objects for
// quick rejection tests. -1000 in every value means "not set"; the box counts as set
// once its minimum latitude is not below -200.
#include "core/vectores.h"

class TPuntoCoord;
class TRectProy;

class TCajaGrados {
 public:
  float lon_min = -1000.0f;
  float lat_min = -1000.0f;
  float lon_max = -1000.0f;
  float lat_max = -1000.0f;

  void Invalida();
  bool Valida() const { return lat_min >= -200.0f; }
  // x = longitude, y = latitude; an unset box becomes that point.
  void Extiende(const vector2D& p);
  // Strictly inside the box grown by the margin (degrees) on every side.
  bool Contiene(const vector2D& p, double margen) const;
  bool Solapa(const TCajaGrados& o) const;
  // False when not set; the mean longitude and latitude, computed in floats.
  bool Centro(TPuntoCoord& out) const;
  // The maximum corner as a position.
  void Esquina_Superior(TPuntoCoord& out) const;
  // The projected box of the same corners (geographic), or an unset box.
  void A_RectProy(TRectProy& out) const;
};
static_assert(sizeof(TCajaGrados) == 16, "TCajaGrados is four floats");
