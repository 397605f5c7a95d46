#pragma once
// The ellipsoid of a datum as the conic projections use it, read safely from the datum
// list for the datum index a conversion is given.
class TDatum;

struct TElipsoide {
  double a = 0;   // semi-major axis, metres
  double b = 0;   // semi-minor axis, metres
  double e2 = 0;  // first eccentricity squared, 1 - (b/a)^2
  double e = 0;   // first eccentricity

  bool operator==(const TElipsoide& o) const { return a == o.a && b == o.b; }
  // Whether the datum has this ellipsoid.
  bool Es_De(const TDatum& d) const;
};

// The datum of index `datum` (negative = the current datum), or null when the datum list
// is empty or has no such datum, so a conversion can refuse instead of ending the
// program.
const TDatum* Datum_De_Conversion(int datum);
// The ellipsoid of a datum; false when its axes are unusable.
bool Elipsoide_De(const TDatum& d, TElipsoide& out);
// Both steps for a datum index.
bool Elipsoide_De_Datum(int datum, TElipsoide& out);
