#pragma once
// The ellipsoidal transverse Mercator series on which every metric grid of the program
// rests, and the UTM conversions of the position records.
//
// Formula family: the USGS transverse Mercator expansions (Snyder, Map Projections - A
// Working Manual, USGS Professional Paper 1395, eqs. 8-9 to 8-25), with the meridian
// arc truncated after e^6. Worst error against an exact transverse Mercator, at any
// latitude, by distance of the point from the central meridian:
//
//   degrees of longitude        3        6       9       12      15
//   forward (metres)         0.001    0.011    0.19     1.4      7
//   inverse (metres)         0.001    0.05     0.8      6.3     31
//
// The errors grow with the sixth power of that distance and the series soon fold back
// on themselves, so both directions refuse points more than kMaxDesvioTM degrees from
// the central meridian, which keeps every neighbouring UTM zone and the one beyond it
// within reach. Angles in and out are degrees, lengths metres; the series work in radians.
// Datum arguments are indexes into the datum list, -1 = the current datum. Nothing here
// changes shared state, so conversions may run on any thread.
#include "core/dstring.h"
#include "core/vectores.h"

class TDatum;
class TPuntoGrados;
class TPuntoUTM;

// The domain of the series: degrees of longitude either side of the central meridian.
inline constexpr double kMaxDesvioTM = 15.0;

struct TParametrosTM {
  double lon_origin = 0;      // central meridian, degrees
  double lat_origin = 0;      // latitude of origin, degrees
  double false_northing = 0;  // metres
  double false_easting = 0;   // metres
  double scale_factor = 1;    // on the central meridian
};

// Meridian arc from the equator to latitude phi (radians), metres.
double Arco_Meridiano(double phi, int datum);
// Radius of curvature in the prime vertical at phi (radians); false (N untouched) when
// 1 - e^2 sin^2 phi is negative.
bool Radio_Normal(double phi, double& N, int datum);
// Rectifying latitude (radians) of a meridian arc M in metres.
double Latitud_Rectificante(double M, int datum);
// Footpoint latitude (radians) of a rectifying latitude mu.
double Latitud_Pie(double mu, int datum);

// Forward series: longitude and latitude to easting (out.x) and northing (out.y). False,
// out untouched, for a point that is not finite, lies beyond a pole or more than
// kMaxDesvioTM degrees from the central meridian.
bool Grados_a_TM_Serie(const TPuntoGrados& in, vector2D& out, int datum, const TParametrosTM& p);
bool Grados_a_TM_Serie(const TPuntoGrados& in, vector2D& out, const TDatum& d, const TParametrosTM& p);
// Inverse series: easting and northing to longitude (out.x) and latitude (out.y); the
// altitude is not touched. False, out untouched, for input that is not finite or whose
// answer would lie more than kMaxDesvioTM degrees from the central meridian.
bool TM_Serie_a_Grados(const vector2D& in, TPuntoGrados& out, int datum, const TParametrosTM& p);
bool TM_Serie_a_Grados(const vector2D& in, TPuntoGrados& out, const TDatum& d, const TParametrosTM& p);

// The UTM parameters of a zone pair: central meridian 6 zone - 183, false easting
// 500,000 m, scale 0.9996, false northing 10,000,000 m for the southern band letters.
void Parametros_UTM(const char* zl, TParametrosTM& out);

// A geographic point in datum_in to UTM in datum_out. zl null: the zone follows from the
// longitude (taken into [-180, 180) first) and the letter from the latitude; else the
// zone pair to use, whose zone must be 1..60. Refuses what the forward series refuses.
// On failure `out` is untouched.
bool Grados_a_TM(const TPuntoGrados& in, TPuntoUTM& out, int datum_in, int datum_out,
                 DString& error, const char* zl = nullptr);
// A UTM point in datum_in to geographic in datum_out. Refuses northings more than
// 9,886,785 m from the equator (see Norte_Desde_Ecuador), zones outside 1..60 and what
// the inverse series refuses; the hemisphere follows from the band letter. On failure
// `out` is untouched and the error text says why.
bool TM_a_Grados(const TPuntoUTM& in, TPuntoGrados& out, int datum_in, int datum_out,
                 DString& error);
