// The coordinate polyline's nearest-point search: the points projected in one
// projection's plane and a BoxTree of runs of their segments, packed in the
// line's own order. A line's consecutive segments lie side by side, so the
// packing needs no sort: the first search in a projection costs the projection
// of the points and one pass over them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/box_tree.h"
#include "core/vectores.h"
#include "elements/polilinea_coords.h"
#include "geodesy/proyeccion.h"

namespace {

// Segments per item of the tree: a search looks at the segments of an item
// itself, so the tree holds an eighth of the boxes a box per segment needs
// and costs a few small allocations to build.
constexpr int kTramosPorCaja = 8;

}  // namespace

struct TPolilineaCoords::Plano {
  TProyeccion proyeccion;
  std::vector<vector2D> xy;
  std::vector<uint8_t> valido;  // the point projected
  // Item c: segments kTramosPorCaja * c on, in a box of their ends that
  // projected (an empty box when none did); a line of one point: the point.
  BoxTree arbol;

  void Construye(const VectorQ<TPuntoCoord>& puntos, const TProyeccion& p) {
    proyeccion = p;
    const int n = puntos.Count();
    xy.assign(static_cast<size_t>(n), vector2D());
    valido.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) valido[i] = proyeccion.Proyecta(*puntos.At(i), xy[i], -1) ? 1 : 0;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const int tramos = std::max(1, n - 1);
    arbol.PackInGivenOrder((tramos + kTramosPorCaja - 1) / kTramosPorCaja, [&](int c) {
      BoxTree::Box b{kInf, kInf, -kInf, -kInf};
      const int fin = std::min(n - 1, (c + 1) * kTramosPorCaja);
      for (int v = c * kTramosPorCaja; v <= fin; ++v) {
        if (!valido[v]) continue;
        b.x0 = std::min(b.x0, xy[v].x);
        b.y0 = std::min(b.y0, xy[v].y);
        b.x1 = std::max(b.x1, xy[v].x);
        b.y1 = std::max(b.y1, xy[v].y);
      }
      return b;
    });
  }
};

void TPolilineaCoords::BorraPlano::operator()(Plano* p) const { delete p; }

bool TPolilineaCoords::Busca_Punto_Cercano(const TPuntoCoord& posicion, int& vertice, int& segmento, double& valor,
                                           int, double tolerancia, TPuntoCoord* cercano, double* distancia,
                                           const TProyeccion* proyeccion, int flags) {
  if (proyeccion == nullptr || proyeccion->Vacia() || puntos_.Count() == 0) return false;
  if (tolerancia <= 0) tolerancia = 10.0;
  const bool misma = plano_ && plano_->proyeccion.Igual(*proyeccion) &&
                     plano_->proyeccion.unidad == proyeccion->unidad &&
                     plano_->proyeccion.offset.x == proyeccion->offset.x &&
                     plano_->proyeccion.offset.y == proyeccion->offset.y;
  if (!misma) {
    // Another projection reuses the memory of the last plane.
    if (!plano_) plano_.reset(new Plano());
    plano_->Construye(puntos_, *proyeccion);
  }
  const Plano& r = *plano_;
  vector2D q;
  if (!r.proyeccion.Proyecta(posicion, q, -1)) return false;
  // The nearest of every vertex and segment within the tolerance; of equals,
  // the first a walk along the line meets (for each segment its start, its
  // end, then the segment itself), so the answer does not depend on the order
  // the tree visits them in.
  const int n = puntos_.Count();
  double mejor = tolerancia;
  int64_t mejor_orden = std::numeric_limits<int64_t>::max();
  int mejor_v = -1, mejor_s = -1;
  double mejor_t = 0.0;
  auto toma = [&](double d, int64_t orden) {
    if (d > mejor || (d == mejor && orden >= mejor_orden)) return false;
    mejor = d;
    mejor_orden = orden;
    return true;
  };
  auto mira = [&](int s) {
    if ((flags & kBuscaVertices) != 0) {
      for (int v : {s, s + 1}) {
        if (v >= n || !r.valido[v]) continue;
        if (toma(vector2D::Distance(q, r.xy[v]), v == 0 ? 0 : 3 * static_cast<int64_t>(v) - 2)) {
          mejor_v = v;
          mejor_s = -1;
        }
      }
    }
    if ((flags & kBuscaSegmentos) != 0 && s + 1 < n && r.valido[s] && r.valido[s + 1]) {
      const vector2D a = r.xy[s], ab = r.xy[s + 1] - a;
      const double l2 = ab.x * ab.x + ab.y * ab.y;
      double t = l2 > 0 ? ((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / l2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      if (toma(vector2D::Distance(q, a + ab * t), 3 * static_cast<int64_t>(s) + 2)) {
        mejor_s = s;
        mejor_v = -1;
        mejor_t = t;
      }
    }
  };
  // The limit is widened a hair beyond the best distance, so that a segment
  // whose rounded foot lies a little outside its box, or a tie, is not pruned.
  const double holgura = 1e-12 * (std::fabs(q.x) + std::fabs(q.y));
  r.arbol.VisitNear(q, [&] {
    const double l = mejor * (1.0 + 1e-9) + holgura;
    return l * l;
  }, [&](int c) {
    if (n == 1) mira(0);
    for (int s = c * kTramosPorCaja; s < std::min(n - 1, (c + 1) * kTramosPorCaja); ++s) mira(s);
  });
  if (mejor_v < 0 && mejor_s < 0) return false;
  vertice = mejor_v;
  segmento = mejor_s;
  valor = mejor;
  if ((flags & (kDaPunto | kDaPuntoYDistancia)) != 0 && cercano != nullptr) {
    if (mejor_v >= 0) {
      *cercano = *puntos_.At(mejor_v);
    } else {
      const TPuntoCoord& a = *puntos_.At(mejor_s);
      const TPuntoCoord& b = *puntos_.At(mejor_s + 1);
      *cercano = a;
      cercano->lon = a.lon + (b.lon - a.lon) * mejor_t;
      cercano->lat = a.lat + (b.lat - a.lat) * mejor_t;
      cercano->altitud = static_cast<float>(a.altitud + (b.altitud - a.altitud) * mejor_t);
    }
  }
  if ((flags & kDaPuntoYDistancia) != 0 && distancia != nullptr) {
    Calcula_Distancias();
    *distancia = mejor_v >= 0 ? acumuladas_[mejor_v]
                              : acumuladas_[mejor_s] + (acumuladas_[mejor_s + 1] - acumuladas_[mejor_s]) * mejor_t;
  }
  return true;
}
