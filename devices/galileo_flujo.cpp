#include "devices/galileo_flujo.h"

void TFiltroFlujo::Anyade(const char* datos, size_t n) {
  constexpr char kXON = 0x11, kXOFF = 0x13;
  texto_.reserve(texto_.size() + n);
  for (size_t i = 0; i < n; ++i)
    if (datos[i] != kXON && datos[i] != kXOFF) texto_.push_back(datos[i]);
}
