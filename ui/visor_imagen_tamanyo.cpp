#include <algorithm>
#include <cstdlib>

#include "ui/visor_imagen.h"

void Tamanyo_Visor_Imagen(int w, int h, int& ancho, int& alto) {
  constexpr long long kLado = 230, kMinimo = 50;
  const long long lw = std::llabs(w), lh = std::llabs(h);
  ancho = alto = static_cast<int>(kLado);
  if (lw == 0 || lh == 0) return;
  // The scale is 230 / w, 230 / h or the cap 1.01, whichever is smallest; each
  // side is worked out in integers, so a side the scale comes from is exactly 230.
  long long num = 101, den = 100;
  if (kLado * den < num * std::max(lw, lh)) {
    num = kLado;
    den = std::max(lw, lh);
  }
  ancho = static_cast<int>(std::max(kMinimo, lw * num / den));
  alto = static_cast<int>(std::max(kMinimo, lh * num / den));
}

platform::Rect Rect_Imagen_Centrada(const platform::Rect& cliente, int w, int h) {
  w = std::abs(w);
  h = std::abs(h);
  if (w == 0 || h == 0 || cliente.IsEmpty()) return {cliente.left, cliente.top, cliente.left, cliente.top};
  const int cw = cliente.Width(), ch = cliente.Height();
  // Compare the proportions in integers: the picture is wider than the area
  // when w / h > cw / ch.
  if (static_cast<long long>(w) * ch >= static_cast<long long>(cw) * h) {
    const int alto = static_cast<int>(static_cast<long long>(h) * cw / w);
    const int top = cliente.top + (ch - alto) / 2;
    return {cliente.left, top, cliente.right, top + alto};
  }
  const int ancho = static_cast<int>(static_cast<long long>(w) * ch / h);
  const int left = cliente.left + (cw - ancho) / 2;
  return {left, cliente.top, left + ancho, cliente.bottom};
}
