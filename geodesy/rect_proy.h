#pragma once
#include "core/dstring.h"
// TRectProy: the general extent box of elements, maps and views. Its two corners are
// projected points, so a box lives in the projection of its first corner: UTM with a
// zone, geographic, or a registered projection. Elements extend it point by point.
//
// UTM eastings restart in every zone: a UTM box whose corners lie in different zones is
// compared, centred and measured by moving points into the first corner's zone, and a
// box whose corners lie more than two zones apart (or a geographic one) is measured
// through degrees instead.
//
// Boxes are plain values owned by their elements; conversions use the current datum.
#include "geodesy/puntos.h"

class TCajaGrados;

// The extent record of the file headers: degrees, in this order.
struct TLimitesGrados {
  double oeste = 0;
  double este = 0;
  double norte = 0;
  double sur = 0;
};

// The extent line of the program's own text files: "z  ", then the west,
// south, east and north limits with six decimals joined by ",", then CR LF.
DString Linea_Extension(const TLimitesGrados& g);

class TRectProy {
 public:
  TPuntoProy p1;   // minimum x and y once ordered; the lowest altitude met
  TPuntoProy p2;   // maximum x and y; the highest altitude met
  int valida = 0;  // 0: not set, the corners mean nothing

  void Invalida() { valida = 0; }
  // Both corners geographic from the two positions (latitudes clamped); set.
  void Desde_Coords(const TPuntoCoord& a, const TPuntoCoord& b);
  // Grows the box to take in a position. A margin of 0.1 m or more turns the box into a
  // UTM box and takes in the square of that half-side around the point. With
  // solo_validas, positions that are not valid are ignored and the corners clamped.
  // A geographic box across 180 degrees (its east edge past 180) takes a
  // longitude the shorter way round.
  void Extiende(const TPuntoCoord& c, double margen = 0, bool solo_validas = true);
  void Extiende_Proy(const TPuntoProy& p, double margen = 0, bool solo_validas = true);
  // Takes in another box's corners when it is set; answers whether it was. A
  // box across 180 degrees becomes one that holds both.
  bool Extiende_Rect(const TRectProy& o);
  bool Extiende_Caja(const TCajaGrados& c);

  // Bounds inclusive; false for a box that is not set.
  bool Contiene(const TPuntoCoord& c) const;
  bool Solapa(const TRectProy& o) const;
  // Puts the smaller x and y into the first corner.
  void Ordena();
  // The middle position, its longitude within 180 degrees (a box across 180
  // has its east edge past it).
  bool Centro(TPuntoCoord& out) const;
  // Width and height in metres (0 when not set); the width is -1.0 when a corner does
  // not convert.
  double Ancho() const;
  double Alto() const;
  double Lado_Mayor() const;
  // Set and both sides below 50 m.
  bool Es_Pequenyo() const;
  // Grows every side by a margin in metres (converted to degrees on a sphere of
  // 6,300,000 m unless the box is UTM; a geographic box's longitudes by the
  // degrees of longitude that span the margin at its latitude nearest a pole,
  // at most 180).
  void Amplia(double margen);
  double Desnivel() const;
  // A geographic box, or UTM corners more than two zones apart.
  bool Cruza_Zonas() const;
  bool Es_Vacio() const;

  // (x1, y1), (x2, y1), (x2, y2), (x1, y2) as positions.
  void Esquinas(TPuntoCoord (&out)[4]) const;
  void Esquina_NO(TPuntoCoord& out) const;
  void Esquina_SE(TPuntoCoord& out) const;
  void Limites(TLimitesGrados& out) const;
  // The limits in WGS 84 (datum 0) for file headers; zeros for a box that is not set or
  // whose corners do not convert (then false).
  bool Limites_WGS84(TLimitesGrados& out) const;
  // The box of two WGS 84 corners (datum 0), in the current datum.
  void Pon_WGS84(double lon1, double lat1, double lon2, double lat2);
  // Clamp both corners' latitudes (longitudes), storing them as geographic points;
  // false, with nothing changed, when a corner does not convert.
  bool Limita_Latitud(double minimo, double maximo);
  bool Limita_Longitud(double minimo, double maximo);

 private:
  // The margin path of Extiende: whether the square of half-side `margen`
  // around the point would leave the box as it is, and the widening by it.
  bool Dentro_Con_Margen(const TPuntoUTM& u, double margen) const;
  void Extiende_UTM(TPuntoUTM u, double margen, float alt1, float alt2);
  // Takes in another box's corner (in range; at 0, 0 as well) and clamps.
  void Extiende_Esquina(const TPuntoCoord& c);
  // Axis 0 longitude, 1 latitude.
  bool Limita_Eje(int eje, double minimo, double maximo);
};
