/*
 * Resolves a datum index to its datum, then derives the ellipsoid from the two axes, passing
 * failure back as null or false.
 */
#include "geodesy/elipsoide.h"

#include <cmath>

#include "geodesy/datum.h"

bool TElipsoide::Es_De(const TDatum& d) const { return a == d.a && b == d.b; }

const TDatum* Datum_De_Conversion(int datum) {
  const TListaDatums& lista = ListaDatums();
  // A negative index skips the range check below, so an empty list has to be caught here.
  if (lista.Numero() == 0) return nullptr;
  if (datum >= 0 && !lista.Indice_Valido(datum)) return nullptr;
  return &lista.At(datum);
}

bool Elipsoide_De(const TDatum& d, TElipsoide& out) {
  // The negated form also rejects NaN axes.
  if (!(d.a > 0) || !(d.b > 0)) return false;
  out.a = d.a;
  out.b = d.b;
  const double r = d.b / d.a;
  // With b/a = 0.8, e2 is 0.36 and e is 0.6.
  out.e2 = 1.0 - r * r;
  out.e = std::sqrt(out.e2);
  return true;
}

bool Elipsoide_De_Datum(int datum, TElipsoide& out) {
  const TDatum* d = Datum_De_Conversion(datum);
  return d != nullptr && Elipsoide_De(*d, out);
}
