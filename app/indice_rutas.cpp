#include "app/indice_rutas.h"

#include <algorithm>

#include "elements/ruta.h"
#include "elements/vec_rutas.h"

namespace {

// Float boxes (leg polylines) are widened by their rounding.
constexpr double kMargenFlotante = 1e-4;

bool Posicion_Valida(const TPuntoCoord& p) { return p.Definida() && Es_Posicion(p.lon, p.lat); }

}  // namespace

void TIndiceRutas::Actualiza(const TVecRutas& rutas) {
  const int n = rutas.Num_Rutas();
  bool igual = hecho_ && static_cast<int>(firma_.size()) == n;
  for (int i = 0; igual && i < n; ++i)
    igual = firma_[static_cast<size_t>(i)] ==
            std::make_pair<const TRuta*, uint64_t>(rutas.Ruta(i), rutas.Ruta(i)->Cambios());
  if (igual) return;
  firma_.clear();
  ruta_baliza_.clear();
  tramo_.clear();
  std::vector<BoxTree::Box> balizas, tramos;
  for (int r = 0; r < n; ++r) {
    const TRuta& ruta = *rutas.Ruta(r);
    // Read before the boxes: a change while they are made moves it on again.
    firma_.emplace_back(&ruta, ruta.Cambios());
    for (int i = 0; i < ruta.Num_Balizas(); ++i) {
      const TPuntoCoord& a = ruta.Retorna_Baliza(i)->posicion;
      if (Posicion_Valida(a)) {
        balizas.push_back({a.lon, a.lat, a.lon, a.lat});
        ruta_baliza_.push_back(r);
      }
      if (i + 1 == ruta.Num_Balizas()) continue;
      const TPuntoCoord& b = ruta.Retorna_Baliza(i + 1)->posicion;
      const TPolilineaCoords* polilinea = ruta.Retorna_Baliza(i)->Polilinea_Tramo();
      BoxTree::Box caja{1e300, 1e300, -1e300, -1e300};
      auto extiende = [&caja](double x0, double y0, double x1, double y1) {
        caja = {std::min(caja.x0, x0), std::min(caja.y0, y0), std::max(caja.x1, x1), std::max(caja.y1, y1)};
      };
      if (polilinea != nullptr && polilinea->Caja().Valida()) {
        const TCajaGrados& c = polilinea->Caja();
        extiende(c.lon_min - kMargenFlotante, c.lat_min - kMargenFlotante, c.lon_max + kMargenFlotante,
                 c.lat_max + kMargenFlotante);
      }
      if (Posicion_Valida(a) && Posicion_Valida(b)) {
        const double lado = std::max(std::abs(a.lon - b.lon), std::abs(a.lat - b.lat));
        const double arco = 0.01 * lado * lado;
        extiende(std::min(a.lon, b.lon) - arco, std::min(a.lat, b.lat) - arco, std::max(a.lon, b.lon) + arco,
                 std::max(a.lat, b.lat) + arco);
      }
      if (caja.x0 > caja.x1) continue;
      tramos.push_back(caja);
      tramo_.emplace_back(r, i);
    }
  }
  balizas_ = BoxTree(balizas);
  tramos_ = BoxTree(tramos);
  hecho_ = true;
}

template <class Visita>
void TIndiceRutas::Busca(const BoxTree& arbol, const TZona& zona, Visita visita) {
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
  std::sort(tramos.begin(), tramos.end());
  tramos.erase(std::unique(tramos.begin(), tramos.end()), tramos.end());
  return tramos;
}
