#pragma once
// TMLP_data: one position record of a live-tracking batch, as the mobile fills it
// from its recorded track and the live-position sender turns it into frames.
#include <cstdint>
#include <optional>

#include "core/dstring.h"

struct TMLP_data {
  DString nombre;           // not used by the frame codec
  uint32_t tiempo = 0;      // seconds since 2000-01-01 00:00:00 UTC
  int32_t longitud = 0;     // degrees x 100000, east positive
  int32_t latitud = 0;      // degrees x 100000, north positive
  int16_t altitud = 0;      // metres
  uint8_t estado = 0;       // the extra byte of record type 3
  uint8_t entradas[3] = {0, 0, 0};  // the extra bytes of record type 8
  char texto[257] = {0};    // the extra of record type 9
  uint8_t tipo = 2;         // record type inside frames of type 12
};

// Seconds between 1970-01-01 and 2000-01-01.
constexpr int64_t kSegundos1970a2000 = 946684800;

// Degrees in the format's integer units: x 100000, truncated toward zero.
int32_t grados_a_MLP(double grados);

// A fix without altitude: the wire's altitude field has no "unknown" value, so
// such a record is of type 3 with this status byte and altitude 0, and goes in a
// mixed frame (type 12); a record with an altitude stays of type 2.
constexpr uint8_t kEstadoMLPSinAltitud = 1;

// Sets the record's altitude (metres truncated into 16 bits), or marks it as
// having none.
void Pon_Altitud_MLP(TMLP_data& r, std::optional<float> altitud);
