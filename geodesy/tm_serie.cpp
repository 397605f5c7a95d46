#include "geodesy/tm_serie.h"

#include <cmath>

#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "geodesy/zona_utm.h"

namespace {

constexpr double kGradARad = 0.017453292519943295;
constexpr double kRadAGrad = 57.29577951308232;
// Reciprocals of the series' denominators: products are cheaper than divisions.
constexpr double k1_6 = 1.0 / 6.0;
constexpr double k1_24 = 1.0 / 24.0;
constexpr double k1_120 = 1.0 / 120.0;
constexpr double k1_720 = 1.0 / 720.0;
constexpr char kErrorZona[] = "Error in the UTM zome. It must be a value between 1 and 60";
constexpr char kErrorPosicion[] = "Not a position: latitude beyond a pole or not a number";
// kMaxDesvioTM in words.
constexpr char kErrorDominio[] = "not a position, or more than 15 degrees from the central meridian of the zone";

// sin 2x, sin 4x, sin 6x (and sin 8x) from sin x and cos x: one trigonometric call
// serves the whole series.
struct Multiples {
  double s2, s4, s6, s8;
  Multiples(double s, double c) {
    s2 = 2 * s * c;
    const double c2 = (c - s) * (c + s);
    s4 = 2 * s2 * c2;
    const double c4 = (c2 - s2) * (c2 + s2);
    s6 = s4 * c2 + c4 * s2;
    s8 = 2 * s4 * c4;
  }
};

double Arco(const TDatum& d, double phi, double s, double c) {
  const Multiples m(s, c);
  return d.arco[0] * phi - d.arco[1] * m.s2 + d.arco[2] * m.s4 - d.arco[3] * m.s6;
}

double Arco(const TDatum& d, double phi) {
  if (phi == 0) return 0;
  return Arco(d, phi, std::sin(phi), std::cos(phi));
}

double Pie(const TDatum& d, double mu) {
  const Multiples m(std::sin(mu), std::cos(mu));
  return mu + d.pie[0] * m.s2 + d.pie[1] * m.s4 + d.pie[2] * m.s6 + d.pie[3] * m.s8;
}

}  // namespace

double Arco_Meridiano(double phi, int datum) { return Arco(DatumAt(datum), phi); }

bool Radio_Normal(double phi, double& N, int datum) {
  const TDatum& d = DatumAt(datum);
  const double s = std::sin(phi);
  const double w = 1 - d.e * (d.e * s * s);
  if (w < 0) return false;
  N = d.a / std::sqrt(w);
  return true;
}

double Latitud_Rectificante(double M, int datum) { return M / DatumAt(datum).arco[0]; }

double Latitud_Pie(double mu, int datum) { return Pie(DatumAt(datum), mu); }

namespace {

// The series bodies, always inlined: the UTM conversions below then fold their fixed
// parameters (origin latitude 0, false easting, scale) and skip a call per point.
[[gnu::always_inline]] inline bool SerieDirecta(const TPuntoGrados& in, vector2D& out, const TDatum& d,
                                                const TParametrosTM& p) {
  // The series hold only near the central meridian; take the short way round, and
  // refuse what lies beyond their domain (and what is not a position at all).
  double dlon = in.x - p.lon_origin;
  if (!(dlon >= -kMaxDesvioTM && dlon <= kMaxDesvioTM)) {
    dlon = std::remainder(dlon, 360.0);
    if (!(std::fabs(dlon) <= kMaxDesvioTM)) return false;
  }
  if (!(std::fabs(in.y) <= 90.0)) return false;
  const double phi = in.y * kGradARad;
  const double dlam = dlon * kGradARad;
  const double s = std::sin(phi), c = std::cos(phi);
  const double w = 1 - d.e * (d.e * s * s);
  if (w < 0) return false;
  const double N = d.a / std::sqrt(w);
  const double t = s / c;
  const double T = t * t;
  const double ep2 = d.e2_prima;
  const double C = ep2 * c * c;
  const double A = dlam * c;
  const double A2 = A * A;
  const double x = p.false_easting +
                   p.scale_factor * N * A *
                       (1 + A2 * ((1 - T + C) * k1_6 +
                                  A2 * (5 - 18 * T + T * T + 72 * C - 58 * ep2) * k1_120));
  const double m0 = p.lat_origin == 0 ? 0 : Arco(d, p.lat_origin * kGradARad);
  const double y = p.false_northing +
                   p.scale_factor *
                       (Arco(d, phi, s, c) - m0 +
                        N * t * A2 *
                            (0.5 + A2 * ((5 - T + 9 * C + 4 * C * C) * k1_24 +
                                         A2 * (61 - 58 * T + T * T + 600 * C - 330 * ep2) * k1_720)));
  out.x = x;
  out.y = y;
  return true;
}

}  // namespace

bool Grados_a_TM_Serie(const TPuntoGrados& in, vector2D& out, const TDatum& d,
                       const TParametrosTM& p) {
  return SerieDirecta(in, out, d, p);
}

bool Grados_a_TM_Serie(const TPuntoGrados& in, vector2D& out, int datum, const TParametrosTM& p) {
  return Grados_a_TM_Serie(in, out, DatumAt(datum), p);
}

namespace {

[[gnu::always_inline]] inline bool SerieInversa(const vector2D& in, TPuntoGrados& out, const TDatum& d,
                                                const TParametrosTM& p) {
  // Products by reciprocals in place of divisions: the divisions' latency was
  // most of the time of a conversion (1 / scale_factor folds to a constant for UTM).
  const double inv_k = 1.0 / p.scale_factor;
  const double m0 = p.lat_origin == 0 ? 0 : Arco(d, p.lat_origin * kGradARad);
  const double M = m0 + (in.y - p.false_northing) * inv_k;
  // Footpoint latitude phi1 = mu + delta. Its sine and cosine follow from those of mu
  // by the angle sum, with delta (below 0.003 rad) through its Taylor series, which
  // saves a second trigonometric call.
  const double mu = M * d.inv_arco0;
  const double smu = std::sin(mu), cmu = std::cos(mu);
  const Multiples m(smu, cmu);
  const double delta = d.pie[0] * m.s2 + d.pie[1] * m.s4 + d.pie[2] * m.s6 + d.pie[3] * m.s8;
  const double phi1 = mu + delta;
  const double d2 = delta * delta;
  const double sd = delta * (1 - d2 * k1_6 * (1 - d2 * 0.05));
  const double cd = 1 - d2 * 0.5 * (1 - d2 * (1.0 / 12.0) * (1 - d2 * (1.0 / 30.0)));
  const double s = smu * cd + cmu * sd, c = cmu * cd - smu * sd;
  const double w = 1 - d.e * (d.e * s * s);
  if (w < 0) return false;
  const double ep2 = d.e2_prima;
  const double inv_c = 1 / c;
  const double t = s * inv_c;
  const double T1 = t * t;
  const double C1 = ep2 * c * c;
  // N1 tan(phi1) / R1 with R1 = a (1 - e^2) / w^1.5 and N1 = a / w^0.5.
  const double q = t * w * d.inv_1_menos_e2;
  // (x - x0) / (N1 k) with 1 / N1 = sqrt(w) / a.
  const double D = (in.x - p.false_easting) * std::sqrt(w) * d.inv_a * inv_k;
  const double D2 = D * D;
  const double lam =
      D * (1 - D2 * ((1 + 2 * T1 + C1) * k1_6 -
                     D2 * (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * k1_120)) *
      inv_c;
  const double phi =
      phi1 - q * D2 *
                 (0.5 - D2 * ((5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * k1_24 -
                              D2 * (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) *
                                  k1_720));
  // Far from the central meridian the series turn back on themselves and can land
  // anywhere; the result's own distance from the meridian tells (checked against an
  // exact transverse Mercator: whatever lies beyond the domain comes out beyond it too).
  // Not-a-number input fails here as well.
  const double dlon = lam * kRadAGrad, lat = phi * kRadAGrad;
  if (!(std::fabs(dlon) <= kMaxDesvioTM && std::fabs(lat) <= 90.0)) return false;
  out.x = p.lon_origin + dlon;
  out.y = lat;
  return true;
}

}  // namespace

bool TM_Serie_a_Grados(const vector2D& in, TPuntoGrados& out, const TDatum& d,
                       const TParametrosTM& p) {
  return SerieInversa(in, out, d, p);
}

bool TM_Serie_a_Grados(const vector2D& in, TPuntoGrados& out, int datum, const TParametrosTM& p) {
  return TM_Serie_a_Grados(in, out, DatumAt(datum), p);
}

void Parametros_UTM(const char* zl, TParametrosTM& out) {
  out.lon_origin = 6.0 * static_cast<signed char>(zl[0]) - 183.0;
  out.lat_origin = 0;
  out.false_northing = Es_Banda_Sur(zl) ? 10000000.0 : 0.0;
  out.false_easting = 500000.0;
  out.scale_factor = 0.9996;
}

bool Grados_a_TM(const TPuntoGrados& in, TPuntoUTM& out, int datum_in, int datum_out,
                 DString& error, const char* zl) {
  if (datum_in < 0 || datum_out < 0) {
    const int actual = Datum_Actual_Indice();
    if (datum_in < 0) datum_in = actual;
    if (datum_out < 0) datum_out = actual;
  }
  if (!Es_Posicion(in.x, in.y)) {
    error = kErrorPosicion;
    return false;
  }
  TPuntoGrados g = in;
  if (datum_in != datum_out && !Transforma_Grados_Datum(g, datum_in, datum_out, error)) return false;
  TPuntoUTM u;
  u.altitud = static_cast<float>(g.altitud);
  if (zl != nullptr) {
    if (!Es_Zona_Valida(static_cast<signed char>(zl[0]))) {
      error = kErrorZona;
      return false;
    }
    u.zona = zl[0];
    u.letra = zl[1];
  } else {
    g.x = Normaliza_Longitud(g.x);
    u.zona = static_cast<char>(Zona_De_Longitud(g.x));
    Letra_Banda_Latitud(u.Zona_Letra(), g.y);
  }
  TParametrosTM p;
  Parametros_UTM(u.Zona_Letra(), p);
  if (!SerieDirecta(g, u, DatumAt(datum_out), p)) {
    error = kErrorDominio;
    return false;
  }
  out = u;
  return true;
}

bool TM_a_Grados(const TPuntoUTM& in, TPuntoGrados& out, int datum_in, int datum_out,
                 DString& error) {
  if (datum_in < 0 || datum_out < 0) {
    const int actual = Datum_Actual_Indice();
    if (datum_in < 0) datum_in = actual;
    if (datum_out < 0) datum_out = actual;
  }
  TParametrosTM p;
  Parametros_UTM(in.Zona_Letra(), p);
  // The northing from the equator (Norte_Desde_Ecuador): the false northing is that of
  // the band letter.
  if (std::fabs(in.y - p.false_northing) > kMaxNorteUTM) {
    error = "utm.y superior a 9886785";
    return false;
  }
  if (!Es_Zona_Valida(in.Numero_Zona())) {
    error = kErrorZona;
    return false;
  }
  TPuntoGrados g;
  g.altitud = in.altitud;
  if (!SerieInversa(in, g, DatumAt(datum_in), p)) {
    error = "error in TM_a_Grados: ";
    error += kErrorDominio;
    return false;
  }
  if (datum_in != datum_out && !Transforma_Grados_Datum(g, datum_in, datum_out, error)) return false;
  out = g;
  return true;
}
