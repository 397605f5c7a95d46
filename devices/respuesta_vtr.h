#pragma once
// The answers of the live-tracking service: texts of "&"-separated items. The
// first item is KEY=VALUE ("STATUS=OK", "ERROR=420"); the ones after it are
// one-letter items whose first character says what follows:
//
//   A name     the following records belong to this mobile
//   B report   a position, fixed offsets (below)
//   C text     a value 907 for the mobile ("PRMLP:X907=" + text)
//   D hh val   an input event on the last record (hh 00 panic, 01 door; val hex)
//   F n        the server time, seconds since 2000-01-01 (every position answer has one)
//   G n        the poll interval the server asks for, seconds
//   M text     a message for the mobile
//   U n        a user value
//   X.., Y..   an MLP line, "PRMLP:" + the item
//   E, S, other letters: ignored.
//
// "B" report, 41 to 44 characters read, e.g.
//   B0000000001025920000N4150000E00225000+0123
//   0 "B"; 1-10 identifier (ignored); 11-20 time, s since 2000-01-01 UTC;
//   21 N/S; 22-28 latitude x 1e5; 29 E/W; 30-37 longitude x 1e5;
//   38-42 altitude in m, a sign and four digits (as many as the item has).
// A report whose fields are not digits where digits belong, whose hemisphere
// letters are wrong, or whose position is off the globe is dropped.
#include <cstdint>
#include <string>
#include <vector>

#include "core/dstring.h"

class LoteDatosGPSActual;

// Seconds from 1970-01-01 to 2000-01-01, the epoch of the service's times.
inline constexpr int64_t kEpocaVTR = 946684800;

// The answer split at "&", CR and LF (with `lineas`) or at "&" only; empty items
// are dropped.
std::vector<std::string> Divide_Items(const std::string& texto, bool lineas);

// KEY=VALUE split at the first "=", both trimmed of blanks; false without "=".
bool Clave_Valor(const std::string& item, std::string& clave, std::string& valor);

// The text a server error code is shown with.
DString Texto_Error_VTR(const std::string& codigo);

// A "B" report read: position in degrees WGS 84, altitude in m, time in s
// since 1970. False (outputs untouched) for a report that breaks the layout.
struct TInformeB {
  double lon = 0, lat = 0;
  int altitud = 0;
  int64_t segundos = 0;
};
bool Lee_Informe_B(const std::string& item, TInformeB& informe);

// What reading a position answer gave.
struct TLecturaVTR {
  bool hay_f = false;         // an "F" item came
  uint32_t hora_servidor = 0; // its value
  bool hay_g = false;
  uint32_t intervalo = 0;     // the last "G" item
  bool hay_u = false;
  int usuario = 0;            // the last "U" item
  int registros = 0;          // records added to the batch
};

// Reads the items from the second on into records of the batch: each new record
// carries `codigo` as protocol code and the current mobile name; "B" positions
// are moved from WGS 84 to the current datum. A batch that holds exactly one
// record is emptied before the first record is added. With `registros_nombre`
// an "A" item adds a record with the name and no position. The answer's
// values go to `lectura`; false with "Error: Mensaje incompleto. Falta F." in
// `error` when no "F" item came (the records added stay).
bool Lee_Respuesta(const std::vector<std::string>& items, LoteDatosGPSActual& lote, const char* codigo,
                   bool registros_nombre, TLecturaVTR& lectura, DString& error);

// For "PRMLP:X<code>=<value>": the code and the value; false for anything else.
bool Lee_Valor_PRMLP(const char* texto, int& codigo, DString& valor);
