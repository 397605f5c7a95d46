#pragma once
// What Aircotec flight instruments send and receive: flights as lines of
// hexadecimal text (the TNCOM form and the faster PWC form), waypoints and routes
// as short binary packets ("@@WP", "@@RT", answered "@@OK").
//
// Numbers in the lines are hexadecimal text read as signed values (the top bit
// of the first digit is the sign) unless said unsigned. The decoders read only
// within the line or packet given: a line of the wrong length, or a packet that
// is short or fails its check byte, is refused before anything is taken from it.
#include <cstdint>
#include <string>

#include "core/dstring.h"
#include "core/temps.h"

class TBaliza;
class TPuntVol;

// The first `n` characters of `texto` as a signed hexadecimal number.
int32_t Hex_Con_Signo(const char* texto, int n);
// The same read unsigned (as if prefixed with "00").
int32_t Hex_Sin_Signo(const char* texto, int n);
// A year of two digits: below 91 is 20yy, else 19yy.
int Anyo_Aircotec(int aa);

// The TNCOM flight header line (78 or 79 characters).
struct TCabeceraTNCOM {
  DString instrumento;  // the instrument number as decimal text
  DString version;      // two characters
  TTemps inicio, fin;   // local times of the instrument
  int datum = 0;        // the datum code
  DString lugar;        // the header's place text
  int valores_v[4] = {};  // the V-line values: descent, ascent (tenths), flight, highest altitude
};
void Lee_Cabecera_TNCOM(const std::string& linea, TCabeceraTNCOM& c);
// A TNCOM position line (31 characters): latitude and longitude in the header's
// datum (degrees), altitudes, vertical speed, airspeed and ground speed.
void Lee_Posicion_TNCOM(const std::string& linea, TPuntVol& punto);
// A TNCOM time and wind line (15 characters): local hour, minute, second; wind
// speed in m/s and direction in degrees.
void Lee_Hora_Viento_TNCOM(const std::string& linea, int& hora, int& minuto, int& segundo, float& viento,
                           int& direccion);

// The PWC flight header line (33, 38 or 39 characters; the 39-character and MXP
// forms carry a version field one character longer).
struct TCabeceraPWC {
  DString prefijo;   // "@tn" or "@xc"
  DString version;
  DString instrumento;
  TTemps inicio;     // the instrument's time
  int datum = 0;
  int lineas = 0;    // position lines announced
};
void Lee_Cabecera_PWC(const std::string& linea, bool version_larga, TCabeceraPWC& c);
// A PWC position line (23 characters or more): position in the header's datum,
// altitudes, and the time: `segundos` (seconds since 1970) is the previous point's
// (negative before the first) and becomes this point's; `inicio` is the header's.
void Lee_Posicion_PWC(const std::string& linea, double inicio, double& segundos, TPuntVol& punto);

// A waypoint packet: "@@WP", a byte, altitude (16-bit big-endian metres), name of
// 11 characters, 4 bytes, latitude and longitude (signed 24-bit little-endian,
// hundredths of an arc-minute), the XOR of bytes 2 to 27.
constexpr int kTamPaqueteWP = 29;  // the check byte included; CR LF follow
void Lee_Paquete_WP(const uint8_t* bytes, int n, TBaliza& baliza);
// The packet of a waypoint (current datum), 31 bytes with the check byte and CR
// LF; false when its position cannot be given in degrees.
bool Genera_Paquete_WP(const TBaliza& baliza, std::string& out);
// The route header packet: "@@RT", the waypoint count, its check byte, CR LF.
std::string Genera_Paquete_RT(int balizas);
// The acknowledgement the program sends for every packet received.
extern const std::string kAcuseAircotec;
// XOR of bytes [desde, hasta).
uint8_t Xor_Aircotec(const uint8_t* bytes, int desde, int hasta);
