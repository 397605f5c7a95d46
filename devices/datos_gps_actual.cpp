#include "devices/datos_gps_actual.h"

#include <cmath>

#include "tracks/punt_vol.h"

TDatosGPSActual::TDatosGPSActual() = default;

void TDatosGPSActual::Copia_a_PuntVol(TPuntVol& p) const {
  p.posicion = position;
  p.posicion.altitud = altitude.value_or(kAltitudSinDato);
  p.Pon_Tiempo(time);
  p.satelites = static_cast<int8_t>(satellites < -1 ? -1 : satellites > 127 ? 127 : satellites);
  p.Pon_Velocidad(speed ? std::optional<float>(static_cast<float>(*speed)) : std::nullopt);
  p.Pon_Altitud_GPS(altitude);
  // A fix without an altitude (a receiver sending RMC only) is a 2-D fix: its
  // IGC record is not valid unless an altitude is found for it.
  if (!altitude) p.flags &= static_cast<uint8_t>(~TPuntVol::kFixConAltitud);
  p.Pon_Altitud_Baro(baro_altitude ? std::optional<float>(static_cast<float>(*baro_altitude)) : std::nullopt);
  if (course) p.Pon_Rumbo(static_cast<float>(*course * 180.0 / M_PI));  // the point keeps degrees
  if (vario_ok) p.vario = static_cast<float>(vario);
  if (air_temperature_ok) p.Pon_Temperatura(static_cast<float>(air_temperature));
}

LoteDatosGPSActual::LoteDatosGPSActual() { records_.Insert(new TDatosGPSActual(), -1); }

TDatosGPSActual& LoteDatosGPSActual::Actual() const { return *records_.At(records_.Count() - 1 + records_.Base()); }

void LoteDatosGPSActual::Anyade(TDatosGPSActual* record) { records_.Insert(record, -1); }

void LoteDatosGPSActual::Deja_Primero() {
  for (int i = records_.Count() - 1; i >= 1; --i) records_.RemoveAt(i + records_.Base());
}
