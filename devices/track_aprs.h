#pragma once
// An APRS log as a track: the lines a terminal node controller printed, one
// packet a line ("SOURCE>DEST,PATH:information"), read with the same packet
// decoder as a live APRS link. A log holds many stations; the track is the
// station (or object) of the first packet with a position, and every later
// position of it is a point, in the order of the file. Packets carry no date,
// so the points have no time; altitude, speed and course are kept where the
// packet gives them. Positions are WGS 84, as the APRS formats define them.
// Lines that carry no position (messages, telemetry, "#" notes, damaged
// lines) and the positions of other stations are passed over.
//
// Threads: any; the reader keeps no state between files.
#include "core/dstring.h"

class TMonitorProc;
class TVolGPS;

// Fills the empty track from the file; false with the reason when the file
// cannot be read or holds no position.
bool Lee_Track_APRS(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor);
// Registers the reader of the APRS log format (tracks/lectores_track.h).
void Instala_Lector_Track_APRS();
