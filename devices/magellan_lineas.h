#pragma once
// What one line a Magellan receiver sends during a download is.
#include "devices/sentencia_nmea.h"

enum class TLineaMagellan {
  kDato,    // a sentence of the download's address with data
  kFin,     // "$PMGNCMD,END": the download is complete
  kRehusa,  // "$PMGNCMD,UNABLE": the receiver refuses it
  kOtra     // anything else, a damaged sentence (its checksum does not match) among them
};

TLineaMagellan Clasifica_Linea_Magellan(const TSentenciaNMEA& s, const char* direccion);
