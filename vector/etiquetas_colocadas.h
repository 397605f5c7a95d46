#pragma once
// TEtiquetasColocadas: the labels one drawing pass has placed, so that a
// label that would overlap one placed before it is left out: the first drawn
// wins. Labels are screen rectangles kept in square cells, each cell listing
// the labels that reach into it, so a new label is compared with its
// neighbours only.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/rect.h"

class TEtiquetasColocadas {
 public:
  // `pantalla`: the drawing's area; a label's part outside it is seen nowhere
  // and takes no room (an empty area: the whole plane).
  explicit TEtiquetasColocadas(const RectI& pantalla) : pantalla_(pantalla) {}

  // Places the label when it overlaps none placed before (edges may touch);
  // false, and nothing placed, when it does.
  bool Coloca(const RectI& etiqueta);

 private:
  static constexpr int kCelda = 64;  // pixels
  template <class Visita>
  void Celdas(const RectI& r, Visita visita);

  RectI pantalla_;
  std::vector<RectI> colocadas_;
  std::unordered_map<int64_t, std::vector<int>> celdas_;
};
