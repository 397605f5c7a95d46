#pragma once
// The readers that move a standard sentence into the current fix. Each takes the
// parsed sentence, the fix and, where positions or altitudes are read, the port
// configuration (its datum, altitude offset and geoid correction flag). A reader
// changes only what its sentence gave and answers a mask of what it changed (0: the
// fix untouched, the sentence too short or refused), so one stream loop can merge
// the sentences of a receiver's cycle into one fix.
// Units: knots -> m/s, degrees -> radians, feet -> metres, Celsius -> kelvin.
#include <cstdint>

#include "devices/datos_gps_actual.h"
#include "devices/sentencia_nmea.h"

class TConfigPuerto;

// What a reader changed in the fix.
enum CambioFix : uint32_t {
  kCambioTiempo = 1u << 0,      // time (and date), time_valid
  kCambioEstado = 1u << 1,      // fix_valid, differential
  kCambioPosicion = 1u << 2,    // latitude and longitude
  kCambioAltitud = 1u << 3,     // altitude (a value or none)
  kCambioVelocidad = 1u << 4,   // speed
  kCambioRumbo = 1u << 5,       // course
  kCambioSatelites = 1u << 6,   // satellites in use, HDOP
  kCambioMovil = 1u << 7,       // another station's fix (name, texts)
  kCambioSentencia = 1u << 8,   // sentence_text: a position sentence was taken
  kCambioInstrumentos = 1u << 9,  // vario, pressure altitude, temperatures, values
  kCambioViento = 1u << 10,     // true or relative wind
  kCambioAgua = 1u << 11,       // water speed, temperature, depth
  kCambioRumboVerdadero = 1u << 12,  // true heading
  kCambioTextoSatelites = 1u << 13,  // GSV / GSA texts
  kCambioProfundidad = 1u << 14,     // depth below the transducer (with kCambioAgua)
  kCambioFecha = 1u << 15,           // the date, read from the sentence (with kCambioTiempo)
};
using MascaraFix = uint32_t;

// What a sentence is to the receiver's cycle (the sentences of one time, merged into
// one fix before the fix is used).
enum class PapelSentencia : uint8_t {
  kDato,      // merged into the fix whenever it comes (instruments, satellite texts)
  kParte,     // part of the cycle without its time (VTG): waited for when the last cycle had it
  kPosicion,  // a position sentence of the cycle, with the cycle's time
  kRegistro,  // a whole record on its own (the program's own GGA, another station, an instrument)
};

// What a reader of the table may need besides the sentence and the fix.
struct TContextoSentencia {
  const TConfigPuerto& config;
  const char* tipo_anterior;  // the type of the sentence before this one ("" at the start)
  bool modo_kenwood;          // waypoint sentences are other stations' positions
  bool acepta_gll;            // GLL still counts as a position sentence
};

// One row of the sentence table: the type (address without its talker), the fewest
// fields (address included) a reader can use, the field of its time of day (0: none),
// the reader, and the sentence's part in the cycle.
struct TTipoSentencia {
  const char* tipo;
  int min_campos;
  int campo_hora;
  MascaraFix (*lee)(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TContextoSentencia& contexto);
  PapelSentencia papel;
};
// A bit of its own for each row (rows are fewer than 32).
uint32_t Bit_Tipo_Sentencia(const TTipoSentencia& tipo);
// A position sentence counts unless the setting "Comanda_NMEA_MovingMap" names
// another one as the one to use.
bool Posicion_Elegida(const char* tipo);
// The row of a parsed sentence (its type, or its whole address for the instruments'
// addresses without a talker: "D", "d", "VABD"), or null for one no reader takes.
const TTipoSentencia* Busca_Tipo_Sentencia(const TSentenciaNMEA& s);

// The readers assume the table's fewest fields (the stream reader checks them once).
// Position sentences. A sentence whose coordinates are refused answers 0 and leaves
// the fix as it was (fix_valid, position and time included).
MascaraFix Lee_GGA(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);
MascaraFix Lee_RMC(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);
MascaraFix Lee_GLL(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);
// The program's own extended GGA; refused (0) without a good checksum while the
// setting "Use_Checksum_NMEA" is on.
MascaraFix Lee_GGAM(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);

// Other sentences.
MascaraFix Lee_VTG(const TSentenciaNMEA& s, TDatosGPSActual& fix);
MascaraFix Lee_VWR(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // relative wind
MascaraFix Lee_VWT(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // true wind
MascaraFix Lee_MTW(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // water temperature
MascaraFix Lee_VHW(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // speed through the water
// Depth below the transducer; `profundidad` gets it in metres.
MascaraFix Lee_DBT(const TSentenciaNMEA& s, TDatosGPSActual& fix, double& profundidad);
MascaraFix Lee_HDT(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // true heading
// Flight-instrument sentences: "d" (vario alone; 0 when it is empty),
// "D" (vario, pressure, temperature, wind ...) and "VABD".
MascaraFix Lee_d(const TSentenciaNMEA& s, TDatosGPSActual& fix);
MascaraFix Lee_D(const TSentenciaNMEA& s, TDatosGPSActual& fix);
MascaraFix Lee_VABD(const TSentenciaNMEA& s, TDatosGPSActual& fix);

// Pressure altitude in metres of a pressure in hPa, clamped to [-300, 9999].
double Altitud_Barometrica(double hPa);

// A "WPL" sentence as the fix of another station (radios that relay positions):
// fields 1-4 the position, field 5 the station's name. 0 when shorter or refused.
MascaraFix Lee_WPL_Movil(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);

// Appends a GSV sentence to the fix's satellite texts (a new series when the
// previous sentence was not a GSV), or replaces the GSA text (consecutive GSA
// sentences of several satellite systems are kept together).
void Guarda_GSV(const TSentenciaNMEA& s, TDatosGPSActual& fix, const char* tipo_anterior);
void Guarda_GSA(const TSentenciaNMEA& s, TDatosGPSActual& fix, const char* tipo_anterior);
