#pragma once
// Conversions of the position records into one another: projected points into
// geographic, UTM or any registered projection, datum changes of projected points, the
// orderings the box code uses across projection types, and the file form of a
// position. The simple conversions of the records themselves are members
// (geodesy/puntos.h); these take the record as their first argument.
//
// Datum arguments are indexes into the datum list, -1 = the current datum. Every
// conversion answers false when it cannot convert and then leaves its point and its
// out-parameters exactly as they were.
#include "core/vectores.h"

class TFicheroQJX;
class TPuntoCoord;
class TPuntoProy;
class TPuntoUTM;

// ---- Positions ----
// UTM form in the datum, zone chosen from the longitude; false for an undefined
// position or one that does not convert.
bool A_UTM(const TPuntoCoord& c, TPuntoUTM& out, int datum);
// The file form: with `geografico` three doubles (longitude, latitude, altitude);
// otherwise the UTM form on the current datum (easting and northing doubles, altitude
// float, zone and letter chars). An undefined position is written as a UTM record with a
// northing of 99,999,999 m, which reads back as undefined. Lee_Coord answers false, leaving the position,
// when the file ended early.
bool Lee_Coord(TPuntoCoord& c, TFicheroQJX& f, bool geografico);
void Guarda_Coord(const TPuntoCoord& c, TFicheroQJX& f, bool geografico);

// ---- UTM points against positions (current datum) ----
// As TPuntoUTM::Compara_X / Compara_Y against the position's UTM form; 0 when the
// position has none.
int Compara_X_Coord(const TPuntoUTM& u, const TPuntoCoord& c);
int Compara_Y_Coord(const TPuntoUTM& u, const TPuntoCoord& c);

// ---- Projected points ----
// UTM form: type 0 copied, any other through its geographic form with the zone chosen
// from the longitude. False when the point has no geographic form.
bool A_UTM(const TPuntoProy& p, TPuntoUTM& out, int datum);
// Geographic position (altitude from the point, extra value 0).
bool En_Coord(const TPuntoProy& p, TPuntoCoord& out, int datum);
// The same as a value: the undefined position (longitude 200) when it cannot convert.
TPuntoCoord A_Coord(const TPuntoProy& p, int datum);
// Re-expresses the point in another projection type. Without `convierte` only the type
// is set. False, the point unchanged, when it has no geographic form, the target type
// is not registered or the target projection refuses it.
bool Cambia_Proyeccion(TPuntoProy& p, int tipo, bool convierte, int datum);
// Shifts the point between two datums and brings it back to its own type. Equal
// datums, latitudes beyond 89.9 degrees and failures leave it as it was (false for a
// failure).
bool Cambia_Datum(TPuntoProy& p, int from, int to);
// With `convierte`: the point becomes the UTM point of zone pair zl (current datum).
// Without: zone and letter are overwritten and nothing is converted.
bool Pon_Zona_Texto(TPuntoProy& p, const char* zl, bool convierte);

// Orderings for boxes, -1, 0, 1: points of the same registered type (or both
// geographic) compare their own x (y); a geographic other makes this one geographic;
// any other pair compares UTM forms on the current datum (zone first for x, northing
// from the equator only for y). 0 when a conversion fails.
int Compara_X(const TPuntoProy& a, const TPuntoProy& b);
int Compara_Y(const TPuntoProy& a, const TPuntoProy& b);
// The point with the smaller (larger) x. b is first brought to a's type (a when that
// fails). UTM points order by zone, then easting, and give that point's easting, zone
// and letter with a's northing and altitude.
TPuntoProy Minimo_X(const TPuntoProy& a, const TPuntoProy& b);
TPuntoProy Maximo_X(const TPuntoProy& a, const TPuntoProy& b);
// The smaller (larger) y of a and b, b brought to a's type first (a's y when that
// fails). UTM northings compare as plain numbers, zones apart.
double Minimo_Y(const TPuntoProy& a, const TPuntoProy& b);
double Maximo_Y(const TPuntoProy& a, const TPuntoProy& b);
