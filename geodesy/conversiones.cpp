/*
 * Moves positions between geographic, UTM and other registered projections, shifts them between
 * datums, and orders projected points of mixed types. Geographic degrees are the hub: Grados_De
 * brings a point there and refuses an undefined one, and the target projection or the datum shift
 * goes on from the degrees. Cambia_Proyeccion and Cambia_Datum build their result in a local copy
 * and assign it last, which is what leaves the point intact on failure. The comparisons and
 * extremes use these conversions to give both points a common form first.
 */
#include "geodesy/conversiones.h"

#include <cmath>

#include "core/dstring.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "geodesy/zona_utm.h"
#include "services/fichero.h"

namespace {

constexpr double kNorteIndefinido = 99999999.0;

template <class T>
int Compara(T a, T b) {
  // Not-a-number compares as equal to everything, since both tests fail.
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The geographic form of a point, refused when it is undefined (longitude 200 marks an
// unset point) or does not convert.
bool Grados_De(const TPuntoProy& p, TPuntoGrados& g, int datum) {
  TPuntoGrados r;
  if (!p.A_Grados(r, datum)) return false;
  if (!Es_Posicion_Definida(r.x, r.y)) return false;
  g = r;
  return true;
}

bool UTM_De_Grados(const TPuntoGrados& g, TPuntoUTM& out, int datum) {
  DString error;
  return Grados_a_TM(g, out, datum, datum, error);
}

int Resuelve(int datum) { return datum < 0 ? Datum_Actual_Indice() : datum; }

// b brought to a's type (current datum); false when it cannot be.
bool Al_Tipo_De(const TPuntoProy& a, const TPuntoProy& b, TPuntoProy& c) {
  c = b;
  // The type check also ends the recursion in Extremo_X and Extremo_Y: their second call finds
  // equal types and takes the direct branch.
  return Cambia_Proyeccion(c, a.tipo, true, -1) && c.tipo == a.tipo;
}

TPuntoProy Extremo_X(const TPuntoProy& a, const TPuntoProy& b, bool maximo) {
  if (a.tipo != b.tipo) {
    TPuntoProy c;
    return Al_Tipo_De(a, b, c) ? Extremo_X(a, c, maximo) : a;
  }
  if (a.tipo == kProyUTM) {
    TPuntoUTM ua, ub;
    // Both points are UTM here, so A_UTM merely copies fields and its result needs no check.
    A_UTM(a, ua, -1);
    A_UTM(b, ub, -1);
    const int cmp = ua.Compara_X(ub);
    const TPuntoProy& elegido = (maximo ? cmp > 0 : cmp < 0) ? a : b;
    TPuntoProy r = a;
    r.p.x = elegido.p.x;
    r.zona = elegido.zona;
    r.letra = elegido.letra;
    r.tipo = kProyUTM;
    return r;
  }
  // Outside UTM the whole point is returned, with its own y and altitude; on a tie that is b.
  if (maximo) return a.p.x > b.p.x ? a : b;
  return a.p.x < b.p.x ? a : b;
}

double Extremo_Y(const TPuntoProy& a, const TPuntoProy& b, bool maximo) {
  if (a.tipo != b.tipo) {
    TPuntoProy c;
    return Al_Tipo_De(a, b, c) ? Extremo_Y(a, c, maximo) : a.p.y;
  }
  if (maximo) return a.p.y > b.p.y ? a.p.y : b.p.y;
  return a.p.y < b.p.y ? a.p.y : b.p.y;
}

}  // namespace

// -------------------------------------------------------------------------- positions

bool A_UTM(const TPuntoCoord& c, TPuntoUTM& out, int datum) {
  if (!c.Definida()) return false;
  TPuntoGrados g;
  c.A_Grados(g);
  return UTM_De_Grados(g, out, datum);
}

bool Lee_Coord(TPuntoCoord& c, TFicheroQJX& f, bool geografico) {
  if (geografico) {
    double v[3] = {0, 0, 0};
    f.ReadDouble(v[0]).ReadDouble(v[1]).ReadDouble(v[2]);
    // One check covers the three reads, and it comes before the position is touched.
    if (f.HasError()) return false;
    c.lon = v[0];
    c.lat = v[1];
    c.altitud = static_cast<float>(v[2]);
    return true;
  }
  TPuntoUTM u;
  if (!u.Lee(f)) return false;
  c.Desde_UTM(u);
  return true;
}

void Guarda_Coord(const TPuntoCoord& c, TFicheroQJX& f, bool geografico) {
  if (geografico) {
    f.WriteDouble(c.lon).WriteDouble(c.lat).WriteDouble(c.altitud);
    return;
  }
  TPuntoUTM u;
  if (!A_UTM(c, u, -1)) {
    // A northing beyond any zone, which every reader refuses: the position reads back
    // as undefined. Zone and letter stay printable for text files.
    u = TPuntoUTM();
    u.x = 0;
    u.y = kNorteIndefinido;
    u.zona = 1;
    u.letra = 'N';
  }
  // Set after both branches, so the record of an undefined position still carries its altitude.
  u.altitud = c.altitud;
  u.Guarda(f);
}

int Compara_X_Coord(const TPuntoUTM& u, const TPuntoCoord& c) {
  TPuntoUTM cu;
  return A_UTM(c, cu, -1) ? u.Compara_X(cu) : 0;
}

int Compara_Y_Coord(const TPuntoUTM& u, const TPuntoCoord& c) {
  TPuntoUTM cu;
  return A_UTM(c, cu, -1) ? u.Compara_Y(cu) : 0;
}

// ------------------------------------------------------------------- projected points

bool A_UTM(const TPuntoProy& p, TPuntoUTM& out, int datum) {
  // A UTM point is copied as it stands and the datum is not consulted: its coordinates are taken
  // to be on that datum already.
  if (p.tipo == kProyUTM) {
    out.x = p.p.x;
    out.y = p.p.y;
    out.zona = p.zona;
    out.letra = p.letra;
    out.altitud = p.altitud;
    return true;
  }
  TPuntoGrados g;
  return Grados_De(p, g, datum) && UTM_De_Grados(g, out, datum);
}

bool En_Coord(const TPuntoProy& p, TPuntoCoord& out, int datum) {
  TPuntoProy g = p;
  if (!Cambia_Proyeccion(g, 1, true, datum)) return false;
  out.lon = g.p.x;
  out.lat = g.p.y;
  out.altitud = p.altitud;
  out.valor_extra = 0;
  return true;
}

TPuntoCoord A_Coord(const TPuntoProy& p, int datum) {
  TPuntoCoord c;
  En_Coord(p, c, datum);
  return c;
}

bool Cambia_Proyeccion(TPuntoProy& p, int tipo, bool convierte, int datum) {
  if (!convierte) {
    p.tipo = static_cast<signed char>(tipo);
    return true;
  }
  // A point already of the target type succeeds without the test for an undefined position that
  // Grados_De makes, so success alone does not prove the point is defined.
  if (p.tipo == tipo) return true;
  TPuntoGrados g;
  if (!Grados_De(p, g, datum)) return false;
  // Starting from a copy keeps the altitude. The zone and letter are replaced in the UTM branch
  // alone; after a change to another type they are leftovers of the old point.
  TPuntoProy r = p;
  if (tipo == kProyUTM) {
    TPuntoUTM u;
    if (!UTM_De_Grados(g, u, datum)) return false;
    r.p.x = u.x;
    r.p.y = u.y;
    r.zona = u.zona;
    r.letra = u.letra;
  } else if (tipo == kProyLatLon) {
    r.p.x = g.x;
    r.p.y = g.y;
  } else {
    const TProyeccionVirtual* proy = Busca_Proyeccion_Tipo(tipo);
    vector3D v;
    if (proy == nullptr || !proy->Grados_a_Proy(g, v, datum)) return false;
    r.p.x = v.x;
    r.p.y = v.y;
  }
  r.tipo = static_cast<signed char>(tipo);
  p = r;
  return true;
}

bool Cambia_Datum(TPuntoProy& p, int from, int to) {
  // Resolved to real indexes first, so that -1 and the index of the current datum count as the
  // same datum.
  from = Resuelve(from);
  to = Resuelve(to);
  if (from == to) return true;
  TPuntoGrados g;
  if (!Grados_De(p, g, from)) return false;
  // This answers true, so a caller cannot tell from the result that the point was not shifted.
  if (std::fabs(g.y) > 89.9) return true;
  DString error;
  if (!Transforma_Grados_Datum(g, from, to, error)) return false;
  TPuntoProy r = p;
  r.tipo = kProyLatLon;
  r.p.x = g.x;
  r.p.y = g.y;
  r.altitud = static_cast<float>(g.altitud);
  // r is now a geographic point on the target datum, so the way back to the old type uses `to`.
  // For a UTM point the zone is chosen again from the shifted longitude, and a point beside a zone
  // edge can come back in the neighbouring zone.
  if (!Cambia_Proyeccion(r, p.tipo, true, to)) return false;
  p = r;
  return true;
}

bool Pon_Zona_Texto(TPuntoProy& p, const char* zl, bool convierte) {
  if (!convierte) {
    // The bytes are stored as they are, so zl must hold the zone as a number in its first byte,
    // not as printed digits.
    p.zona = zl[0];
    p.letra = zl[1];
    return true;
  }
  TPuntoUTM u;
  if (!A_UTM(p, u, -1)) return false;
  DString error;
  if (!TPuntoUTM::Cambia_Zona(u, zl, error)) return false;
  // Kept aside and restored, so that changing the zone leaves the altitude alone.
  const float altitud = p.altitud;
  p.Desde_UTM(u);
  p.altitud = altitud;
  return true;
}

int Compara_X(const TPuntoProy& a, const TPuntoProy& b) {
  if ((a.tipo == kProyLatLon && b.tipo == kProyLatLon) || (a.tipo == b.tipo && a.tipo != kProyUTM && a.tipo != kProyLatLon))
    return Compara(a.p.x, b.p.x);
  // The order of the arguments decides the measure: a UTM point against a geographic b is compared
  // by longitude, while a geographic point against a UTM b falls through to the UTM forms and is
  // compared by zone first.
  if (b.tipo == kProyLatLon) {
    TPuntoProy c = a;
    return Cambia_Proyeccion(c, 1, true, -1) ? Compara(c.p.x, b.p.x) : 0;
  }
  TPuntoUTM ua, ub;
  if (!A_UTM(a, ua, -1) || !A_UTM(b, ub, -1)) return 0;
  return ua.Compara_X(ub);
}

int Compara_Y(const TPuntoProy& a, const TPuntoProy& b) {
  // Unlike in Compara_X, a geographic b gets no branch of its own: points of different types are
  // compared through UTM northings.
  if (a.tipo == b.tipo && a.tipo != kProyUTM) return Compara(a.p.y, b.p.y);
  TPuntoUTM ua, ub;
  if (!A_UTM(a, ua, -1) || !A_UTM(b, ub, -1)) return 0;
  // From the equator: the two points may lie in bands of different hemispheres.
  return Compara(Norte_Desde_Ecuador(ua.Zona_Letra(), ua.y), Norte_Desde_Ecuador(ub.Zona_Letra(), ub.y));
}

TPuntoProy Minimo_X(const TPuntoProy& a, const TPuntoProy& b) { return Extremo_X(a, b, false); }
TPuntoProy Maximo_X(const TPuntoProy& a, const TPuntoProy& b) { return Extremo_X(a, b, true); }
double Minimo_Y(const TPuntoProy& a, const TPuntoProy& b) { return Extremo_Y(a, b, false); }
double Maximo_Y(const TPuntoProy& a, const TPuntoProy& b) { return Extremo_Y(a, b, true); }
