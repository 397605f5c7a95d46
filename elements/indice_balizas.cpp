#include "elements/indice_balizas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "elements/balizas.h"
#include "geodesy/distancias.h"

namespace {

constexpr double kRadianes = std::numbers::pi / 180.0;
// The sphere of distance method 1 (metres).
constexpr double kRadio = 6371000.0;

// The squared radius, in degrees of the tree's plane, of a circle that holds
// every position within `metros` (great circle) of a position at latitude
// `lat`. The latitude span is the angle itself; the longitude span that of the
// cap, or the whole circle when the cap holds a pole. The distance is widened
// first by the rounding of the arc cosine near zero (about 0.1 m) and the
// method's own zero for anything within 0.3 m, so that no waypoint the exact
// comparison would take is pruned.
double Limite2(double metros, double lat) {
  const double angulo = (metros + 1.0) / kRadio * (1.0 + 1e-9);
  const double colatitud = (90.0 - std::fabs(lat)) * kRadianes;
  double dlon = 180.0;
  if (angulo < colatitud) dlon = std::asin(std::min(1.0, std::sin(angulo) / std::cos(lat * kRadianes))) / kRadianes;
  const double dlat = angulo / kRadianes;
  return dlon * dlon + dlat * dlat;
}

}  // namespace

TIndiceBalizas::TIndiceBalizas(const TBalizas& set) {
  std::vector<BoxTree::Box> cajas;
  cajas.reserve(static_cast<size_t>(set.Num_Balizas()));
  indices_.reserve(static_cast<size_t>(set.Num_Balizas()));
  for (int i = 0; i < set.Num_Balizas(); ++i) {
    const TPuntoCoord& p = set.Retorna_Baliza(i)->posicion;
    if (!p.Definida() || !Es_Posicion(p.lon, p.lat)) continue;
    cajas.push_back({p.lon, p.lat, p.lon, p.lat});
    indices_.push_back(i);
  }
  arbol_ = BoxTree(cajas);
}

int TIndiceBalizas::Mas_Cercana(const TBalizas& set, const TPuntoCoord& posicion) const {
  if (!posicion.Definida() || !Es_Posicion(posicion.lon, posicion.lat)) return -1;
  int mejor = -1;
  double mejor_d = 0.0, limite2 = std::numeric_limits<double>::infinity();
  auto visita = [&](int item) {
    const int i = indices_[static_cast<size_t>(item)];
    const double d = Distancia(set.Retorna_Baliza(i)->posicion, posicion, 1);
    if (d < 0 || (mejor >= 0 && (d > mejor_d || (d == mejor_d && i > mejor)))) return;
    mejor = i;
    mejor_d = d;
    limite2 = Limite2(d, posicion.lat);
  };
  auto limite = [&] { return limite2; };
  // Longitudes a turn apart are the same meridian: the search looks across the
  // antimeridian too (the far copies are pruned at the root when out of reach).
  for (const double vuelta : {0.0, -360.0, 360.0})
    arbol_.VisitNear(vector2D(posicion.lon + vuelta, posicion.lat), limite, visita);
  return mejor;
}
