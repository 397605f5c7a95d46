#pragma once
// Distances, bearings and destinations between positions, and the small angle helpers
// the navigation, drawing and track code share.
//
// Distances are metres. Bearings are radians clockwise from north, due north given as
// 2 pi; mathematical angles are radians counter-clockwise from east. Datums follow the
// usual convention (-1 = the current datum).
//
// The distance methods trade accuracy for speed:
//   0  the UTM plane (zones apart are carried over; three zones or more: method 2)
//   1, 2  great circle on a sphere of 6,371,000 m
//   3  ellipsoidal mean-latitude formula on datum 0; worst error against exact
//      geodesics about 1e-8 relative up to 10 km, 6e-7 at 100 km, 6e-5 at 1,000 km,
//      6e-4 at 3,000 km and 4e-3 at 10,000 km
//   4  flat approximation scaled by the cosine of the first latitude
//   5  quick estimate: |dlat| + 0.7 |dlon| in degrees of the sphere
// Any other method number gives 0.
#include "core/vectores.h"

class TPuntoCoord;
class TPuntoGrados;
class TPuntoUTM;

// Distance from a to b by a method number; -1.0 when method 0 cannot carry a point
// across zones or back to degrees, and for every method when a position is not finite
// or has a latitude beyond a pole.
double Distancia(const TPuntoCoord& a, const TPuntoCoord& b, int metodo);
// Methods 1 to 5 on geographic points (x = longitude, y = latitude); method 0 and
// unknown numbers give 0.
double Distancia(const TPuntoGrados& a, const TPuntoGrados& b, int metodo);
// Method 0 on two UTM points (current datum).
double Distancia(const TPuntoUTM& a, const TPuntoUTM& b);

// Bearing from a to b on the current datum's ellipsoid (mean-latitude formula), in
// (0, 2 pi]; 0 for the same point, -1.0 when the formula leaves its domain or a position
// is not finite or beyond a pole. Worst error against exact geodesics about 1e-5
// degrees up to 1 km, 1e-4 at 10 km, 1e-3 at 100 km, 1e-2 at 1,000 km and 0.3 at
// 10,000 km; lines that pass near a pole keep their direction.
double Rumbo(const TPuntoGrados& a, const TPuntoGrados& b);
double Rumbo(const TPuntoCoord& a, const TPuntoCoord& b);

// The destination at a true bearing (radians) and distance (metres) on the ellipsoid of
// the current datum, to a tenth of a millimetre at any distance; the altitude is the
// start's. A start that is not a position, or a bearing or distance that is not finite,
// gives the undefined position (longitude 200).
void Punto_A_Distancia_Rumbo(const TPuntoCoord& inicio, TPuntoCoord& destino, double rumbo, double distancia);

// Plane vector from a to b in the UTM zone of a (current datum). False, with out
// untouched, when either position is not valid; false with out = (0, 0) when b cannot
// be carried into a's zone.
bool Vector_UTM_Entre(const TPuntoCoord& a, const TPuntoCoord& b, vector2D& out);
// What a projection or a bearing reads besides the positions: the current datum,
// by index and by the parameters its projections read (a user's datum may change
// them). Values made from positions stay valid while it stays equal.
struct TDatumUsado {
  int indice = -1;
  double a = 0, inv_aplanamiento = 0;
  bool operator==(const TDatumUsado&) const = default;
  static TDatumUsado Actual();
};
// One end of such a vector: the position's UTM coordinates in its own zone (current
// datum); false when the position is not valid or cannot be projected. The calling
// thread's last few answers are kept, keyed by the position and the current datum's
// index and parameters: passes that follow each other (the live trail after each fix)
// project the same positions again.
bool UTM_Reciente(const TPuntoCoord& p, TPuntoUTM& out);
// Rumbo(a, b), kept for the calling thread's last pair (keyed like UTM_Reciente): the
// course of a trail's last leg is asked more than once per fix.
double Rumbo_Reciente(const TPuntoCoord& a, const TPuntoCoord& b);
// The same for two UTM points: b carried into a's zone when the zone numbers differ,
// and its northing counted in a's band when the two lie either side of the equator.
bool Vector_A(const TPuntoUTM& a, const TPuntoUTM& b, vector2D& out);
// Moves a position by (x, y) metres in its UTM zone and changes its altitude by z.
int Desplaza_UTM(TPuntoCoord& p, const vector3D& desplazamiento);
// Direction from a to b in degrees (vector2D::AngleTo), b carried into a's zone first;
// a zone change that fails is a programming error (fatal).
double Angulo_A(const TPuntoUTM& a, const TPuntoUTM& b);

// pi/2 - angle: a bearing to a mathematical angle and back.
inline double AngleFromNorth(double angle) { return 1.5707963267948966 - angle; }
// a - b brought into [-pi, pi].
double AngleNormalizePi(double a, double b);
// a brought into [0, 2 pi].
double AngleNormalize2Pi(double a);
