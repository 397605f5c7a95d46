#pragma once
// Text between the program (UTF-8) and devices. Each protocol carries the bytes
// of its own character set:
// - NMEA sentences, and the text fields of the instruments' own records, are
//   ASCII: user text is folded to it (accented Latin letters to their plain
//   letters, any other character to '-') by the sentence filter Texto_Seguro and
//   by the waypoint's device name (TBaliza::Nombre_ASCII).
// - Garmin records are Windows-1252, the code page of Garmin receivers' texts.
// What a device sends is taken back by one rule (Texto_Recibido), so no byte of
// another code page and no half character reaches the program's text.
#include <string>

#include "core/dstring.h"

// n bytes of text a device sent, as UTF-8: kept when they are valid UTF-8 (ASCII
// is), else read as Windows-1252, as the devices that send accented letters write them.
DString Texto_Recibido(const char* bytes, int n);
// A text for a Garmin record, in Windows-1252; a character the code page lacks
// becomes '?'.
std::string Texto_A_Garmin(const char* texto);
