/*
 * Compares, clamps, stores and converts the program's points: geographic, UTM, and points of any
 * projection tagged with a type code. TPuntoGrados is the common form that changes of datum, zone
 * or projection pass through. UTM goes through the transverse Mercator functions; a tagged point
 * of another type needs a projection object from Busca_Proyeccion_Tipo, which finds none until
 * Pon_Buscador_Proyeccion has installed a finder.
 */
#include "geodesy/conversiones.h"
#include "geodesy/puntos.h"

#include <atomic>
#include <cmath>

#include "geodesy/datum.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/tm_serie.h"
#include "geodesy/zona_utm.h"
#include "services/fichero.h"

namespace {

template <class T>
int Compara(T a, T b) {
  // NaN compares as equal to everything, since both tests are false.
  return a < b ? -1 : (a > b ? 1 : 0);
}

template <class T>
T Limita(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Atomic, so a finder can be installed while other threads look projections up.
std::atomic<BuscadorProyeccion> g_buscador{nullptr};

}  // namespace

// ------------------------------------------------------------------------ TPuntoCoord

bool TPuntoCoord::Definida() const { return Es_Posicion_Definida(lon, lat); }

bool TPuntoCoord::Valida() const {
  if (!(std::fabs(lon) <= 182 && std::fabs(lat) <= 92)) return false;
  // A point counts as unset only when both coordinates are near 0; longitude 0 with latitude 51 is
  // valid.
  return !(std::fabs(lon) < 0.000001 && std::fabs(lat) < 0.000001);
}

int TPuntoCoord::A_Grados(TPuntoGrados& out) const {
  out.x = lon;
  out.y = lat;
  out.altitud = altitud;
  return 1;
}

void TPuntoCoord::Desde_Grados(const TPuntoGrados& g) {
  lon = g.x;
  lat = g.y;
  altitud = static_cast<float>(g.altitud);
}

int TPuntoCoord::Compara_Lon(const TPuntoCoord& o) const { return Compara(lon, o.lon); }
int TPuntoCoord::Compara_Lat(const TPuntoCoord& o) const { return Compara(lat, o.lat); }

// Equal longitudes give b, here and in Mayor_Lon.
TPuntoCoord TPuntoCoord::Menor_Lon(const TPuntoCoord& a, const TPuntoCoord& b) {
  return a.lon < b.lon ? a : b;
}

TPuntoCoord TPuntoCoord::Mayor_Lon(const TPuntoCoord& a, const TPuntoCoord& b) {
  return a.lon > b.lon ? a : b;
}

void TPuntoCoord::Limita_Lat() { lat = Limita(lat, -90.0, 90.0); }
void TPuntoCoord::Limita_Lon() { lon = Limita(lon, -180.0, 180.0); }

int TPuntoCoord::A_UTM(TPuntoUTM& out, int datum) const { return ::A_UTM(*this, out, datum) ? 1 : 0; }

void TPuntoCoord::Desde_UTM(const TPuntoUTM& u) {
  TPuntoGrados g;
  DString error;
  if (TM_a_Grados(u, g, -1, -1, error)) {
    lon = g.x;
    lat = g.y;
  } else {
    // Nothing is returned, so a failure shows only in this longitude. The altitude is copied
    // either way.
    lon = kLonIndefinida;
    lat = 0.0;
  }
  altitud = u.altitud;
}

void TPuntoCoord::Cambia_Datum(int from, int to) {
  // Negative indexes are resolved before the comparison: with datum 3 current, from -1 to 3 is no
  // change. Points within 0.1 degree of a pole are also left as they are.
  const int actual = Datum_Actual_Indice();
  if (from < 0) from = actual;
  if (to < 0) to = actual;
  if (from == to || std::fabs(lat) > 89.9) return;
  TPuntoGrados g;
  A_Grados(g);
  DString error;
  // On failure the point keeps its coordinates. After a success only longitude and latitude are
  // taken from g, so the altitude stays.
  if (!Transforma_Grados_Datum(g, from, to, error)) return;
  lon = g.x;
  lat = g.y;
}

// ----------------------------------------------------------------------- TPuntoGrados

bool TPuntoGrados::Lee(TFicheroQJX& f) {
  // Read into locals, so an error in any of the three leaves the point unchanged.
  double v[3] = {0, 0, 0};
  f.ReadDouble(v[0]).ReadDouble(v[1]).ReadDouble(v[2]);
  if (f.HasError()) return false;
  x = v[0];
  y = v[1];
  altitud = v[2];
  return true;
}

void TPuntoGrados::Guarda(TFicheroQJX& f) const { f.WriteDouble(x).WriteDouble(y).WriteDouble(altitud); }

// -------------------------------------------------------------------------- TPuntoUTM

int TPuntoUTM::Compara_X(const TPuntoUTM& o) const {
  // x has meaning only within a zone, so the zone is ordered first: x = 700000 in zone 30 comes
  // before x = 200000 in zone 31.
  const int z = Compara(Numero_Zona(), o.Numero_Zona());
  return z != 0 ? z : Compara(x, o.x);
}

int TPuntoUTM::Compara_Y(const TPuntoUTM& o) const { return Compara(y, o.y); }

bool TPuntoUTM::Igual(const TPuntoUTM& o) const { return x == o.x && y == o.y && zona == o.zona; }

void TPuntoUTM::Limita() {
  // Taking the northing from the equator off y leaves the false northing fn. The clamp acts on the
  // distance from the equator, with the same limit on both sides, and fn is then added back.
  const double fn = y - Norte_Desde_Ecuador(Zona_Letra(), y);
  y = fn + ::Limita(y - fn, -kMaxNorteUTM, kMaxNorteUTM);
}

void TPuntoUTM::Suma(const vector2D& d, double dalt) {
  x += d.x;
  y += d.y;
  altitud = static_cast<float>(altitud + dalt);
}

bool TPuntoUTM::Lee(TFicheroQJX& f) {
  TPuntoUTM u;
  // The order and widths must match Guarda below, or the fields after the first difference are
  // misread.
  f.ReadDouble(u.x).ReadDouble(u.y).ReadFloat(u.altitud).ReadChar(u.zona).ReadChar(u.letra);
  if (f.HasError()) return false;
  *this = u;
  return true;
}

void TPuntoUTM::Guarda(TFicheroQJX& f) const {
  f.WriteDouble(x).WriteDouble(y).WriteFloat(altitud).WriteChar(zona).WriteChar(letra);
}

void TPuntoUTM::Texto_Zona(DString& out) const {
  if (zona == 0 && letra == 0) {
    out.Clear();
    return;
  }
  out.Format("%02d%c", Numero_Zona(), letra);
}

int TPuntoUTM::Desde_Texto(const DString& tx, const DString& ty, int zone, char hemisferio) {
  x = tx.ToDouble();
  y = ty.ToDouble();
  zona = static_cast<char>(zone);
  Pon_Letra_Hemisferio(Zona_Letra(), hemisferio);
  return 1;
}

bool TPuntoUTM::Cambia_Zona(TPuntoUTM& p, const char* zl, DString& error) {
  // Only the zone number decides: a point already in that zone keeps its letter even when zl[1]
  // differs.
  if (p.zona == zl[0]) return true;
  TPuntoGrados g;
  TPuntoUTM u;
  // The result goes to u first, so p is unchanged if either half fails.
  if (!TM_a_Grados(p, g, -1, -1, error) || !Grados_a_TM(g, u, -1, -1, error, zl)) return false;
  p = u;
  return true;
}

void TPuntoUTM::Pon_Letra_Zona(const char* zl) {
  if (zona == zl[0]) return;
  // The error text is dropped; a failed conversion leaves the point in its old zone.
  DString error;
  Cambia_Zona(*this, zl, error);
}

// ------------------------------------------------------------------------- TPuntoProy

void TPuntoProy::Desde_Coord(const TPuntoCoord& c) {
  tipo = kProyLatLon;
  p.x = c.lon;
  p.y = c.lat;
  altitud = c.altitud;
}

void TPuntoProy::Desde_Grados(const TPuntoGrados& g) {
  tipo = kProyLatLon;
  p.x = g.x;
  p.y = g.y;
  altitud = static_cast<float>(g.altitud);
}

void TPuntoProy::Desde_UTM(const TPuntoUTM& u) {
  tipo = kProyUTM;
  p.x = u.x;
  p.y = u.y;
  zona = u.zona;
  letra = u.letra;
  altitud = u.altitud;
}

void TPuntoProy::Limita() {
  if (tipo == kProyLatLon) p.y = ::Limita(p.y, -90.0, 90.0);
  else if (tipo == kProyUTM) {
    const char zl[2] = {zona, letra};
    const double fn = p.y - Norte_Desde_Ecuador(zl, p.y);
    p.y = fn + ::Limita(p.y - fn, -kMaxNorteUTM, kMaxNorteUTM);
  }
}

void TPuntoProy::Limita_Geografico() {
  if (tipo == kProyLatLon) {
    p.x = ::Limita(p.x, -180.0, 180.0);
  } else if (tipo == kProyUTM) {
    // Plain char is unsigned on some platforms, where a negative zone would read as a large one.
    // Zone -3 becomes 1 with x west of the central meridian's 500000, and zone 61 becomes 60 with
    // x east of it; zone 0 stays.
    const int z = static_cast<signed char>(zona);
    if (z < 0) {
      zona = 1;
      p.x = 250000.0;
    } else if (z > 60) {
      zona = 60;
      p.x = 750000.0;
    }
  }
}

bool TPuntoProy::Es_Plausible() const {
  if (tipo == kProyLatLon) return Es_Posicion_Definida(p.x, p.y);
  return std::fabs(p.x) > 0.001 || std::fabs(p.y) > 0.001;
}

bool TPuntoProy::A_Grados(TPuntoGrados& out, int datum) const {
  if (tipo == kProyLatLon) {
    if (!Es_Posicion(p.x, p.y)) return false;
    out.x = p.x;
    out.y = p.y;
    out.altitud = altitud;
    return true;
  }
  if (tipo == kProyUTM) {
    TPuntoUTM u;
    u.x = p.x;
    u.y = p.y;
    u.zona = zona;
    u.letra = letra;
    u.altitud = altitud;
    DString error;
    return TM_a_Grados(u, out, datum, datum, error);
  }
  const TProyeccionVirtual* proy = Busca_Proyeccion_Tipo(tipo);
  if (proy == nullptr) return false;
  TPuntoGrados g;
  // z goes in as 0 and the point's own altitude is put back afterwards, as projections differ in
  // what they do with it.
  if (!proy->Proy_a_Grados(vector3D(p.x, p.y, 0), g, datum)) return false;
  g.altitud = altitud;
  out = g;
  return true;
}

int TPuntoProy::A_UTM(TPuntoUTM& out, int datum) const { return ::A_UTM(*this, out, datum) ? 1 : 0; }

void Pon_Buscador_Proyeccion(BuscadorProyeccion buscador) { g_buscador.store(buscador); }

const TProyeccionVirtual* Busca_Proyeccion_Tipo(int tipo) {
  // Loaded once, so another thread changing the finder cannot slip a null in between the test and
  // the call.
  const BuscadorProyeccion b = g_buscador.load();
  return b != nullptr ? b(tipo) : nullptr;
}
