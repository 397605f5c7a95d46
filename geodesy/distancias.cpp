#include "geodesy/distancias.h"

#include <cmath>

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

// Longitude difference b - a taken the short way round, so that lines across the
// 180th meridian are measured as the short lines they are.
double Diferencia_Lon(double lon_a, double lon_b) {
  double d = lon_b - lon_a;
  if (d > 180.0) d -= 360.0;
  else if (d < -180.0) d += 360.0;
  return d;
}

double Circulo_Maximo(const TPuntoGrados& a, const TPuntoGrados& b) {
  const double f1 = kGradRad * a.y, f2 = kGradRad * b.y;
  const double s = std::cos(f1) * std::cos(f2) * std::cos(kGradRad * (b.x - a.x)) + std::sin(f1) * std::sin(f2);
  if (s >= 0.999999999999999) return 0.0;
  return std::acos(s) * kRadioTierra;
}

// Mean-latitude (Gauss) formula on the ellipsoid of datum 0.
double Latitud_Media(const TPuntoGrados& a, const TPuntoGrados& b) {
  const TDatum& d = DatumAt(0);
  const double f1 = kGradRad * a.y, f2 = kGradRad * b.y;
  const double fm = (f1 + f2) * 0.5;
  const double cm = std::cos(fm);
  const double g = d.e2 * cm * cm;
  const double V2 = 1 + g;
  const double V = std::sqrt(V2);
  const double tm = std::tan(fm);
  const double t = tm * tm;
  const double D = (f2 - f1) / (2 * V2);
  const double w = kGradRad * Diferencia_Lon(a.x, b.x) * 0.5;
  const double E0 = std::cos(w) * std::sin(D);
  const double F0 = cm * std::sin(w);
  const double E02g = E0 * E0 * g;
  const double E = E0 * (1 - F0 * F0 * g / 3 + E02g * (V2 - (5 - 4 * V2) * t) * 0.5);
  const double F = F0 * (1 + E02g * (1 + (2 * V2 + 7) * t) / 6);
  // Beyond the formula's reach (points nearly antipodal) S passes 1: held at the half
  // circle rather than giving not-a-number.
  const double S = std::fmin(std::sqrt(E * E + F * F), 1.0);
  return 2 * d.c * std::atan(S / std::sqrt(1 - S * S)) / V;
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
    a.A_UTM(ua, -1);
    b.A_UTM(ub, -1);
    return Distancia(ua, ub);
  }
  return Distancia(Grados_De(a), Grados_De(b), metodo);
}

double Rumbo(const TPuntoGrados& a, const TPuntoGrados& b) {
  const double e2 = DatumAt(-1).e2;
  const double f1 = kGradRad * a.y, f2 = kGradRad * b.y;
  const double fm = (f1 + f2) * 0.5;
  const double sm = std::sin(fm), cm = std::cos(fm);
  if (1 - e2 * sm * sm < 0) return -1.0;
  const double g = e2 * cm * cm;
  const double V2 = 1 + g;
  const double V = std::sqrt(V2);
  const double t = (sm * sm) / (cm * cm);
  const double dlon = Diferencia_Lon(a.x, b.x);
  const double w = -kGradRad * dlon * 0.5;  // positive when b lies west of a
  const double D = (f2 - f1) / (2 * V2);
  const double E0 = std::cos(w) * std::sin(D);
  const double F0 = cm * std::sin(w);
  const double E = E0 * (1 + E0 * E0 * g * (V2 - (5 - 4 * V2) * t) * 0.5);
  const double F = F0;
  if (1 - (E * E + F * F) < 0) return -1.0;
  const double G = std::atan(F / (E + 1e-13));
  const double H = std::atan(sm / std::cos(D * V2) * std::tan(w * V2));
  double alfa = (G - H / V) * kRadGrad;
  const bool este = dlon > 0, oeste = dlon < 0;
  if (este) alfa = alfa < 0 ? -alfa : (alfa > 0 ? 180 - alfa : alfa);
  else if (oeste) alfa = alfa > 0 ? 360 - alfa : (alfa < 0 ? 180 - alfa : alfa);
  if (alfa == 0) {
    if (E > 0) alfa = 360;
    else if (E < 0) alfa = 180;
  }
  return alfa * kGradRad;
}

double Rumbo(const TPuntoCoord& a, const TPuntoCoord& b) { return Rumbo(Grados_De(a), Grados_De(b)); }

void Punto_A_Distancia_Rumbo(const TPuntoCoord& inicio, TPuntoCoord& destino, double rumbo, double distancia) {
  TPuntoUTM u;
  inicio.A_UTM(u, -1);
  const double theta = AngleFromNorth(rumbo);
  u.x += distancia * std::cos(theta);
  u.y += distancia * std::sin(theta);
  destino.Desde_UTM(u);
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
      error += " Error en Angulo";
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
