#pragma once
// Track formats that higher layers read: a receiver's sentence log is read
// with the device layer's sentence readers, which a track may not call, and a
// plug-in's track format through the plug-in list. Each such reader is
// registered once at start-up, for its extensions or for the files a check
// accepts (the plug-ins' formats are known only once they are loaded); the
// track's open-by-extension (TVolGPS::Lee_Fichero) asks them after its own
// formats, the readers by extension first.
//
// Threads: registration happens before any track is read; the readers are
// then looked up from any thread.
#include "core/dstring.h"

class TMonitorProc;
class TVolGPS;

// Fills an empty track from the file; false with the reason in `error`.
using TLectorTrack = bool (*)(TVolGPS& track, const char* fichero, DString& error, TMonitorProc* monitor);

// `extensiones`: upper case, separated by ','. A later registration of an
// extension replaces an earlier one.
void Registra_Lector_Track(const char* extensiones, TLectorTrack lector);
// Whether a reader registered with a check reads the file.
using TAdmiteTrack = bool (*)(const char* fichero);
void Registra_Lector_Track_Si(TAdmiteTrack admite, TLectorTrack lector);
// The reader registered for the file's extension, else the first whose check
// accepts the file; null when none.
TLectorTrack Lector_Track(const char* fichero);
