#pragma once
// A receiver's sentence log as a track: an NMEA capture (".NMEA", and ".LOG"
// as gpsd and many loggers name them) or a Magellan track log ("$PMGNTRK"
// lines, ".LOG"), read line by line with the same sentence readers as a live
// receiver. Each position sentence that completes a fix gives a point; the
// sentences of one receiver cycle (a GGA and an RMC of the same second) give
// one point with what all of them said. Points read before the first dated
// sentence take its date (the day before when their time of day is later); an
// RMC whose date field is empty or damaged dates nothing.
// Lines that are not sentences ("#" notes of a capture, damaged lines) are
// passed over.
//
// Threads: any; the reader keeps no state between files.
#include "core/dstring.h"

class TMonitorProc;
class TVolGPS;

// Fills the empty track from the file; false with the reason when the file
// cannot be read or holds no position.
bool Lee_Track_Sentencias(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor);
// Registers the reader of the NMEA log format (tracks/lectores_track.h).
void Instala_Lector_Track_Sentencias();
