/*
 * Finds the routes and legs near a point without walking all of them. Actualiza flattens the
 * routes into two lists of boxes, and parallel vectors turn the item number a tree hands back into
 * a route or a leg. Both searches go through Busca, then sort and drop repeats. UTM positions sit
 * in a flat cache, filled on demand and numbered by primera_. Actualiza must run after a route
 * change and before the other calls, since the indexes and cache slots refer to the routes as it
 * last saw them.
 */
#include "app/indice_rutas.h"

#include <algorithm>
#include <cmath>

#include "elements/ruta.h"
#include "elements/vec_rutas.h"
#include "geodesy/zona_utm.h"

namespace {

// Float boxes (leg polylines) are widened by their rounding.
constexpr double kMargenFlotante = 1e-4;
// The longest piece of a straight leg in the tree (degrees): shorter pieces
// make a tap meet fewer legs but the tree longer to make.
constexpr double kPieza = 0.03;

bool Posicion_Valida(const TPuntoCoord& p) { return p.Definida() && Es_Posicion(p.lon, p.lat); }

}  // namespace

void TIndiceRutas::Actualiza(const TVecRutas& rutas) {
  const int n = rutas.Num_Rutas();
  // The signature keeps the route pointers in list order, so a reordering counts as a change too.
  // hecho_ makes the first call build even without routes, when the empty signature would already
  // match.
  bool igual = hecho_ && static_cast<int>(firma_.size()) == n;
  for (int i = 0; igual && i < n; ++i)
    igual = firma_[static_cast<size_t>(i)] ==
            std::make_pair<const TRuta*, uint64_t>(rutas.Ruta(i), rutas.Ruta(i)->Cambios());
  if (igual) return;
  firma_.clear();
  ruta_baliza_.clear();
  tramo_.clear();
  primera_.clear();
  // Makes En_Zona_UTM fill its cache again, as its slots follow primera_, which is renumbered
  // here.
  zona_utm_ = 0;
  int total = 0;
  std::vector<BoxTree::Box> balizas, tramos;
  for (int r = 0; r < n; ++r) {
    const TRuta& ruta = *rutas.Ruta(r);
    // Read before the boxes: a change while they are made moves it on again.
    firma_.emplace_back(&ruta, ruta.Cambios());
    // Routes of 3, 0 and 2 waypoints give 0, 3, 3. Waypoints without a valid position count too,
    // so primera_[r] + i is the slot of waypoint i.
    primera_.push_back(total);
    total += ruta.Num_Balizas();
    for (int i = 0; i < ruta.Num_Balizas(); ++i) {
      const TPuntoCoord& a = ruta.Retorna_Baliza(i)->posicion;
      if (Posicion_Valida(a)) {
        balizas.push_back({a.lon, a.lat, a.lon, a.lat});
        ruta_baliza_.push_back(r);
      }
      if (i + 1 == ruta.Num_Balizas()) continue;
      const TPuntoCoord& b = ruta.Retorna_Baliza(i + 1)->posicion;
      const TPolilineaCoords* polilinea = ruta.Retorna_Baliza(i)->Polilinea_Tramo();
      // Starts inverted, so that the x0 <= x1 test below holds only when a polyline box was
      // stored.
      BoxTree::Box caja{1e300, 1e300, -1e300, -1e300};
      if (polilinea != nullptr && polilinea->Caja().Valida()) {
        const TCajaGrados& c = polilinea->Caja();
        caja = {c.lon_min - kMargenFlotante, c.lat_min - kMargenFlotante, c.lon_max + kMargenFlotante,
                c.lat_max + kMargenFlotante};
      }
      if (caja.x0 <= caja.x1) {
        tramos.push_back(caja);
        tramo_.emplace_back(r, i);
      }
      // A leg with a polyline gets here as well, so it can be in the tree both by its polyline's
      // box and by its chord.
      if (!Posicion_Valida(a) || !Posicion_Valida(b)) continue;
      // A long straight leg goes in pieces along its chord, each boxed with the
      // bow of the whole leg: a tap then meets only the pieces near it.
      const double lado = std::max(std::abs(a.lon - b.lon), std::abs(a.lat - b.lat));
      // An extent of 0.1 degrees gives a margin of 0.0001 + 0.0001 = 0.0002 and ceil(3.33) = 4
      // pieces. Two waypoints at the same place give 0, raised to one piece.
      const double arco = 0.01 * lado * lado + kMargenFlotante;
      const int piezas = std::max(1, static_cast<int>(std::ceil(lado / kPieza)));
      for (int k = 0; k < piezas; ++k) {
        const double f0 = double(k) / piezas, f1 = double(k + 1) / piezas;
        const double x0 = a.lon + (b.lon - a.lon) * f0, x1 = a.lon + (b.lon - a.lon) * f1;
        const double y0 = a.lat + (b.lat - a.lat) * f0, y1 = a.lat + (b.lat - a.lat) * f1;
        tramos.push_back({std::min(x0, x1) - arco, std::min(y0, y1) - arco, std::max(x0, x1) + arco,
                          std::max(y0, y1) + arco});
        tramo_.emplace_back(r, i);
      }
    }
  }
  balizas_ = BoxTree(balizas);
  tramos_ = BoxTree(tramos);
  hecho_ = true;
}

template <class Visita>
void TIndiceRutas::Busca(const BoxTree& arbol, const TZona& zona, Visita visita) {
  // The tree gets the radius squared. A centre at longitude 179.99 is also tried at -180.01, which
  // is 0.02 from a waypoint at -179.99.
  const double limite2 = zona.radio * zona.radio;
  // Longitudes a turn apart are the same meridian.
  for (const double vuelta : {0.0, -360.0, 360.0})
    arbol.VisitNear(
        vector2D(zona.centro.x + vuelta, zona.centro.y), [limite2] { return limite2; }, visita);
}

std::vector<int> TIndiceRutas::Rutas_Con_Baliza(const TZona& zona) const {
  std::vector<int> rutas;
  Busca(balizas_, zona, [&](int item) { rutas.push_back(ruta_baliza_[static_cast<size_t>(item)]); });
  std::sort(rutas.begin(), rutas.end());
  rutas.erase(std::unique(rutas.begin(), rutas.end()), rutas.end());
  return rutas;
}

std::vector<std::pair<int, int>> TIndiceRutas::Tramos(const TZona& zona) const {
  std::vector<std::pair<int, int>> tramos;
  Busca(tramos_, zona, [&](int item) { tramos.push_back(tramo_[static_cast<size_t>(item)]); });
  // unique drops only neighbours, so equal pairs must be brought together first: a leg comes once
  // for each of its boxes met.
  std::sort(tramos.begin(), tramos.end());
  tramos.erase(std::unique(tramos.begin(), tramos.end()), tramos.end());
  return tramos;
}

bool TIndiceRutas::En_Zona_UTM(const TVecRutas& rutas, const char* zona, int ruta, int baliza, vector2D& plano) {
  // Only the first character of zona keys the cache, so a change in the second alone reuses it.
  // rutas must be the list last given to Actualiza, or the sizes and slots computed here would not
  // match it.
  if (zona_utm_ != zona[0]) {
    const int total = primera_.empty() ? 0 : primera_.back() + rutas.Ruta(rutas.Num_Rutas() - 1)->Num_Balizas();
    utm_.assign(static_cast<size_t>(total), vector2D());
    utm_valido_.assign(static_cast<size_t>(total), 0);
    for (int r = 0; r < rutas.Num_Rutas(); ++r)
      for (int i = 0; i < rutas.Ruta(r)->Num_Balizas(); ++i) {
        TPuntoUTM u;
        DString error;
        const size_t k = static_cast<size_t>(primera_[static_cast<size_t>(r)] + i);
        if (rutas.Ruta(r)->Retorna_Baliza(i)->posicion.A_UTM(u, -1) == 0 || !TPuntoUTM::Cambia_Zona(u, zona, error))
          continue;
        utm_[k] = vector2D(u.x, Norte_Desde_Ecuador(u.Zona_Letra(), u.y));
        utm_valido_[k] = 1;
      }
    zona_utm_ = zona[0];
  }
  const size_t k = static_cast<size_t>(primera_[static_cast<size_t>(ruta)] + baliza);
  // Written even when the answer is false, so callers must go by the returned value.
  plano = utm_[k];
  return utm_valido_[k] != 0;
}
