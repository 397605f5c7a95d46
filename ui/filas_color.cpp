/*
 * Builds the rows of a colour list, an optional transparent one and then the palette, and turns a
 * chosen row back into values.
 */
#include "core/color.h"
#include "ui/dialogo_color.h"

TFilasColor::TFilasColor(int color, const uint8_t* transparente) {
  if (transparente != nullptr) {
    valores_.push_back(kTransparente);
    if (*transparente != 0) seleccion_ = 0;
  }
  for (int i = 0; i < PaletteCount(); ++i) {
    const int valor = static_cast<int>(PaletteColour(i).Value());
    // Taken before the push: after a transparent row, palette entry 0 is row 1. The first match
    // wins.
    if (seleccion_ < 0 && valor == color) seleccion_ = static_cast<int>(valores_.size());
    valores_.push_back(valor);
  }
}

bool TFilasColor::Aplica(int fila, int& color, uint8_t* transparente) const {
  if (fila < 0 || fila >= static_cast<int>(valores_.size())) return false;
  if (valores_[fila] == kTransparente) {
    if (transparente != nullptr) *transparente = 1;
    return true;
  }
  color = valores_[fila];
  if (transparente != nullptr) *transparente = 0;
  return true;
}
