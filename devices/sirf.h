#pragma once
// SiRF binary frames: A0 A2, a 15-bit payload length (most significant byte first),
// the payload, a 15-bit checksum of the payload and B0 B3. Multi-byte payload
// fields are most significant byte first.
#include <cstdint>
#include <string>

#include "core/error_pr.h"
#include "core/temps.h"

class TRscombase;
class TDatosGPSActual;

struct MensajeSirf {
  uint16_t longitud = 0;
  std::string datos;  // the payload; byte 0 is the message id
};

inline constexpr int kMaxPayloadSirf = 500;

// The 15-bit sum of the payload bytes that closes a frame.
uint16_t Checksum_Sirf(const std::string& payload);
// The frame of a payload (for devices and tests).
std::string Trama_Sirf(const std::string& payload);

// Reads one frame, each read waiting at most 2000 ms (a port failure throws). False
// with `error`'s message set on a time-out, a bad length or trailer, or a payload
// whose checksum is wrong; 500 bytes without a start byte also set its code to 0
// (another protocol talks on the line).
bool Lee_Mensaje_Sirf(TRscombase& puerto, MensajeSirf& m, TErrorPr& error);

// Navigation data (message 2) into the fix: position from the earth-centred
// coordinates in the current datum, validity and differential flag from the mode
// byte's fix type and flags, the horizontal dilution (sent in units of 0.2), and the
// UTC time. The receiver's 10-bit week is taken in the 1024-week cycle that puts the
// time nearest `ahora_ms` (milliseconds since 1970). False when the payload is
// shorter than the message.
bool Lee_Navegacion_Sirf(const std::string& payload, TDatosGPSActual& fix, int64_t ahora_ms);
// Tracker data (message 4) as the program's own satellite sentence: per channel the
// mean of its ten signal readings (dB-Hz) and, as used, a satellite acquired; false
// when shorter than its 12 channels.
bool Sentencia_Satelites_Sirf(const std::string& payload, TDatosGPSActual& fix);
// GPS week (10 bits, or a full week number from 1024 on) and time of week in
// hundredths of a second as UTC.
TTemps Tiempo_Sirf(int semana, uint32_t centesimas, int64_t ahora_ms);
