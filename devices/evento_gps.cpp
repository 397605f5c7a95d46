#include "devices/evento_gps.h"

#include <memory>

int Envia_Texto(TEventoGPS* evento, uint32_t codigo, const char* texto, uintptr_t wparam) {
  if (evento == nullptr) return 0;
  return evento->Envia(codigo, wparam, 0, std::make_unique<platform::PayloadOf<DString>>(DString(texto)));
}

const DString* Texto_Mensaje(const platform::Message& mensaje) { return mensaje.PayloadAs<DString>(); }

void Envia_Rango(TEventoGPS* evento, int total) {
  if (evento != nullptr) evento->Envia(MSG_COMM_PROGRESO_RANGO, static_cast<uintptr_t>(total), 0);
}

void Envia_Paso(TEventoGPS* evento, int posicion, uintptr_t flags) {
  if (evento != nullptr) evento->Envia(MSG_COMM_PROGRESO_PASO, flags, posicion);
}
