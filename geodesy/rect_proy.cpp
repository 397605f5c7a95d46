#include "geodesy/rect_proy.h"

#include <cstdio>

#include <cmath>
#include <utility>

#include "geodesy/caja_grados.h"
#include "geodesy/conversiones.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/zona_utm.h"

namespace {

constexpr double kGradRad = 0.017453292519943295;

TPuntoProy Proy_UTM(const TPuntoUTM& u) {
  TPuntoProy p;
  p.Desde_UTM(u);
  return p;
}

TPuntoCoord Coord(double lon, double lat) {
  TPuntoCoord c;
  c.lon = lon;
  c.lat = lat;
  return c;
}

// Northings of UTM corners are ordered and averaged from the equator: the corners of a
// box across it carry band letters of both hemispheres, whose northings count from
// different origins.
double Norte_Ecuador(const TPuntoUTM& u) { return Norte_Desde_Ecuador(u.Zona_Letra(), u.y); }

double Norte_Ecuador(const TPuntoProy& q) {
  const char zl[2] = {q.zona, q.letra};
  return q.tipo == kProyUTM ? Norte_Desde_Ecuador(zl, q.p.y) : q.p.y;
}

// Stores a northing from the equator in the frame of the corner's own band letter.
void Pon_Norte_Ecuador(TPuntoProy& q, double y) {
  const char zl[2] = {q.zona, q.letra};
  q.p.y = q.tipo == kProyUTM && Es_Banda_Sur(zl) ? y + 10000000.0 : y;
}

// The second UTM point re-expressed in the zone of the first (unchanged when the zone
// numbers agree); false when it cannot be.
bool En_Zona_De(const TPuntoUTM& a, TPuntoUTM& b) {
  DString error;
  return TPuntoUTM::Cambia_Zona(b, a.Zona_Letra(), error);
}

}  // namespace

void TRectProy::Desde_Coords(const TPuntoCoord& a, const TPuntoCoord& b) {
  p1.Desde_Coord(a);
  p1.Limita();
  p2.Desde_Coord(b);
  p2.Limita();
  valida = 1;
}

void TRectProy::Extiende(const TPuntoCoord& c, double margen, bool solo_validas) {
  if (solo_validas && !c.Valida()) return;
  if (!valida) {
    p1.Desde_Coord(c);
    p2 = p1;
    valida = 1;
  }
  TPuntoProy P(c);
  if (!Cambia_Proyeccion(P, p1.tipo, true, -1)) return;
  // A box across 180 degrees (its east edge past 180) takes a longitude the
  // shorter way: west of its west edge, or east past 180.
  if (p1.tipo == kProyLatLon && p2.tipo == kProyLatLon && P.tipo == kProyLatLon && p2.p.x > 180.0 &&
      std::fmax(p2.p.x, P.p.x + 360) - std::fmin(p1.p.x, P.p.x + 360) <
          std::fmax(p2.p.x, P.p.x) - std::fmin(p1.p.x, P.p.x))
    P.p.x += 360;
  const float alt1 = p1.altitud, alt2 = p2.altitud;
  if (margen < 0.1) {
    const TPuntoProy a1 = p1, a2 = p2;
    p1 = Minimo_X(P, a1);
    p2 = Maximo_X(P, a2);
    p1.altitud = alt1;
    p2.altitud = alt2;
    if (a1.tipo == kProyUTM && a2.tipo == kProyUTM) {
      Pon_Norte_Ecuador(p1, std::fmin(Norte_Ecuador(P), Norte_Ecuador(a1)));
      Pon_Norte_Ecuador(p2, std::fmax(Norte_Ecuador(P), Norte_Ecuador(a2)));
    } else {
      p1.p.y = Minimo_Y(P, a1);
      p2.p.y = Maximo_Y(P, a2);
    }
  } else {
    TPuntoUTM U;
    if (!A_UTM(P, U, -1)) return;
    if (!Dentro_Con_Margen(U, margen)) {
      if (!Cambia_Proyeccion(p1, 0, true, -1) || !Cambia_Proyeccion(p2, 0, true, -1)) return;
      Extiende_UTM(U, margen, alt1, alt2);
    }
  }
  if (c.altitud < p1.altitud) p1.altitud = c.altitud;
  if (c.altitud > p2.altitud) p2.altitud = c.altitud;
  if (solo_validas) {
    p1.Limita();
    p2.Limita();
  }
}

// Most points of a long list fall inside the box already: when the square
// around the point lies inside a box of the point's own zone, north of the
// equator (where northings need no change of origin), taking it in would give
// back the same corners, and the comparisons below are skipped.
bool TRectProy::Dentro_Con_Margen(const TPuntoUTM& u, double margen) const {
  if (p1.tipo != kProyUTM || p2.tipo != kProyUTM || u.zona != p1.zona || u.zona != p2.zona) return false;
  const char zl[2] = {u.zona, u.letra}, zl1[2] = {p1.zona, p1.letra}, zl2[2] = {p2.zona, p2.letra};
  if (Es_Banda_Sur(zl) || Es_Banda_Sur(zl1) || Es_Banda_Sur(zl2)) return false;
  // The same sums the widening makes.
  const double oeste = u.x - margen, este = oeste + 2 * margen;
  return oeste >= p1.p.x && este <= p2.p.x && u.y - margen >= p1.p.y && u.y + margen <= p2.p.y;
}

void TRectProy::Extiende_UTM(TPuntoUTM U, double margen, float alt1, float alt2) {
  const TPuntoProy a1 = p1, a2 = p2;
  const TPuntoUTM V = U;
  U.x -= margen;
  p1 = Minimo_X(Proy_UTM(U), a1);
  U.x += 2 * margen;
  p2 = Maximo_X(Proy_UTM(U), a2);
  p1.altitud = alt1;
  p2.altitud = alt2;
  const double v = Norte_Ecuador(V);
  Pon_Norte_Ecuador(p1, std::fmin(v - margen, Norte_Ecuador(a1)));
  Pon_Norte_Ecuador(p2, std::fmax(v + margen, Norte_Ecuador(a2)));
}

void TRectProy::Extiende_Proy(const TPuntoProy& p, double margen, bool solo_validas) {
  TPuntoCoord c;
  if (En_Coord(p, c, -1)) Extiende(c, margen, solo_validas);
}

bool TRectProy::Extiende_Rect(const TRectProy& o) {
  if (!o.valida) return false;
  // A box across 180 degrees holds this one the shorter way round (its east
  // corner, past 180, is no position to take in).
  if (valida && o.p1.tipo == kProyLatLon && o.p2.tipo == kProyLatLon && o.p2.p.x > 180.0 &&
      !(p1.tipo == kProyLatLon && p2.tipo == kProyLatLon && p2.p.x > 180.0)) {
    TRectProy r = o;
    r.Extiende_Rect(*this);
    *this = r;
    return true;
  }
  TPuntoCoord c;
  if (En_Coord(o.p1, c, -1)) Extiende_Esquina(c);
  if (En_Coord(o.p2, c, -1)) Extiende_Esquina(c);
  return true;
}

bool TRectProy::Extiende_Caja(const TCajaGrados& c) {
  if (!c.Valida()) return false;
  Extiende_Esquina(Coord(c.lon_min, c.lat_min));
  Extiende_Esquina(Coord(c.lon_max, c.lat_max));
  return true;
}

// A box's corner is a place: at 0 degrees, 0 degrees too, which a lone
// position takes for one never set.
void TRectProy::Extiende_Esquina(const TPuntoCoord& c) {
  if (!(std::fabs(c.lon) <= 182 && std::fabs(c.lat) <= 92)) return;
  Extiende(c, 0, false);
  p1.Limita();
  p2.Limita();
}

bool TRectProy::Contiene(const TPuntoCoord& c) const {
  if (!valida) return false;
  if (p1.tipo == kProyUTM && p2.tipo == kProyUTM && p1.zona == p2.zona) {
    TPuntoUTM u, u1, u2;
    if (!A_UTM(c, u, -1) || !A_UTM(p1, u1, -1) || !A_UTM(p2, u2, -1)) return false;
    if (!En_Zona_De(u1, u)) return false;
    const double y = Norte_Ecuador(u);
    return u.Compara_X(u1) >= 0 && u.Compara_X(u2) <= 0 && y >= Norte_Ecuador(u1) && y <= Norte_Ecuador(u2);
  }
  const TPuntoProy P(c);
  return Compara_X(P, p1) >= 0 && Compara_X(P, p2) <= 0 && Compara_Y(P, p1) >= 0 && Compara_Y(P, p2) <= 0;
}

bool TRectProy::Solapa(const TRectProy& o) const {
  if (!valida || !o.valida) return false;
  TPuntoProy o1 = o.p1, o2 = o.p2;
  // A corner that does not convert keeps its own type; the orderings compare mixed
  // types through UTM.
  Cambia_Proyeccion(o1, p1.tipo, true, -1);
  Cambia_Proyeccion(o2, p1.tipo, true, -1);
  return !(Compara_X(o2, p1) < 0 || Compara_X(p2, o1) < 0 || Compara_Y(o2, p1) < 0 || Compara_Y(p2, o1) < 0);
}

void TRectProy::Ordena() {
  if (Cruza_Zonas() || p1.tipo != kProyUTM) {
    if (p1.p.x > p2.p.x) std::swap(p1.p.x, p2.p.x);
  } else {
    TPuntoUTM u1, u2;
    A_UTM(p1, u1, -1);
    A_UTM(p2, u2, -1);
    if (u1.Compara_X(u2) > 0) std::swap(p1, p2);
  }
  const double y1 = Norte_Ecuador(p1), y2 = Norte_Ecuador(p2);
  if (p1.tipo == kProyUTM && p2.tipo == kProyUTM) {
    if (y1 > y2) {
      Pon_Norte_Ecuador(p1, y2);
      Pon_Norte_Ecuador(p2, y1);
    }
  } else if (p1.p.y > p2.p.y) {
    std::swap(p1.p.y, p2.p.y);
  }
  p1.Limita();
  p2.Limita();
}

bool TRectProy::Centro(TPuntoCoord& out) const {
  if (!valida) return false;
  if (Cruza_Zonas() || p1.tipo != kProyUTM) {
    TPuntoGrados g1, g2;
    if (!p1.A_Grados(g1, -1) || !p2.A_Grados(g2, -1)) return false;
    // A box across 180 degrees has its east edge past 180: its middle is a
    // longitude within 180 degrees all the same.
    out = Coord(std::remainder((g1.x + g2.x) / 2, 360.0), (g1.y + g2.y) / 2);
    return true;
  }
  TPuntoUTM u1, u2;
  if (!A_UTM(p1, u1, -1) || !A_UTM(p2, u2, -1) || !En_Zona_De(u1, u2)) return false;
  TPuntoUTM c = u1;
  c.x = (u1.x + u2.x) / 2;
  c.y = (Norte_Ecuador(u1) + Norte_Ecuador(u2)) / 2;
  if (Es_Banda_Sur(c.Zona_Letra())) c.y += 10000000.0;
  TPuntoCoord r;
  r.Desde_UTM(c);
  if (!r.Definida()) return false;
  out = r;
  return true;
}

double TRectProy::Ancho() const {
  if (!valida) return 0;
  if (Cruza_Zonas() || p1.tipo != kProyUTM) {
    TPuntoGrados g1, g2;
    if (!p1.A_Grados(g1, -1) || !p2.A_Grados(g2, -1)) return -1.0;
    double ref = 0;
    if (g1.y * g2.y > 0) ref = std::fabs(g1.y) < std::fabs(g2.y) ? g1.y : g2.y;
    return std::cos(ref * kGradRad) * DatumAt(-1).a * std::fabs(g1.x - g2.x) * kGradRad;
  }
  TPuntoUTM u1, u2;
  if (!A_UTM(p1, u1, -1) || !A_UTM(p2, u2, -1) || !En_Zona_De(u1, u2)) return -1.0;
  return std::fabs(u1.x - u2.x);
}

double TRectProy::Alto() const {
  if (!valida) return 0;
  TPuntoUTM u1, u2;
  if (!A_UTM(p1, u1, -1) || !A_UTM(p2, u2, -1)) return 0;
  // Northings from the equator, so that a box across it is measured as one piece.
  Quita_Falso_Norte(u1);
  Quita_Falso_Norte(u2);
  return std::fabs(u1.y - u2.y);
}

double TRectProy::Lado_Mayor() const {
  if (!valida) return 0;
  return std::fmax(Ancho(), Alto());
}

bool TRectProy::Es_Pequenyo() const { return valida && Ancho() < 50.0 && Alto() < 50.0; }

void TRectProy::Amplia(double margen) {
  double margen_x = margen;
  if (p1.tipo != kProyUTM) {
    margen = margen * 57.29577951308232 * 1.5873015873015874e-07;
    margen_x = margen;
    // A degree of longitude shrinks with the cosine of the latitude: taken at
    // the side nearer a pole, every point of the box gets the whole margin.
    // Within a metre of a pole the margin is half the globe.
    if (p1.tipo == kProyLatLon) {
      const double polar = std::fmin(std::fmax(std::fabs(p1.p.y), std::fabs(p2.p.y)), 90.0);
      const double coseno = std::cos(polar * kGradRad);
      margen_x = coseno * 180.0 > margen ? margen / coseno : 180.0;
    }
  }
  p1.p.x -= margen_x;
  p2.p.x += margen_x;
  p1.p.y -= margen;
  p2.p.y += margen;
  p1.Limita();
  p2.Limita();
}

double TRectProy::Desnivel() const { return std::fabs(p1.altitud - p2.altitud); }

bool TRectProy::Cruza_Zonas() const {
  if (p1.tipo == kProyLatLon) return true;
  TPuntoUTM u1, u2;
  if (!A_UTM(p1, u1, -1) || !A_UTM(p2, u2, -1)) return true;
  return std::abs(u1.Numero_Zona() - u2.Numero_Zona()) > 2;
}

bool TRectProy::Es_Vacio() const { return p1.Es_Vacio() || p2.Es_Vacio(); }

void TRectProy::Esquinas(TPuntoCoord (&out)[4]) const {
  out[0] = A_Coord(p1, -1);
  out[2] = A_Coord(p2, -1);
  out[1] = out[0];
  out[1].lon = out[2].lon;
  out[3] = out[2];
  out[3].lon = out[0].lon;
}

void TRectProy::Esquina_NO(TPuntoCoord& out) const {
  TPuntoProy q = p1;
  q.p.y = p2.p.y;
  out = A_Coord(q, -1);
}

void TRectProy::Esquina_SE(TPuntoCoord& out) const {
  TPuntoProy q = p2;
  q.p.y = p1.p.y;
  out = A_Coord(q, -1);
}

void TRectProy::Limites(TLimitesGrados& out) const {
  TPuntoCoord no, se;
  Esquina_NO(no);
  Esquina_SE(se);
  out.oeste = no.lon;
  out.este = se.lon;
  out.norte = no.lat;
  out.sur = se.lat;
}

bool TRectProy::Limites_WGS84(TLimitesGrados& out) const {
  out = TLimitesGrados();
  TPuntoCoord c1, c2;
  if (!valida || !En_Coord(p1, c1, -1) || !En_Coord(p2, c2, -1)) return false;
  c1.Cambia_Datum(-1, 0);
  c2.Cambia_Datum(-1, 0);
  out.oeste = c1.lon;
  out.este = c2.lon;
  out.norte = c2.lat;
  out.sur = c1.lat;
  return true;
}

void TRectProy::Pon_WGS84(double lon1, double lat1, double lon2, double lat2) {
  TPuntoCoord c1 = Coord(lon1, lat1), c2 = Coord(lon2, lat2);
  c1.Cambia_Datum(0, -1);
  c2.Cambia_Datum(0, -1);
  p1.Desde_Coord(c1);
  p2.Desde_Coord(c2);
  valida = 1;
}

bool TRectProy::Limita_Eje(int eje, double minimo, double maximo) {
  TPuntoGrados g1, g2;
  if (!p1.A_Grados(g1, -1) || !p2.A_Grados(g2, -1)) return false;
  g1[eje] = std::fmin(std::fmax(g1[eje], minimo), maximo);
  g2[eje] = std::fmin(std::fmax(g2[eje], minimo), maximo);
  p1.Desde_Grados(g1);
  p2.Desde_Grados(g2);
  return true;
}

bool TRectProy::Limita_Latitud(double minimo, double maximo) { return Limita_Eje(1, minimo, maximo); }
bool TRectProy::Limita_Longitud(double minimo, double maximo) { return Limita_Eje(0, minimo, maximo); }

DString Linea_Extension(const TLimitesGrados& g) {
  char text[160];
  std::snprintf(text, sizeof text, "z  %.6f,%.6f,%.6f,%.6f\r\n", g.oeste, g.sur, g.este, g.norte);
  return DString(text);
}
