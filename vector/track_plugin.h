#pragma once
// A plug-in's track format read as a track: the plug-in that declares the
// file's extension as a track type reads it, either point by point into a
// receiver (TarvoPlugIn_Read_Track2, preferred) or as the text of an IGC file
// (TarvoPlugIn_Read_Track), which the track's own IGC reader then reads.
//
// Threads: any thread that may call into the plug-ins (the list is only read).
#include "core/dstring.h"

class TMonitorProc;
class TVolGPS;

// Fills the empty track from the file; false with the plug-in's reason.
bool Lee_Track_PlugIn(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor);
// Registers the reader for every file a loaded plug-in reads as a track
// (tracks/lectores_track.h).
void Instala_Lector_Track_PlugIn();
