/*
 * Grows and tests a longitude and latitude rectangle, and hands it on as points or as a projected
 * box; the first Extiende replaces the unset marks, so -1000 does not take part in its minimums
 * and maximums.
 */
#include "geodesy/caja_grados.h"

#include "geodesy/puntos.h"
#include "geodesy/rect_proy.h"

void TCajaGrados::Invalida() { lon_min = lat_min = lon_max = lat_max = -1000.0f; }

void TCajaGrados::Extiende(const vector2D& p) {
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  if (!Valida()) {
    lon_min = lon_max = x;
    lat_min = lat_max = y;
    return;
  }
  if (x < lon_min) lon_min = x;
  if (x > lon_max) lon_max = x;
  if (y < lat_min) lat_min = y;
  if (y > lat_max) lat_max = y;
}

bool TCajaGrados::Contiene(const vector2D& p, double margen) const {
  return lon_min - margen < p.x && p.x < lon_max + margen && lat_min - margen < p.y && p.y < lat_max + margen;
}

bool TCajaGrados::Solapa(const TCajaGrados& o) const {
  // Boxes that just share an edge overlap. Unset boxes are not singled out: two of them overlap,
  // both lying at -1000.
  return !(o.lon_max < lon_min || lon_max < o.lon_min || o.lat_max < lat_min || lat_max < o.lat_min);
}

bool TCajaGrados::Centro(TPuntoCoord& out) const {
  if (!Valida()) return false;
  out.lon = (lon_max + lon_min) * 0.5f;
  out.lat = (lat_max + lat_min) * 0.5f;
  return true;
}

void TCajaGrados::Esquina_Superior(TPuntoCoord& out) const {
  out.lon = lon_max;
  out.lat = lat_max;
}

void TCajaGrados::A_RectProy(TRectProy& out) const {
  if (!Valida()) {
    out.Invalida();
    return;
  }
  out.p1.Desde_Grados(TPuntoGrados(lon_min, lat_min));
  out.p2.Desde_Grados(TPuntoGrados(lon_max, lat_max));
  out.valida = 1;
}
