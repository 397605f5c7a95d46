#pragma once
// The readers that move a standard sentence into the current fix. Each takes the
// parsed sentence, the fix and, where positions or altitudes are read, the port
// configuration (its datum, altitude offset and geoid correction flag). A reader
// whose sentence holds fewer fields than it needs changes nothing and answers 0.
// Units: knots -> m/s, degrees -> radians, feet -> metres, Celsius -> kelvin.
#include "devices/datos_gps_actual.h"
#include "devices/sentencia_nmea.h"

class TConfigPuerto;

// Position sentences: 1 when the sentence was taken (the fix says whether it holds a
// valid position), 0 when it is too short or its coordinates are malformed.
int Lee_GGA(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);
int Lee_RMC(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);
int Lee_GLL(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);
// The program's own extended GGA; refused (0) without a good checksum while the
// setting "Use_Checksum_NMEA" is on.
int Lee_GGAM(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);

// Other sentences: 1 when read.
int Lee_VTG(const TSentenciaNMEA& s, TDatosGPSActual& fix);
int Lee_VWR(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // relative wind
int Lee_VWT(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // true wind
int Lee_MTW(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // water temperature
int Lee_VHW(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // speed through the water
// Depth below the transducer; `profundidad` gets it in metres.
int Lee_DBT(const TSentenciaNMEA& s, TDatosGPSActual& fix, double& profundidad);
int Lee_HDT(const TSentenciaNMEA& s, TDatosGPSActual& fix);  // true heading
// Flight-instrument sentences: "d" (vario alone; answers whether it was present),
// "D" (vario, pressure, temperature, wind ...) and "VABD".
int Lee_d(const TSentenciaNMEA& s, TDatosGPSActual& fix);
int Lee_D(const TSentenciaNMEA& s, TDatosGPSActual& fix);
int Lee_VABD(const TSentenciaNMEA& s, TDatosGPSActual& fix);

// Pressure altitude in metres of a pressure in hPa, clamped to [-300, 9999].
double Altitud_Barometrica(double hPa);

// A "WPL" sentence as the fix of another station (radios that relay positions):
// fields 1-4 the position, field 5 the station's name. 0 when shorter.
int Lee_WPL_Movil(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config);

// Appends a GSV sentence to the fix's satellite texts (a new series when the
// previous sentence was not a GSV), or replaces the GSA text (consecutive GSA
// sentences of several satellite systems are kept together).
void Guarda_GSV(const TSentenciaNMEA& s, TDatosGPSActual& fix, const char* tipo_anterior);
void Guarda_GSA(const TSentenciaNMEA& s, TDatosGPSActual& fix, const char* tipo_anterior);
