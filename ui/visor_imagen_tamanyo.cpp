#include <algorithm>
#include <cstdlib>

#include "ui/visor_imagen.h"

void Tamanyo_Visor_Imagen(int w, int h, int& ancho, int& alto) {
  constexpr int kLado = 230, kMinimo = 50;
  constexpr double kEscalaMaxima = 1.01;
  w = std::abs(w);
  h = std::abs(h);
  ancho = alto = kLado;
  if (w == 0 || h == 0) return;
  const double escala = std::min({static_cast<double>(kLado) / w, static_cast<double>(kLado) / h, kEscalaMaxima});
  ancho = std::max(kMinimo, static_cast<int>(w * escala));
  alto = std::max(kMinimo, static_cast<int>(h * escala));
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
