#pragma once
// The symbol table: waypoint symbols are known to the program by name; devices
// and foreign files number or name them their own ways (Garmin symbol numbers
// and the small codes of the old D103 waypoint format, OziExplorer symbol
// numbers, GPX display names, the one-letter symbols of MLR receivers and the
// one- or two-letter codes of Magellan receivers). One table of rows in a fixed
// order translates between them; names repeat, and every look-up takes the
// first matching row.
#include "core/dstring.h"

struct TGarminIcon {
  int garmin;            // Garmin symbol number; -1 none
  int ozi;               // OziExplorer symbol number; -1 none
  int mlr;               // MLR letter as a character code; -1 none
  int d103;              // D103 symbol code; -1 none
  const char* gpx;       // GPX display name; null when it equals the name
  const char* nombre;    // the program's symbol name
  const char* magellan;  // Magellan code; null none

  const char* Nombre_GPX() const { return gpx ? gpx : nombre; }
};

// The rows in table order.
int Num_Iconos_Garmin();
const TGarminIcon& Icono_Garmin(int i);

// Garmin number of a name (ignoring case); 18 (the plain waypoint) when unknown.
int Busca_Id_Icono_Garmin(const char* nombre);
// Name of a Garmin number; "_garminID<n>" when unknown.
DString Retorna_Nombre_Icono_Garmin(int garmin);
// D103 code of a name (ignoring case); 0 when unknown or the row has none.
int Codigo_Icono_Por_Nombre(const char* nombre);
// Name of a D103 code; empty when unknown.
DString Nombre_Icono_Por_Codigo(int d103);
// Name of an OziExplorer number; empty when unknown.
DString Nombre_Icono_Por_Ozi(int ozi);
// Name of a GPX display name (ignoring case); the given text when unknown.
DString Nombre_Icono_Por_Nombre_GPX(const char* gpx);
// GPX display name of a name (ignoring case); the name itself when unknown.
DString Nombre_GPX_Icono(const char* nombre);
// MLR letter of a name (ignoring case); '5' when unknown or the row has none.
char Letra_Icono_Por_Nombre(const char* nombre);
// Name of an MLR letter; the letter itself as a text when unknown.
DString Nombre_Icono_Por_Letra(char letra);
// Magellan code of the first row of that name (ignoring case) that has one; "ai"
// when none.
DString Codigo_Corto_Icono(const char* nombre);
// Name of a Magellan code (exact case); empty when unknown.
DString Nombre_Icono_Por_Codigo_Corto(const char* codigo);
