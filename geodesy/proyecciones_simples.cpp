/*
 * Converts between geographic degrees and geographic, Mercator, polyconic and earth-centred
 * coordinates. The formulas are closed except in the polyconic and ECEF inverses, which iterate.
 * Each conversion makes its checks before it writes to out, so a false answer leaves out as it
 * was. The geographic and Mercator classes share the meridian helpers, which keeps their wrapping
 * and their text form alike. All but ECEF take the semi-major axis from the datum argument.
 */
#include "geodesy/proyecciones_simples.h"

#include <cmath>

#include "geodesy/datum.h"
#include "geodesy/param_proy.h"
#include "geodesy/puntos.h"

namespace {

constexpr double kGradARad = 0.017453292519943295;
constexpr double kRadAGrad = 57.29577951308232;
constexpr double kPiLocal = 3.141592653589793;
constexpr double kMetrosPorGrado = 111323.87156969607;
constexpr double kMargenUso = 90.5;

// A longitude as seen from a central meridian, taken within 180 degrees of it
// (once: enough for positions and for the plane within a turn of it); about
// Greenwich, as it stands.
double Desde_Meridiano(double lon, double meridiano) {
  // With the meridian at 170, a longitude of -175 becomes -345 and then 15, just east of the
  // meridian instead of almost a turn to the west.
  lon -= meridiano;
  if (meridiano != 0 && lon > 180) lon -= 360;
  else if (meridiano != 0 && lon < -180) lon += 360;
  return lon;
}

// Undoes Desde_Meridiano: with the meridian at 170, a plane longitude of 15 gives 185 and then
// -175. Only one turn is removed, so an x far outside the plane still leaves a longitude beyond
// 180.
double Hacia_Meridiano(double lon, double meridiano) {
  lon += meridiano;
  if (meridiano != 0 && lon > 180) lon -= 360;
  else if (meridiano != 0 && lon < -180) lon += 360;
  return lon;
}

// The central meridian followed by ',' when it is not Greenwich (nothing then,
// as before it could be set); field 1 when given, no field: Greenwich.
void Escribe_Meridiano(double meridiano, DString& texto) {
  if (meridiano == 0) return;
  texto.AppendDouble(meridiano);
  texto += ',';
}

bool Lee_Meridiano(const Vector<DString>& campos, double& meridiano) {
  const double m = campos.Count() >= 2 && !campos[1].IsEmpty() ? campos[1].ToDouble() : 0.0;
  // The negated test also refuses NaN, which fails every comparison. The meridian is written only
  // after it, so a refused field leaves the old value.
  if (!(std::fabs(m) <= 180)) return false;
  meridiano = m;
  return true;
}

}  // namespace

// -------------------------------------------------------------------------- geographic

TProyeccionLatLon::TProyeccionLatLon() : TProyeccionClonable(kProyLatLon) { metros_ = 0; }

void TProyeccionLatLon::Escribe_Parametros(DString& texto) const { Escribe_Meridiano(meridiano, texto); }

bool TProyeccionLatLon::Lee_Parametros(const Vector<DString>& campos) { return Lee_Meridiano(campos, meridiano); }

bool TProyeccionLatLon::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  if (!Es_Posicion(in.x, in.y)) return false;
  const double lon = Desde_Meridiano(in.x, meridiano);
  out.x = lon;
  out.y = in.y;
  out.z = in.altitud;
  // On an axis of 6378137 m one degree becomes about 111319.49 m in both directions. x is not
  // shortened with latitude; Factores_Escala_Punto accounts for that.
  if (metros_) {
    const double a = DatumAt(datum).a;
    out.x = lon * a * kGradARad;
    out.y = in.y * a * kGradARad;
  }
  return true;
}

bool TProyeccionLatLon::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  const double k = metros_ ? 1 / (DatumAt(datum).a * kGradARad) : 1.0;
  const double lon = Hacia_Meridiano(in.x * k, meridiano), lat = in.y * k;
  // Tested after the meridian is added back, because the limits apply to the true longitude and
  // not to the one counted from the meridian.
  if (!Es_Posicion(lon, lat)) return false;
  out.x = lon;
  out.y = lat;
  out.altitud = in.z;
  return true;
}

DString TProyeccionLatLon::Nombre_Corto() const { return "Lat/Long"; }
DString TProyeccionLatLon::Nombre_Largo() const { return Texto_Idioma("Mapas", 21); }
void TProyeccionLatLon::Pon_Unidades_Metros(bool metros) { metros_ = metros ? 1 : 0; }
bool TProyeccionLatLon::Admite_Coordenadas() const { return true; }
bool TProyeccionLatLon::Seleccionable_Para_Mapa(int) const { return true; }

void TProyeccionLatLon::Factores_Escala_Punto(const TPuntoCoord& p, double& fx, double& fy) const {
  // The factors turn plane units into ground metres. At latitude 60 in degrees, one unit of x
  // counts 0.5 * 111323.87 = 55661.94 m and one of y 111323.87 m; with the metres flag they are
  // 0.5 and 1.
  const double k = metros_ ? 1.0 : kMetrosPorGrado;
  fx = std::cos(p.lat * kGradARad) * k;
  fy = k;
}

// ---------------------------------------------------------------------------- Mercator

TProyeccionMercator::TProyeccionMercator() : TProyeccionClonable(kProyMercator) {}

void TProyeccionMercator::Escribe_Parametros(DString& texto) const { Escribe_Meridiano(meridiano, texto); }

bool TProyeccionMercator::Lee_Parametros(const Vector<DString>& campos) { return Lee_Meridiano(campos, meridiano); }

bool TProyeccionMercator::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  if (!Es_Posicion(in.x, in.y)) return false;
  const double a = DatumAt(datum).a;
  const double u = std::tan(kPiLocal / 4 + in.y * kGradARad / 2);
  // The tangent is 1 at the equator, giving y = 0, and 3.732 at latitude 60, giving y = 1.317 a.
  // It nears 0 at the south pole, where the logarithm has no finite value, so the threshold stops
  // short of it.
  if (u < 1e-9) return false;
  out.x = a * (Desde_Meridiano(in.x, meridiano) * kGradARad);
  out.y = a * std::log(u);
  out.z = in.altitud;
  return true;
}

bool TProyeccionMercator::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  const double r = 1 / DatumAt(datum).a;
  const double w = in.y * r;
  // The bound keeps exp(w) finite (a double overflows near 709), and its negated form refuses NaN
  // as well. x needs a test of its own because w depends on y alone.
  if (!(std::fabs(w) <= 500) || !std::isfinite(in.x)) return false;
  out.x = Hacia_Meridiano(in.x * r * kRadAGrad, meridiano);
  // The factor is twice kRadAGrad, since the latitude is 2 atan(exp(w)) - pi/2. For w = 0, atan(1)
  // equals pi/4 and the latitude is 0.
  out.y = (std::atan(std::exp(w)) - kPiLocal / 4) * 114.59155902616465;
  out.altitud = in.z;
  return true;
}

DString TProyeccionMercator::Nombre_Corto() const { return "Mercator"; }
DString TProyeccionMercator::Nombre_Largo() const { return Texto_Idioma("Mapas", 22); }
bool TProyeccionMercator::Seleccionable_Para_Mapa(int) const { return true; }

void TProyeccionMercator::Factores_Escala_Punto(const TPuntoCoord& p, double& fx, double& fy) const {
  // Mercator stretches both axes by 1 / cos(lat), so a plane metre at latitude 60 is half a metre
  // on the ground in either direction.
  fx = fy = std::cos(p.lat * kGradARad);
}

// --------------------------------------------------------------------------- polyconic

TProyeccionPolyconic::TProyeccionPolyconic() : TProyeccionClonable(kProyPolyconic) {}

void TProyeccionPolyconic::Escribe_Parametros(DString& texto) const {
  // Written even when it is 0, unlike the Mercator's meridian, because Lee_Parametros refuses a
  // text without field 1.
  texto.AppendDouble(lon_origin);
  texto += ',';
}

bool TProyeccionPolyconic::Lee_Parametros(const Vector<DString>& campos) {
  if (campos.Count() < 2) return false;
  lon_origin = campos[1].ToDouble();
  return true;
}

bool TProyeccionPolyconic::Lee_Parametros_Ext(const Vector<DString>& campos) {
  if (campos.Count() < 3) return false;
  // The central meridian is field 2 here, as in the transverse Mercator's foreign setup, while the
  // program's own form has it in field 1.
  lon_origin = campos[2].ToDouble();
  return true;
}

bool TProyeccionPolyconic::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  if (!Es_Posicion(in.x, in.y)) return false;
  const double a = DatumAt(datum).a;
  const double phi = in.y * kGradARad;
  const double dlam = (in.x - lon_origin) * kGradARad;
  double x, y;
  // 1 / tan(phi) has no bound at the equator. The limit of the general formula is used there: x =
  // dlam, and y is the offset alone.
  if (std::fabs(phi) <= 1e-10) {
    x = dlam;
    y = kPiLocal;
  } else {
    const double c = 1 / std::tan(phi);
    const double E = dlam * std::sin(phi);
    x = std::sin(E) * c;
    y = (1 - std::cos(E)) * c + phi + kPiLocal;
  }
  out.x = a * x;
  out.y = a * y;
  return true;
}

bool TProyeccionPolyconic::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  const double a = DatumAt(datum).a;
  const double xp = in.x / a;
  const double yp = in.y / a;
  // With the offset taken off, A is 0 on the equator, which needs its own branch because the loop
  // divides by tan(phi).
  const double A = yp - kPiLocal;
  double phi, lam;
  if (std::fabs(A) <= 1e-10) {
    phi = 0;
    lam = xp;
  } else {
    const double B = xp * xp + A * A;
    // On the central meridian xp is 0 and A is already the latitude: the first correction comes
    // out as 0 and the loop ends. Elsewhere A is only the starting value.
    phi = A;
    bool asentada = false;
    for (int i = 0; i < 10 && !asentada; ++i) {
      const double T = std::tan(phi);
      const double d = (A * (phi * T + 1) - phi - 0.5 * (phi * phi + B) * T) / ((phi - A) / T - 1);
      phi -= d;
      // Negated so that a NaN correction ends the loop too; the isfinite test below then refuses
      // the point.
      asentada = !(std::fabs(d) > 1e-10);
    }
    if (!asentada) return false;
    // Solves x = sin(E) / tan(phi) for E = lam sin(phi). An argument beyond 1 makes asin return
    // NaN, which the next test refuses.
    lam = std::asin(xp * std::tan(phi)) / std::sin(phi);
  }
  if (!std::isfinite(phi) || !std::isfinite(lam)) return false;
  out.x = lam * kRadAGrad + lon_origin;
  out.y = phi * kRadAGrad;
  return true;
}

DString TProyeccionPolyconic::Nombre_Corto() const { return "Polyconic"; }
DString TProyeccionPolyconic::Nombre_Largo() const { return "Polyconic"; }

void TProyeccionPolyconic::Lista_Parametros(VectorP<TParamProy>& lista, int) {
  TParamProy::Anyade_Real(lista, &lon_origin, "Lon Origin", 0);
}

bool TProyeccionPolyconic::Recalcula() {
  lon_origin_rad = lon_origin * kGradARad;
  return true;
}

bool TProyeccionPolyconic::Seleccionable_Para_Mapa(int) const { return true; }

bool TProyeccionPolyconic::Longitudes_Uso(double& oeste, double& este) const {
  // The limits are not wrapped at 180, so oeste stays below este: a meridian of 170 gives 79.5 and
  // 260.5.
  oeste = lon_origin - kMargenUso;
  este = lon_origin + kMargenUso;
  return true;
}

// -------------------------------------------------------------------------------- ECEF

TProyeccionECEF::TProyeccionECEF(int tipo) : TProyeccionClonable(tipo) {
  esfera = tipo == kProyECEFEsfera ? 1 : 0;
}

bool TProyeccionECEF::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int) const {
  if (!Es_Posicion(in.x, in.y) || !std::isfinite(in.altitud)) return false;
  const TDatum& d = DatumAt(0);
  const double e2 = esfera ? 0.0 : d.e2;
  const double phi = in.y * kGradARad, lam = in.x * kGradARad;
  const double s = std::sin(phi), c = std::cos(phi);
  // N grows from a at the equator to a / sqrt(1 - e2) at the poles. With e2 = 0 it is a
  // everywhere, so the same formulas serve the sphere.
  const double N = d.a / std::sqrt(1 - e2 * s * s);
  const double h = in.altitud;
  out.x = (N + h) * c * std::cos(lam);
  out.y = (N + h) * c * std::sin(lam);
  out.z = (N * (1 - e2) + h) * s;
  return true;
}

bool TProyeccionECEF::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int) const {
  if (!std::isfinite(in.x) || !std::isfinite(in.y) || !std::isfinite(in.z)) return false;
  const TDatum& d = DatumAt(0);
  const double e2 = esfera ? 0.0 : d.e2;
  const double lam = std::atan2(in.y, in.x);
  const double p = std::sqrt(in.x * in.x + in.y * in.y);
  // Exact for a point on the ellipsoid itself, where z / p = (1 - e2) tan(phi). Altitude makes it
  // approximate, and the loop corrects it; on the sphere the first round already changes nothing.
  double phi = std::atan2(in.z, p * (1 - e2));
  for (int i = 0; i < 20; ++i) {
    const double s = std::sin(phi);
    const double N = d.a / std::sqrt(1 - e2 * s * s);
    const double siguiente = std::atan2(in.z + e2 * N * s, p);
    const double cambio = std::fabs(siguiente - phi);
    phi = siguiente;
    if (cambio < 4.84813681109536e-10) break;
  }
  // N is computed again from the final phi, as the one in the loop belongs to the latitude of the
  // round before.
  const double s = std::sin(phi), c = std::cos(phi);
  const double N = d.a / std::sqrt(1 - e2 * s * s);
  // p / cos(phi) loses all precision towards the poles; |Z| / sin|phi| towards the equator.
  const double h = std::fabs(phi) <= kPiLocal / 4 ? p / c - N : std::fabs(in.z) / std::fabs(s) - N * (1 - e2);
  out.x = lam * kRadAGrad;
  out.y = phi * kRadAGrad;
  out.altitud = h;
  return true;
}

DString TProyeccionECEF::Nombre_Corto() const { return "ECEF"; }
DString TProyeccionECEF::Nombre_Largo() const { return "Earth Centered Proyection, XYZ"; }
bool TProyeccionECEF::Admite_Coordenadas() const { return true; }
bool TProyeccionECEF::Seleccionable_Para_Mapa(int) const { return true; }
