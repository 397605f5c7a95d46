#pragma once
// APRS packets in the text a terminal node controller prints for each received frame
// ("SOURCE>DEST,PATH:information"), decoded by the published APRS formats:
// uncompressed and compressed positions (with or without a time stamp), Mic-E,
// objects, and raw NMEA sentences. Other stations become live positions; what they
// call themselves is an unauthenticated claim, so names are cleaned of anything
// but plain name characters and the fix is marked unverified.
#include <optional>

#include "core/dstring.h"

class TDatosGPSActual;
class TConfigPuerto;
class TErrorPr;

struct TPosicionAPRS {
  DString fuente;       // the sending station (cleaned)
  DString nombre;       // the station or object the position belongs to (cleaned)
  double lat = 0, lon = 0;  // degrees, as sent (datum of the sender)
  char tabla = 0, simbolo = 0;  // symbol table and code
  std::optional<double> rumbo;      // degrees clockwise from north
  std::optional<double> velocidad;  // km/h
  std::optional<double> altitud;    // metres
  DString comentario;
  bool comprimida = false, mic_e = false, nmea = false, objeto = false;
};

// Decodes one line; false when it carries no position. A raw NMEA sentence is read
// by the sentence library (its datum conversion included).
bool Decodifica_APRS(const char* linea, TPosicionAPRS& out);

// A station or object name as the program may show and use it: letters, digits and
// "-_./ " kept, at most 16 characters.
DString Nombre_APRS_Seguro(const char* texto);

// Moves the packet's position into the fix: the station's cleaned name (marked
// unverified), the time now, the position moved from the port's datum (uncompressed
// positions; the others are WGS 84), course, speed, altitude, the comment as message
// and the line as sentence text. False when the line carries no position.
bool Lee_Paquete_APRS(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config);
