#include "geodesy/lambert.h"

#include <cmath>

#include "geodesy/datum.h"
#include "geodesy/puntos.h"

namespace {

constexpr double kGradARad = 0.017453292519943295;
constexpr double kRadAGrado = 57.29577951308232;
constexpr double kCuartoPi = 0.7853981633974483;
constexpr double kMedioPi = 1.5707963267948966;

void Anyade_Real(DString& texto, double v) {
  texto.AppendDouble(v);
  texto += ',';
}

// atanh(x): for the small arguments e sin(phi) of the earth's ellipsoids its series to
// x^15 is exact to the last bit and far cheaper than the library's logarithms.
inline double Atanh(double x) {
  if (std::fabs(x) > 0.1) return std::atanh(x);
  const double x2 = x * x;
  return x * (1 + x2 * (1.0 / 3 + x2 * (1.0 / 5 + x2 * (1.0 / 7 + x2 * (1.0 / 9 + x2 * (1.0 / 11 +
                   x2 * (1.0 / 13 + x2 * (1.0 / 15))))))));
}

// Sets the parameters to new values and recomputes; when that fails the old values
// are put back (and recomputed), so a refused text changes nothing.
template <size_t N, class Recalculo>
bool Cambia_Parametros(double* const (&destino)[N], const double (&valor)[N], Recalculo recalcula) {
  double antes[N];
  for (size_t i = 0; i < N; ++i) {
    antes[i] = *destino[i];
    *destino[i] = valor[i];
  }
  if (recalcula()) return true;
  for (size_t i = 0; i < N; ++i) *destino[i] = antes[i];
  recalcula();
  return false;
}

}  // namespace

bool Lambert_t(double phi, double e, double& t) {
  const double u = std::tan(kCuartoPi - 0.5 * phi);
  if (std::fabs(u) > 1e10) return false;
  const double es = e * std::sin(phi);
  t = u / std::pow((1 - es) / (1 + es), 0.5 * e);
  return true;
}

double Lambert_Latitud(double t, const TConstantesLambert& c) {
  const double chi = kMedioPi - 2 * std::atan(t);
  // Clenshaw's sum of serie[k] sin(2 (k + 1) chi).
  const double s2 = std::sin(2 * chi), c2 = std::cos(2 * chi);
  const double x = 2 * c2;
  double b1 = 0, b2 = 0;
  for (int k = 3; k >= 0; --k) {
    const double b0 = c.serie[k] + x * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return chi + b1 * s2;
}

bool TConstantesLambert::Completa() {
  kaf = k0 * elipsoide.a * F;
  inv_n = 1 / n;
  const double e2 = elipsoide.e2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  serie[0] = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
  serie[1] = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
  serie[2] = 7 * e6 / 120 + 81 * e8 / 1120;
  serie[3] = 4279 * e8 / 161280;
  valida = std::isfinite(F) && std::isfinite(rho0) && std::isfinite(inv_n) && n != 0;
  return valida;
}

double Lambert_m(double phi, double e2) {
  const double s = std::sin(phi);
  return std::cos(phi) / std::sqrt(1 - e2 * s * s);
}

bool Lambert_ECW_Soportado() { return false; }

// ------------------------------------------------------------------------ TBaseLambert

double TBaseLambert::Rho(const TConstantesLambert& c, double t) {
  return c.k0 * c.elipsoide.a * c.F * std::pow(t, c.n);
}

bool TBaseLambert::Recalcula_Base(int datum) {
  lon_origin_rad_ = lon_origin * kGradARad;
  cte_ = TConstantesLambert();
  TElipsoide el;
  if (!Elipsoide_De_Datum(datum, el)) return false;
  return Calcula_Constantes(el, cte_);
}

const TConstantesLambert* TBaseLambert::Constantes(int datum, TConstantesLambert& tmp) const {
  const TDatum* d = Datum_De_Conversion(datum);
  if (d == nullptr) return nullptr;
  if (cte_.valida && cte_.elipsoide.Es_De(*d)) return &cte_;
  TElipsoide el;
  return Elipsoide_De(*d, el) && Calcula_Constantes(el, tmp) ? &tmp : nullptr;
}

bool TBaseLambert::Directa(const TConstantesLambert& c, double lon, double lat, double& x,
                           double& y) const {
  // t^n as one exponential: t = tan(pi/4 - phi/2) ((1 + e sin phi) / (1 - e sin phi))^(e/2),
  // with tan(pi/4 - phi/2) = cos phi / (1 + sin phi) and the power as e atanh(e sin phi).
  if (!Es_Posicion(lon, lat)) return false;
  const double phi = lat * kGradARad;
  const double s = std::sin(phi), co = std::cos(phi);
  // At the North Pole itself cos phi is not exactly 0 in floating point, and t^n of that
  // remainder is far from 0 for a flat cone (1.3 km for parallels 10 and 20): the apex
  // is taken exactly.
  const double u = lat == 90.0 ? 0.0 : co / (1 + s);
  if (!(std::fabs(u) <= 1e10) || u < 0) return false;
  const double e = c.elipsoide.e;
  const double rho = c.kaf * std::exp(c.n * (std::log(u) + e * Atanh(e * s)));
  const double theta = c.n * (lon * kGradARad - lon_origin_rad_);
  const double px = false_easting + rho * std::sin(theta);
  const double py = false_northing + c.rho0 - rho * std::cos(theta);
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  x = px;
  y = py;
  return true;
}

bool TBaseLambert::Inversa(const TConstantesLambert& c, double x, double y, double min_af, double& lon,
                           double& lat) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const double dy = c.rho0 - (y - false_northing);
  const double dx = x - false_easting;
  const double signo = c.n < 0 ? -1.0 : 1.0;
  const double rho = signo * std::sqrt(dx * dx + dy * dy);
  if (std::fabs(c.elipsoide.a * c.F) < min_af) return false;
  const double t = std::pow(rho / c.kaf, c.inv_n);
  const double phi = Lambert_Latitud(t, c);
  // The quadrant of the angle from the central meridian's direction comes from both
  // signs, so points beyond 90 degrees of cone angle come back where they started.
  const double lambda = std::atan2(signo * dx, signo * dy) * c.inv_n + lon_origin_rad_;
  if (!std::isfinite(lambda) || !std::isfinite(phi)) return false;
  lon = lambda * kRadAGrado;
  lat = phi * kRadAGrado;
  return true;
}

// ------------------------------------------------------------------------------- 1SP

TProyeccionLambert_1SP::TProyeccionLambert_1SP() : TProyeccionClonable(kProyLambert1SP) {
  lat_origin = 18;
  lon_origin = -77;
  false_easting = 250000;
  false_northing = 150000;
  Recalcula();
}

void TProyeccionLambert_1SP::Escribe_Parametros(DString& texto) const {
  Anyade_Real(texto, lat_origin);
  Anyade_Real(texto, lon_origin);
  Anyade_Real(texto, false_easting);
  Anyade_Real(texto, false_northing);
  Anyade_Real(texto, k0);
}

bool TProyeccionLambert_1SP::Lee_Parametros(const Vector<DString>& campos) {
  if (campos.Count() < 6) return false;
  double* const destino[] = {&lat_origin, &lon_origin, &false_easting, &false_northing, &k0};
  const double valor[] = {campos[1].ToDouble(), campos[2].ToDouble(), campos[3].ToDouble(),
                          campos[4].ToDouble(), campos[5].ToDouble()};
  return Cambia_Parametros(destino, valor, [this] { return Recalcula(); });
}

bool TProyeccionLambert_1SP::Calcula_Constantes(const TElipsoide& el, TConstantesLambert& c) const {
  const double phi0 = lat_origin * kGradARad;
  c.elipsoide = el;
  c.k0 = k0;
  double t0;
  if (!Lambert_t(phi0, el.e, t0)) return false;
  c.n = std::sin(phi0);
  const double m0 = Lambert_m(phi0, el.e2);
  if (t0 < 1e-5) return false;
  c.F = m0 / (c.n * std::pow(t0, c.n));
  c.rho0 = Rho(c, t0);
  return c.Completa();
}

bool TProyeccionLambert_1SP::Recalcula() { return Recalcula_Base(datum_ >= 0 ? datum_ : -1); }

bool TProyeccionLambert_1SP::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  TConstantesLambert tmp;
  const TConstantesLambert* c = Constantes(datum, tmp);
  return c != nullptr && Directa(*c, in.x, in.y, out.x, out.y);
}

bool TProyeccionLambert_1SP::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  TConstantesLambert tmp;
  const TConstantesLambert* c = Constantes(datum, tmp);
  return c != nullptr && Inversa(*c, in.x, in.y, 1e-6, out.x, out.y);
}

DString TProyeccionLambert_1SP::Nombre_Corto() const { return "Lambert 1SP"; }
DString TProyeccionLambert_1SP::Nombre_Largo() const { return "Lambert 1SP"; }

// ------------------------------------------------------------------------------- 2SP

TProyeccionLambert_2SP::TProyeccionLambert_2SP() : TProyeccionLambert_2SP(kProyLambert2SP) {
  Recalcula();
}

TProyeccionLambert_2SP::TProyeccionLambert_2SP(int tipo) : TProyeccionClonable(tipo) {
  lat_origin = 15;
}

void TProyeccionLambert_2SP::Escribe_Parametros(DString& texto) const {
  Anyade_Real(texto, lat1);
  Anyade_Real(texto, lat2);
  Anyade_Real(texto, lat_origin);
  Anyade_Real(texto, lon_origin);
  Anyade_Real(texto, false_easting);
  Anyade_Real(texto, false_northing);
}

bool TProyeccionLambert_2SP::Lee_Parametros(const Vector<DString>& campos) {
  if (campos.Count() < 7) return false;
  double* const destino[] = {&lat1, &lat2, &lat_origin, &lon_origin, &false_easting, &false_northing};
  const double valor[] = {campos[1].ToDouble(), campos[2].ToDouble(), campos[3].ToDouble(),
                          campos[4].ToDouble(), campos[5].ToDouble(), campos[6].ToDouble()};
  return Cambia_Parametros(destino, valor, [this] { return Recalcula(); });
}

bool TProyeccionLambert_2SP::Lee_Parametros_Ext(const Vector<DString>& campos) {
  if (campos.Count() < 8) return false;
  double* const destino[] = {&lat1, &lat2, &lat_origin, &lon_origin, &false_easting, &false_northing};
  const double l1 = campos[6].ToDouble(), l2 = campos[7].ToDouble();
  const double valor[] = {l1, l2, (l1 + l2) / 2, campos[2].ToDouble(), campos[4].ToDouble(),
                          campos[5].ToDouble()};
  return Cambia_Parametros(destino, valor, [this] { return Recalcula(); });
}

bool TProyeccionLambert_2SP::Calcula_Constantes(const TElipsoide& el, TConstantesLambert& c) const {
  c.elipsoide = el;
  c.k0 = 1;
  const double m1 = Lambert_m(lat1_rad_, el.e2), m2 = Lambert_m(lat2_rad_, el.e2);
  double t1, t2, t0;
  if (!Lambert_t(lat1_rad_, el.e, t1) || !Lambert_t(lat2_rad_, el.e, t2)) return false;
  if (m1 < 0 || m2 < 0 || t1 < 0 || t2 < 0) return false;
  c.n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
  if (!(std::fabs(c.n) >= 1e-8)) return false;
  c.F = m1 / (c.n * std::pow(t1, c.n));
  if (!(std::fabs(c.F) >= 1e-9)) return false;
  if (!Lambert_t(lat0_rad_, el.e, t0)) return false;
  c.rho0 = el.a * c.F * std::pow(t0, c.n);
  return c.Completa();
}

bool TProyeccionLambert_2SP::Recalcula() {
  lat1_rad_ = lat1 * kGradARad;
  lat2_rad_ = lat2 * kGradARad;
  lat0_rad_ = lat_origin * kGradARad;
  return Recalcula_Base(datum_ >= 0 ? datum_ : -1);
}

bool TProyeccionLambert_2SP::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  TConstantesLambert tmp;
  const TConstantesLambert* c = Constantes(datum, tmp);
  return c != nullptr && Directa(*c, in.x, in.y, out.x, out.y);
}

bool TProyeccionLambert_2SP::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  TConstantesLambert tmp;
  const TConstantesLambert* c = Constantes(datum, tmp);
  if (c == nullptr || std::fabs(c->n) < 1e-5) return false;
  if (!Inversa(*c, in.x, in.y, 0.0001, out.x, out.y)) return false;
  out.altitud = in.z;
  return true;
}


DString TProyeccionLambert_2SP::Nombre_Corto() const { return "Lambert 2SP"; }
DString TProyeccionLambert_2SP::Nombre_Largo() const { return "Lambert Conformal Conic"; }
bool TProyeccionLambert_2SP::Seleccionable_Para_Mapa(int) const { return true; }

bool TProyeccionLambert_2SP::Latitudes_Uso(double& sur, double& norte) const {
  const double m = (lat1 + lat2) / 2;
  sur = m - 45 > -90 ? m - 45 : -90;
  norte = m + 45 < 90 ? m + 45 : 90;
  return true;
}

// ------------------------------------------------------------------------ fixed grids

namespace {

constexpr double kParis = 2.337229166666667;
constexpr double kLat1II = 45.898918888888886;
constexpr double kLat2II = 47.696014444444444;

}  // namespace

TProyeccionLambertFija::TProyeccionLambertFija(int tipo, const char* nombre, double p1, double p2,
                                               double p0, double l0, double fe, double fn)
    : TProyeccionLambert_2SP(tipo), nombre_(nombre) {
  datum_ = FindDatumByName("NTF France");
  lat1 = p1;
  lat2 = p2;
  lat_origin = p0;
  lon_origin = l0;
  false_easting = fe;
  false_northing = fn;
  Recalcula();
}

void TProyeccionLambertFija::Escribe_Parametros(DString&) const {}
bool TProyeccionLambertFija::Lee_Parametros(const Vector<DString>&) { return true; }
bool TProyeccionLambertFija::Lee_Parametros_Ext(const Vector<DString>&) { return true; }
DString TProyeccionLambertFija::Nombre_Corto() const { return nombre_; }
DString TProyeccionLambertFija::Nombre_Largo() const { return nombre_; }
bool TProyeccionLambertFija::Admite_Coordenadas() const { return true; }

TProyeccionLambert_I::TProyeccionLambert_I()
    : TProyeccionClonable(kProyLambertI, "France Lambert I", 48.59852277777778, 50.39591166666666, 49.5,
                             kParis, 600000, 1200000) {}

TProyeccionLambert_II::TProyeccionLambert_II()
    : TProyeccionLambert_II(kProyLambertII, "France Lambert II") {}
TProyeccionLambert_II::TProyeccionLambert_II(int tipo, const char* nombre)
    : TProyeccionClonable(tipo, nombre, kLat1II, kLat2II, 46.8, kParis, 600000, 2200000) {}

TProyeccionLambert_III::TProyeccionLambert_III()
    : TProyeccionClonable(kProyLambertIII, "France Lambert III", 43.19929138888889, 44.99609388888889,
                             44.1, kParis, 600000, 3200000) {}

TProyeccionLambert_IV::TProyeccionLambert_IV()
    : TProyeccionClonable(kProyLambertIV, "France Lambert IV", 41.56038777777778, 42.76766333333333,
                             42.165, kParis, 234.358, 4185861.369) {}

TProyeccionLambert_II_etendu::TProyeccionLambert_II_etendu()
    : TProyeccionClonable(kProyLambertIIEtendu, "France Lambert II \xC3\xA9tendu") {}

TProyeccionLambert_Alps::TProyeccionLambert_Alps()
    : TProyeccionClonable(kProyLambertAlps, "Lambert ALPS", kLat1II, kLat2II, 46.8, 12.0, 1000000,
                             2200000) {}
