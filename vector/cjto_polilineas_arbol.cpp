// The polyline set's boxes in a BoxTree: which polylines' boxes hold a
// position, without looking at every box once the set has been searched a few
// times.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/box_tree.h"
#include "vector/cjto_polilineas.h"

namespace {

// Searches that scan every box before the tree is built. A build costs about
// as much as twenty scans (it sorts the boxes along a curve): scanning that
// long first, a set searched a few times after a change never pays for a
// tree, and one searched often pays at most twice what it would have with
// the best choice made in advance.
constexpr int kBusquedasAntesDelArbol = 20;

BoxTree::Box Caja_Arbol(const TPolilineaVectorial& p) {
  const TCajaGrados& c = p.Caja();
  return {c.lon_min, c.lat_min, c.lon_max, c.lat_max};
}

}  // namespace

void TCjtoPolilineasCoords::Cajas_Con(const vector2D& geo, double margen, std::vector<int>& indices) {
  std::lock_guard<std::mutex> cerrojo(cerrojo_arbol_);
  indices.clear();
  const int n = polilineas_.Count();
  if (!arbol_valido_ && busquedas_sin_arbol_ < kBusquedasAntesDelArbol) {
    ++busquedas_sin_arbol_;
    for (int i = 0; i < n; ++i)
      if (polilineas_.At(i)->Caja().Contiene(geo, margen)) indices.push_back(i);
    return;
  }
  // The counter is read before the boxes, so a box stamped while they are
  // read is looked at again next time.
  const uint64_t sello = TPolilineaCoords::Ultimo_Sello_Caja();
  if (arbol_.Count() != n) arbol_valido_ = false;
  if (arbol_valido_ && sello != sello_arbol_) {
    for (int i = 0; i < n; ++i) {
      const TPolilineaVectorial& p = *polilineas_.At(i);
      if (p.Sello_Caja() <= sello_arbol_) continue;
      arbol_.Grow(i, Caja_Arbol(p));
      ++cajas_crecidas_;
    }
    // Widened boxes prune less: many of them, and the tree is built anew.
    if (cajas_crecidas_ > n / 8) arbol_valido_ = false;
  }
  if (!arbol_valido_) {
    std::vector<BoxTree::Box> cajas(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) cajas[static_cast<size_t>(i)] = Caja_Arbol(*polilineas_.At(i));
    arbol_ = BoxTree(cajas);
    arbol_valido_ = true;
    cajas_crecidas_ = 0;
  }
  sello_arbol_ = sello;
  // Inside the box grown by the margin on every side lies within sqrt(2)
  // margins of it (a hair more for rounding); the box itself decides.
  const double r = margen * 1.4142135623730951 * (1.0 + 1e-9) + 1e-12 * (std::fabs(geo.x) + std::fabs(geo.y) + 1.0);
  arbol_.VisitNear(geo, [r] { return r * r; }, [&](int i) {
    if (polilineas_.At(i)->Caja().Contiene(geo, margen)) indices.push_back(i);
  });
  std::sort(indices.begin(), indices.end());
}
