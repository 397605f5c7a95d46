#pragma once
// Track formats that higher layers read: a receiver's sentence log is read
// with the device layer's sentence readers, which a track may not call, and a
// plug-in's track format through the plug-in list. Each such reader is
// registered once at start-up for its format of the registry
// (services/formatos_fichero.h), which tells the file's format; the track's
// open (TVolGPS::Lee_Fichero) asks them for the formats it does not read
// itself.
//
// Threads: registration happens before any track is read; the readers are
// then looked up from any thread.
#include "core/dstring.h"
#include "services/formatos_fichero.h"

class TMonitorProc;
class TVolGPS;

// Fills an empty track from the file; false with the reason in `error`.
using TLectorTrack = bool (*)(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor);

// A later registration of the same format replaces an earlier one.
void Registra_Lector_Track(TFormato formato, TLectorTrack lector);
// The reader registered for the file's track format; null when none.
TLectorTrack Lector_Track(const char* fichero);
