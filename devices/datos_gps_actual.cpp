#include "devices/datos_gps_actual.h"

TDatosGPSActual::TDatosGPSActual() { position.altitud = kAltitudDesconocida; }

LoteDatosGPSActual::LoteDatosGPSActual() { records_.Insert(new TDatosGPSActual(), -1); }

TDatosGPSActual& LoteDatosGPSActual::Actual() const { return *records_.At(records_.Count() - 1 + records_.Base()); }

void LoteDatosGPSActual::Anyade(TDatosGPSActual* record) { records_.Insert(record, -1); }

void LoteDatosGPSActual::Deja_Primero() {
  for (int i = records_.Count() - 1; i >= 1; --i) records_.RemoveAt(i + records_.Base());
}
