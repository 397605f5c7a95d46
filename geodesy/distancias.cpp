#include "geodesy/distancias.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/dstring.h"
#include "core/fatal.h"
#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "geodesy/zona_utm.h"

namespace {

constexpr double kGradRad = 0.017453292519943295;
constexpr double kRadGrad = 57.29577951308232;
constexpr double kRadioTierra = 6371000.0;
constexpr double kMetrosGrado = 111194.92664455874;  // 6,371,000 pi / 180

// Longitude difference b - a taken the short way round, into [-180, 180], so that lines
// across the 180th meridian are measured as the short lines they are whatever the turns
// of the longitudes (540 and -180 are the same meridian).
double Diferencia_Lon(double lon_a, double lon_b) {
  const double d = lon_b - lon_a;
  if (d >= -180.0 && d <= 180.0) return d;
  return std::remainder(d, 360.0);
}

double Circulo_Maximo(const TPuntoGrados& a, const TPuntoGrados& b) {
  const double f1 = kGradRad * a.y, f2 = kGradRad * b.y;
  const double s = std::cos(f1) * std::cos(f2) * std::cos(kGradRad * (b.x - a.x)) + std::sin(f1) * std::sin(f2);
  if (s >= 0.999999999999999) return 0.0;
  return std::acos(s) * kRadioTierra;
}

// The quantities the mean-latitude (Gauss) formulas share. The ellipsoid enters through
// the second eccentricity: g = e'^2 cos^2 phi_m, so that V^2 = 1 + g is the ratio of the
// two principal radii of curvature, N / M.
struct LatitudMedia {
  double sm, cm, g, V2, V, t, D, w;
  LatitudMedia(const TDatum& d, const TPuntoGrados& a, const TPuntoGrados& b, double dlon) {
    const double f1 = kGradRad * a.y, f2 = kGradRad * b.y;
    const double fm = (f1 + f2) * 0.5;
    sm = std::sin(fm);
    cm = std::cos(fm);
    g = d.e2_prima * cm * cm;
    V2 = 1 + g;
    V = std::sqrt(V2);
    t = (sm * sm) / (cm * cm);
    D = (f2 - f1) / (2 * V2);
    w = kGradRad * dlon * 0.5;
  }
};

// Mean-latitude formula for the distance, on the ellipsoid of datum 0.
double Latitud_Media(const TPuntoGrados& a, const TPuntoGrados& b) {
  const TDatum& d = DatumAt(0);
  const LatitudMedia m(d, a, b, Diferencia_Lon(a.x, b.x));
  const double E0 = std::cos(m.w) * std::sin(m.D);
  const double F0 = m.cm * std::sin(m.w);
  const double E02g = E0 * E0 * m.g;
  const double E = E0 * (1 - F0 * F0 * m.g / 3 + E02g * (m.V2 - (5 - 4 * m.V2) * m.t) * 0.5);
  const double F = F0 * (1 + E02g * (1 + (2 * m.V2 + 7) * m.t) / 6);
  // Beyond the formula's reach (points nearly antipodal) S passes 1: held at the half
  // circle rather than giving not-a-number.
  const double S = std::fmin(std::sqrt(E * E + F * F), 1.0);
  return 2 * d.c * std::atan(S / std::sqrt(1 - S * S)) / m.V;
}

// Destination on the ellipsoid (Vincenty's direct solution, 1975): start latitude and
// longitude in degrees, azimuth in radians, distance in metres; about a tenth of a
// millimetre anywhere. The series in sigma converges for every distance.
void Directo_Elipsoide(const TDatum& d, double lat, double lon, double azimut, double s, double& lat2,
                       double& lon2) {
  const double f = 1.0 / d.inv_aplanamiento;
  const double b = d.a * (1 - f);
  const double phi = lat * kGradRad;
  // Reduced latitude through atan2, which stays exact at the poles.
  const double u1 = std::atan2((1 - f) * std::sin(phi), std::cos(phi));
  const double sU1 = std::sin(u1), cU1 = std::cos(u1);
  const double sa1 = std::sin(azimut), ca1 = std::cos(azimut);
  const double sigma1 = std::atan2(sU1, cU1 * ca1);
  const double sa = cU1 * sa1;
  const double c2a = 1 - sa * sa;
  const double u2 = c2a * (d.a * d.a - b * b) / (b * b);
  const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
  const double sigma0 = s / (b * A);
  double sigma = sigma0, ss = 0, cs = 1, c2m = 1;
  for (int i = 0; i < 100; ++i) {
    c2m = std::cos(2 * sigma1 + sigma);
    ss = std::sin(sigma);
    cs = std::cos(sigma);
    const double ds = B * ss * (c2m + B / 4 * (cs * (-1 + 2 * c2m * c2m) -
                                              B / 6 * c2m * (-3 + 4 * ss * ss) * (-3 + 4 * c2m * c2m)));
    const double siguiente = sigma0 + ds;
    const bool hecho = std::fabs(siguiente - sigma) < 1e-14;
    sigma = siguiente;
    if (hecho) break;
  }
  c2m = std::cos(2 * sigma1 + sigma);
  ss = std::sin(sigma);
  cs = std::cos(sigma);
  const double x = sU1 * ss - cU1 * cs * ca1;
  lat2 = std::atan2(sU1 * cs + cU1 * ss * ca1, (1 - f) * std::sqrt(sa * sa + x * x)) * kRadGrad;
  const double lambda = std::atan2(ss * sa1, cU1 * cs - sU1 * ss * ca1);
  const double C = f / 16 * c2a * (4 + f * (4 - 3 * c2a));
  const double L = lambda - (1 - C) * f * sa * (sigma + C * ss * (c2m + C * cs * (-1 + 2 * c2m * c2m)));
  lon2 = Normaliza_Longitud(lon + L * kRadGrad);
}

TPuntoGrados Grados_De(const TPuntoCoord& p) { return TPuntoGrados(p.lon, p.lat, p.altitud); }

// b in a's zone pair. The bands of one zone either side of the equator count northings
// from different origins (southern ones carry the false northing), so b's northing is
// re-expressed in a's band; across zones the zone change does that. False when b
// cannot be carried into a's zone.
bool En_Zona_De(const TPuntoUTM& a, TPuntoUTM& b) {
  if (b.Numero_Zona() != a.Numero_Zona()) {
    DString error;
    return TPuntoUTM::Cambia_Zona(b, a.Zona_Letra(), error);
  }
  const bool sur = Es_Banda_Sur(a.Zona_Letra());
  if (Es_Banda_Sur(b.Zona_Letra()) != sur) {
    b.y = Norte_Desde_Ecuador(b.Zona_Letra(), b.y) + (sur ? 10000000.0 : 0.0);
    b.letra = a.letra;
  }
  return true;
}

}  // namespace

double Distancia(const TPuntoGrados& a, const TPuntoGrados& b, int metodo) {
  if (metodo >= 1 && metodo <= 5 && (!Es_Posicion(a.x, a.y) || !Es_Posicion(b.x, b.y))) return -1.0;
  switch (metodo) {
    case 1:
    case 2:
      return Circulo_Maximo(a, b);
    case 3:
      return Latitud_Media(a, b);
    case 4: {
      const double dlon = Diferencia_Lon(a.x, b.x) * std::cos(kGradRad * a.y);
      const double dlat = a.y - b.y;
      return std::sqrt(dlat * dlat + dlon * dlon) * kMetrosGrado;
    }
    case 5:
      return (std::fabs(a.y - b.y) + std::fabs(0.7 * Diferencia_Lon(a.x, b.x))) * kMetrosGrado;
    default:
      return 0.0;
  }
}

double Distancia(const TPuntoUTM& a, const TPuntoUTM& b) {
  const int d = std::abs(a.Numero_Zona() - b.Numero_Zona());
  if (d > 2) {
    DString error;
    TPuntoGrados ga, gb;
    if (!TM_a_Grados(a, ga, -1, -1, error) || !TM_a_Grados(b, gb, -1, -1, error)) return -1.0;
    return Circulo_Maximo(ga, gb);
  }
  TPuntoUTM bb = b;
  if (!En_Zona_De(a, bb)) return -1.0;
  return vector2D::Distance(a, bb);
}

double Distancia(const TPuntoCoord& a, const TPuntoCoord& b, int metodo) {
  if (metodo == 0) {
    TPuntoUTM ua, ub;
    if (!a.A_UTM(ua, -1) || !b.A_UTM(ub, -1)) return -1.0;
    return Distancia(ua, ub);
  }
  return Distancia(Grados_De(a), Grados_De(b), metodo);
}

double Rumbo(const TPuntoGrados& a, const TPuntoGrados& b) {
  if (!Es_Posicion(a.x, a.y) || !Es_Posicion(b.x, b.y)) return -1.0;
  const double dlon = Diferencia_Lon(a.x, b.x);
  // w is taken positive towards the west, as the formula has it.
  const LatitudMedia m(DatumAt(-1), a, b, -dlon);
  const double E0 = std::cos(m.w) * std::sin(m.D);
  const double F0 = m.cm * std::sin(m.w);
  const double E = E0 * (1 + E0 * E0 * m.g * (m.V2 - (5 - 4 * m.V2) * m.t) * 0.5);
  const double F = F0;
  if (1 - (E * E + F * F) < 0) return -1.0;
  if (E == 0 && F == 0) return 0.0;
  // The mean azimuth (east of north) less half the meridian convergence. Both through
  // atan2: on lines that pass near a pole the half-convergence goes beyond a right angle,
  // where the plain arc tangent would turn the answer round by half a circle. The half
  // longitude difference enters the convergence scaled by V, so that H / V is w sin phi_m
  // to first order, as the convergence of the meridians on the ellipsoid is (scaled by
  // V^2 it would be V times too large: a bearing error growing with the length of the
  // line, 7e-4 degrees at 100 km, against 1e-5 now).
  const double x = m.w * m.V;
  const double H = std::atan2(m.sm * std::sin(x), std::cos(m.D * m.V2) * std::cos(x));
  double alfa = std::atan2(-F, E) + H / m.V;
  // Due north is 2 pi, not 0.
  if (alfa <= 0) alfa += 2 * kPi;
  else if (alfa > 2 * kPi) alfa -= 2 * kPi;
  return alfa;
}

double Rumbo(const TPuntoCoord& a, const TPuntoCoord& b) { return Rumbo(Grados_De(a), Grados_De(b)); }

void Punto_A_Distancia_Rumbo(const TPuntoCoord& inicio, TPuntoCoord& destino, double rumbo, double distancia) {
  TPuntoCoord r;
  r.altitud = inicio.altitud;
  if (Es_Posicion(inicio.lon, inicio.lat) && std::isfinite(rumbo) && std::isfinite(distancia)) {
    Directo_Elipsoide(DatumAt(-1), inicio.lat, inicio.lon, rumbo, distancia, r.lat, r.lon);
  } else {
    r.lon = kLonIndefinida;
    r.lat = 0.0;
  }
  destino = r;
}

bool Vector_A(const TPuntoUTM& a, const TPuntoUTM& b, vector2D& out) {
  TPuntoUTM bb = b;
  if (!En_Zona_De(a, bb)) {
    out = vector2D(0, 0);
    return false;
  }
  out = vector2D(bb.x - a.x, bb.y - a.y);
  return true;
}

TDatumUsado TDatumUsado::Actual() {
  const int i = Datum_Actual_Indice();
  const TDatum& d = DatumAt(i);
  return {i, d.a, d.inv_aplanamiento};
}

namespace {

// A position as a memo key: its bits, so that equal keys give equal answers.
struct TClavePosicion {
  uint64_t lat = 0, lon = 0;
  uint32_t altitud = 0;
  bool operator==(const TClavePosicion&) const = default;
  explicit TClavePosicion(const TPuntoCoord& p)
      : lat(std::bit_cast<uint64_t>(p.lat)), lon(std::bit_cast<uint64_t>(p.lon)),
        altitud(std::bit_cast<uint32_t>(p.altitud)) {}
  TClavePosicion() = default;
};

struct TUTMRecordado {
  TClavePosicion p;
  TDatumUsado datum;
  bool valido = false;
  TPuntoUTM utm;
};
thread_local std::array<TUTMRecordado, 8> utm_recordados;
thread_local unsigned utm_siguiente = 0;

struct TRumboRecordado {
  TClavePosicion a, b;
  TDatumUsado datum;
  double rumbo = 0;
};
thread_local TRumboRecordado rumbo_recordado;

}  // namespace

bool UTM_Reciente(const TPuntoCoord& p, TPuntoUTM& out) {
  const TClavePosicion clave(p);
  const TDatumUsado datum = TDatumUsado::Actual();
  for (const TUTMRecordado& e : utm_recordados)
    if (e.p == clave && e.datum == datum) {
      out = e.utm;
      return e.valido;
    }
  TUTMRecordado& e = utm_recordados[utm_siguiente++ % utm_recordados.size()];
  e = {clave, datum, false, TPuntoUTM()};
  if (p.Valida()) {
    try {
      p.A_UTM(e.utm, -1);
      e.valido = true;
    } catch (...) {
      e.utm = TPuntoUTM();
    }
  }
  out = e.utm;
  return e.valido;
}

double Rumbo_Reciente(const TPuntoCoord& a, const TPuntoCoord& b) {
  const TClavePosicion ca(a), cb(b);
  const TDatumUsado datum = TDatumUsado::Actual();
  TRumboRecordado& r = rumbo_recordado;
  if (r.a == ca && r.b == cb && r.datum == datum) return r.rumbo;
  r = {ca, cb, datum, Rumbo(a, b)};
  return r.rumbo;
}

bool Vector_UTM_Entre(const TPuntoCoord& a, const TPuntoCoord& b, vector2D& out) {
  if (!a.Valida() || !b.Valida()) return false;
  try {
    TPuntoUTM ua, ub;
    a.A_UTM(ua, -1);
    b.A_UTM(ub, -1);
    return Vector_A(ua, ub, out);
  } catch (...) {
    out = vector2D(0, 0);
    return false;
  }
}

int Desplaza_UTM(TPuntoCoord& p, const vector3D& desplazamiento) {
  TPuntoUTM u;
  p.A_UTM(u, -1);
  u.Suma(vector2D(desplazamiento.x, desplazamiento.y), desplazamiento.z);
  p.Desde_UTM(u);
  return 1;
}

double Angulo_A(const TPuntoUTM& a, const TPuntoUTM& b) {
  TPuntoUTM bb = b;
  if (bb.Numero_Zona() != a.Numero_Zona()) {
    DString error;
    if (!TPuntoUTM::Cambia_Zona(bb, a.Zona_Letra(), error)) {
      error += " (angle between UTM positions)";
      RaiseFatalError(error);
    }
  } else {
    En_Zona_De(a, bb);
  }
  return a.AngleTo(bb);
}

double AngleNormalizePi(double a, double b) {
  double x = a - b;
  NormalizeAngle(x);
  return x;
}

double AngleNormalize2Pi(double a) {
  NormalizeAngle2Pi(a);
  return a;
}
