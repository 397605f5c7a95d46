// The labels placed by a drawing pass, in a grid of square cells.
#include "vector/etiquetas_colocadas.h"

#include <algorithm>

namespace {

// The bounds are strict, so labels that only share an edge do not overlap: right 10 against left
// 10 asks 10 < 10.
bool Solapan(const RectI& a, const RectI& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Rounds towards minus infinity. With lado 64, -1 and -64 give cell -1 and -65 gives -2; plain
// division would put -1 in cell 0 along with 0 to 63.
int Celda(int v, int lado) { return v >= 0 ? v / lado : -((-v + lado - 1) / lado); }

}  // namespace

template <class Visita>
void TEtiquetasColocadas::Celdas(const RectI& r, Visita visita) {
  // Right and bottom are exclusive, so a label from 0 to 64 stays in cell 0. The key holds the row
  // in its high half; the unsigned cast keeps a negative column from spilling into it.
  for (int cy = Celda(r.top, kCelda); cy <= Celda(r.bottom - 1, kCelda); ++cy)
    for (int cx = Celda(r.left, kCelda); cx <= Celda(r.right - 1, kCelda); ++cx)
      visita(static_cast<int64_t>(cy) << 32 | static_cast<uint32_t>(cx));
}

bool TEtiquetasColocadas::Coloca(const RectI& etiqueta) {
  RectI r = etiqueta;
  // Within the drawing's area, or within the coordinates drawing accepts.
  const bool area = pantalla_.Width() > 0 && pantalla_.Height() > 0;
  const RectI limite = area ? pantalla_ : RectI(-32000, -32000, 32000, 32000);
  r.left = std::max(r.left, limite.left);
  r.top = std::max(r.top, limite.top);
  r.right = std::min(r.right, limite.right);
  r.bottom = std::min(r.bottom, limite.bottom);
  if (r.left >= r.right || r.top >= r.bottom) return true;
  bool libre = true;
  Celdas(r, [&](int64_t celda) {
    // The walk cannot be stopped, so the remaining cells return at once.
    if (!libre) return;
    const auto it = celdas_.find(celda);
    if (it == celdas_.end()) return;
    for (int i : it->second)
      if (Solapan(colocadas_[static_cast<size_t>(i)], r)) libre = false;
  });
  if (!libre) return false;
  const int indice = static_cast<int>(colocadas_.size());
  colocadas_.push_back(r);
  Celdas(r, [&](int64_t celda) { celdas_[celda].push_back(indice); });
  return true;
}
