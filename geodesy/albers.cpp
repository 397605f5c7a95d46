/*
 * Converts between geographic degrees and plane metres on an equal-area cone. Both directions
 * first ask Constantes for the cone on the datum's ellipsoid and get either the set kept in cte_
 * or one computed into a local of the conversion. The radian copies and cte_ are derived from the
 * public parameters, so Recalcula has to run after a parameter is changed; the constructor and
 * Lee_Parametros call it themselves.
 */
#include "geodesy/albers.h"

#include <cmath>

#include "geodesy/puntos.h"

namespace {

constexpr double kGradARad = 0.017453292519943295;
constexpr double kRadAGrado = 57.29577951308232;
constexpr double kMedioPi = 1.5707963267948966;

void Anyade_Real(DString& texto, double v) {
  texto.AppendDouble(v);
  texto += ',';
}

// The latitude (radians) of an authalic value q; false when it does not settle.
bool Latitud_De_q(double q, double e, double& phi) {
  // The starting latitude is the spherical one, from q = 2 sin(phi): q = 1 gives 30 degrees. The
  // clamp keeps asin from returning not-a-number when q is slightly beyond 2 in size.
  double s = 0.5 * q;
  if (s > 1) s = 1;
  if (s < -1) s = -1;
  phi = std::asin(s);
  if (e < 1e-10) return true;
  const double e2 = e * e;
  for (int i = 0; i < 25; ++i) {
    if (std::fabs(phi) > 1e15) return false;
    const double sn = std::sin(phi);
    const double cs = std::cos(phi);
    const double t = e * sn;
    const double w = 1 - t * t;
    // The correction divides by the cosine of the latitude, so close to a pole it can grow very
    // large; the finite test below and the size test at the top of the loop end such a run.
    const double d = 0.5 * w * w / cs * (q / (1 - e2) - sn / w + (0.5 / e) * std::log((1 - t) / (1 + t)));
    if (!std::isfinite(d)) return false;
    phi += d;
    if (std::fabs(d) <= 1e-7) return true;
  }
  return false;
}

}  // namespace

double Albers_q(double e, double s) {
  if (e > 1e-7) {
    const double e2 = e * e;
    return (1 - e2) * (s / (1 - e2 * s * s) - (1 / (2 * e)) * std::log((1 - e * s) / (1 + e * s)));
  }
  return 2 * s;
}

TProyeccionAlbers::TProyeccionAlbers() : TProyeccionClonable(kProyAlbers) { Recalcula(); }

void TProyeccionAlbers::Escribe_Parametros(DString& texto) const {
  Anyade_Real(texto, lat1);
  Anyade_Real(texto, lat2);
  Anyade_Real(texto, lat0);
  Anyade_Real(texto, lon0);
  Anyade_Real(texto, false_easting);
  Anyade_Real(texto, false_northing);
}

bool TProyeccionAlbers::Lee_Parametros(const Vector<DString>& campos) {
  if (campos.Count() < 7) return false;
  lat1 = campos[1].ToDouble();
  lat2 = campos[2].ToDouble();
  lat0 = campos[3].ToDouble();
  lon0 = campos[4].ToDouble();
  false_easting = campos[5].ToDouble();
  false_northing = campos[6].ToDouble();
  Recalcula();
  return true;
}

bool TProyeccionAlbers::Calcula_Constantes(const TElipsoide& el, TConstantesAlbers& c) const {
  const double e = el.e;
  const double s1 = std::sin(lat1_rad_), s2 = std::sin(lat2_rad_);
  const double m1 = std::cos(lat1_rad_) / std::sqrt(1 - e * e * s1 * s1);
  const double m2 = std::cos(lat2_rad_) / std::sqrt(1 - e * e * s2 * s2);
  const double q1 = Albers_q(e, s1), q2 = Albers_q(e, s2), q0 = Albers_q(e, std::sin(lat0_rad_));
  c.elipsoide = el;
  // Equal parallels would make this quotient 0/0, so the sine of the parallel stands in. On a
  // sphere with parallels at 30 and 45 degrees the squares of m1 and m2 are 0.75 and 0.5, q1 and
  // q2 are 1 and 1.4142, and n is 0.25 / 0.4142 = 0.6036.
  c.n = std::fabs(lat1_rad_ - lat2_rad_) > 1e-10 ? (m1 * m1 - m2 * m2) / (q2 - q1) : s1;
  c.c = m1 * m1 + c.n * q1;
  c.rho0 = el.a * std::sqrt(c.c - c.n * q0) / c.n;
  // Parallels such as 30 and -30 give n = 0 and no finite rho0; the set is then marked unusable
  // and Constantes does not hand it out.
  c.valida = std::isfinite(c.rho0) && std::isfinite(c.c) && c.n != 0;
  return c.valida;
}

bool TProyeccionAlbers::Recalcula() {
  lat1_rad_ = lat1 * kGradARad;
  lat2_rad_ = lat2 * kGradARad;
  lat0_rad_ = lat0 * kGradARad;
  lon0_rad_ = lon0 * kGradARad;
  TElipsoide el;
  // Cleared first, so that a datum that cannot be read leaves no constants of earlier parameters
  // behind.
  cte_ = TConstantesAlbers();
  if (!Elipsoide_De_Datum(datum_ >= 0 ? datum_ : -1, el)) return false;
  Calcula_Constantes(el, cte_);
  return true;
}

const TConstantesAlbers* TProyeccionAlbers::Constantes(int datum, TConstantesAlbers& tmp) const {
  const TDatum* d = Datum_De_Conversion(datum);
  if (d == nullptr) return nullptr;
  if (cte_.valida && cte_.elipsoide.Es_De(*d)) return &cte_;
  TElipsoide el;
  return Elipsoide_De(*d, el) && Calcula_Constantes(el, tmp) ? &tmp : nullptr;
}

bool TProyeccionAlbers::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  TConstantesAlbers tmp;
  const TConstantesAlbers* k = Constantes(datum, tmp);
  if (k == nullptr || !Es_Posicion(in.x, in.y)) return false;
  const double q = Albers_q(k->elipsoide.e, std::sin(in.y * kGradARad));
  const double radicando = k->c - k->n * q;
  // Negated so that not-a-number is refused along with negative values.
  if (!(radicando >= 0)) return false;
  const double rho = k->elipsoide.a * std::sqrt(radicando) / k->n;
  const double theta = k->n * (in.x * kGradARad - lon0_rad_);
  const double x = rho * std::sin(theta) + false_easting;
  const double y = k->rho0 - rho * std::cos(theta) + false_northing;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out.x = x;
  out.y = y;
  return true;
}

bool TProyeccionAlbers::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  TConstantesAlbers tmp;
  const TConstantesAlbers* k = Constantes(datum, tmp);
  if (k == nullptr) return false;
  const double a = k->elipsoide.a, e = k->elipsoide.e, n = k->n;
  const double xp = in.x - false_easting;
  const double yp = k->rho0 - (in.y - false_northing);
  double rho = std::sqrt(xp * xp + yp * yp);
  double signo = 1;
  // With n below zero the forward formula yields a negative radius; giving rho that sign back and
  // negating both arguments of atan2 recovers the same theta.
  if (n < 0) {
    rho = -rho;
    signo = -1;
  }
  const double theta = rho != 0 ? std::atan2(signo * xp, signo * yp) : 0.0;
  const double rn = rho * n / a;
  const double q = (k->c - rn * rn) / n;
  double phi = 0;
  if (e >= 1e-10) {
    // polo is q at the pole. A q within 1e-10 of it in size is answered directly as 90 degrees
    // north or south, because the iteration would divide by a cosine near zero there.
    const double polo = 1 - 0.5 * (1 - e * e) * std::log((1 - e) / (1 + e)) / e;
    if (std::fabs(std::fabs(polo) - std::fabs(q)) > 1e-10) {
      if (!Latitud_De_q(q, e, phi)) return false;
    } else {
      phi = q >= 0 ? kMedioPi : -kMedioPi;
    }
  } else {
    Latitud_De_q(q, e, phi);
  }
  const double lambda = theta / n + lon0_rad_;
  if (!std::isfinite(phi) || !std::isfinite(lambda)) return false;
  out.x = lambda * kRadAGrado;
  out.y = phi * kRadAGrado;
  return true;
}

DString TProyeccionAlbers::Nombre_Corto() const { return "Albers"; }
DString TProyeccionAlbers::Nombre_Largo() const { return "Albers"; }
bool TProyeccionAlbers::Seleccionable_Para_Mapa(int) const { return true; }
