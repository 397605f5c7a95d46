#include "devices/galileo_flujo.h"

#include "services/idioma.h"
#include "tracks/vol_gps.h"

void TFiltroFlujo::Anyade(const char* datos, size_t n) {
  constexpr char kXON = 0x11, kXOFF = 0x13;
  texto_.reserve(texto_.size() + n);
  for (size_t i = 0; i < n; ++i)
    if (datos[i] != kXON && datos[i] != kXOFF) texto_.push_back(datos[i]);
}

bool Lee_Vuelo_Instrumento(std::string texto, bool parcial, TVolGPS& leido, DString& error) {
  // A cancel cuts the last record short: only whole lines are kept.
  if (parcial) texto.resize(texto.rfind('\n') + 1);
  if (texto.size() <= 4) {
    error = LanguageText("Comunicaciones", 9);
    return false;
  }
  DString igc;
  igc.Assign(texto.data(), static_cast<int>(texto.size()));
  if (!leido.Lee_IGC_Memoria(igc, error, nullptr)) return false;
  // A byte lost on the line leaves one fix record shorter than the others.
  if (leido.registros_b_iguales == 0) {
    error = "Error Downloading the track. Some characters have been lost. Please retry";
    return false;
  }
  return true;
}
