#pragma once
// TSentenciaNMEA: one text sentence of a GPS receiver or instrument, parsed from what
// the device sent ("$", comma-separated fields, an optional "*" and two hexadecimal
// digits of checksum, CR LF), or built field by field to be sent. Beside it the
// coordinate and time texts that the sentences share.
//
// Reading is bounded by what the sentence holds: Campo(i) beyond the last field is
// the empty text, so a short or malformed sentence is read as far as it goes.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/dstring_parse.h"
#include "core/error_pr.h"
#include "core/temps.h"
#include "geodesy/puntos.h"

class TDatosGPSActual;
class TConfigPuerto;

// User text made safe for a sentence field: in ASCII, the sentences' character set
// (accented Latin letters as their plain letters, sharp s as 's', any other
// character as '-': DString::StripAccents); every character that would break the
// sentence ('$', '!', '*', ',', '\', '^', '~', CR, LF, other control characters) is
// left out, then the text is cut to maxLen characters (< 0: no limit).
DString Texto_Seguro(const char* texto, int maxLen);

class TSentenciaNMEA {
 public:
  // An empty sentence, to be read.
  TSentenciaNMEA() = default;
  // A standard sentence to build: address "GP" + tipo, its first output field.
  explicit TSentenciaNMEA(const char* tipo);
  // A flight-instrument sentence to build: address "PBR" + tipo.
  enum Brauniger { kBrauniger };
  TSentenciaNMEA(const char* tipo, Brauniger);
  // A sentence to build with the address as given ("PMGNWPL" ...).
  enum Direccion { kDireccion };
  TSentenciaNMEA(const char* direccion, Direccion);
  TSentenciaNMEA(const TSentenciaNMEA&) = delete;
  TSentenciaNMEA& operator=(const TSentenciaNMEA&) = delete;

  // Parses a received text; everything before the first "$" is skipped. The fields
  // are UTF-8: a sentence that is not is read as Windows-1252 (Texto_Recibido); the
  // checksum is over the bytes as received. False with
  // `error` filled (code 1, the text as detail) when there is no "$" or the "*" has
  // no two characters after it. A sentence without "*" is accepted with checksum_ok
  // 0; one whose checksum differs is accepted too (checksum_ok 0): callers decide.
  bool Lee(const char* texto, TErrorPr& error);
  bool Lee(const DString& texto, TErrorPr& error) { return Lee(texto.Text(), error); }

  // ---- Fields of a parsed sentence ----
  // The sentence carried a checksum and it does not match: the text was damaged.
  bool Checksum_Erroneo() const { return !checksum_text.IsEmpty() && !checksum_ok; }
  int Num_Campos() const { return fields.Count() < 0 ? 0 : fields.Count(); }
  // Field i (0 is the address); the empty text when the sentence has no field i.
  const char* Campo(int i) const { return i >= 0 && i < fields.Count() ? fields.Token(i) : EmptyText; }
  bool Campo_Vacio(int i) const { return Campo(i)[0] == '\0'; }
  // The field read as a number (C locale); 0 when empty or not a number. Campo_Int
  // saturates at the ends of int (truncating the fraction).
  double Campo_Double(int i) const;
  int Campo_Int(int i) const;
  // The field's first character is `c` in either case.
  bool Campo_Empieza(int i, char c) const;
  bool Campo_Es(int i, const char* texto) const;

  // ---- Building ----
  // Appends a field as it stands (numbers, fixed letters).
  void Anyade_Campo(const char* texto);
  void Anyade_Campo(const DString& texto) { Anyade_Campo(texto.Text()); }
  // Appends a field of user text (names, comments) made safe (Texto_Seguro).
  void Anyade_Texto(const char* texto, int maxLen = -1) { out_fields.Add(Texto_Seguro(texto, maxLen)); }
  void Anyade_Int(int v);
  // Fixed notation with the given decimals.
  void Anyade_Double(double v, int decimales);
  // Latitude, N/S, longitude, E/W of the position (current datum) converted to
  // the datum `datum` (-1: the current one; no conversion), with `decimales`
  // decimals of minutes.
  void Escribe_Coordenada(const TPuntoCoord& pos, int datum, int decimales = 3);
  // The output fields from `desde` on are dropped.
  void Trunca_Campos(int desde);
  int Num_Campos_Salida() const { return out_fields.Count(); }
  // "$" + the output fields joined by "," + "*" + checksum + CR LF.
  void Genera(DString& out) const;

  // ---- Writing a fix ----
  // Fills the output fields of a "GPGGA" (kind "GGA") or the program's own extended
  // "GPGGAM" (kind "GGAM") sentence from a fix; the position with six decimals of
  // minutes (millimetres), so that a replay or another program reads the fix as
  // recorded.
  void Genera_GGA(const char* kind, const TDatosGPSActual& fix);

  DString type;        // address without its first two characters when longer than 3
  DString address;     // field 0 as received, or the first output field
  DString raw_text;    // everything after the first "$", checksum and line end included
  Vector<DString> out_fields{20, 20};
  DString body;        // raw_text cut at CR, LF and "*"
  TokenSplitter fields;  // over a copy of the body, which stays whole
  DString checksum_text;
  int checksum = 0;    // computed over the received text
  uint8_t checksum_ok = 0;

 private:
  DString texto_campos_;  // the body with its commas turned into the fields' ends
};

// XOR of the bytes from `begin` up to (not including) `end`.
uint8_t Checksum_NMEA(const char* begin, const char* end);

// "ddmm.mmm" (latitude) or "dddmm.mmm" (longitude) and its hemisphere into degrees,
// negative for "S" and "W". False (degrees unchanged) when the text is not digits,
// a "." and digits, or the minutes are 60 or more.
bool Lee_Grados_Minutos(const char* texto, const char* hemisferio, double& grados);
// Both coordinates, then the position moved from datum `datum` to the current datum
// (-1: no conversion). False (position unchanged) when either text is malformed.
bool Lee_Coordenada(const char* lat, const char* hemLat, const char* lon, const char* hemLon, int datum,
                    TPuntoCoord& pos);
// "hhmmss[.sss]" and, when given and not empty, "ddmmyy" into the time. An empty time
// text sets the time to now (UTC). False (time unchanged) when a text is malformed.
bool Lee_Hora_Fecha(const char* hora, const char* fecha, TTemps& tiempo);
// The year of a device's two-digit year (0-99): 80-99 are 19xx, 00-79 20xx, as the
// receivers' own week-number logic implies. Anything else is taken as 0.
int Anyo_Dos_Cifras(int aa);
// Degrees and decimal minutes: "%02d" (latitude) or "%03d" (longitude) whole degrees,
// "%02d" whole minutes, "." and `decimales` decimals (1 to 7; three, a metre or two,
// for devices) rounded half up; a rounding to 60 minutes carries into the degrees.
// The sign is left to the hemisphere.
void Texto_Grados_Minutos(double grados, bool longitud, DString& out, int decimales = 3);
