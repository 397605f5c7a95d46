#pragma once
// The line loop of the track readers of received logs (sentence captures,
// APRS logs): each line of the file to the reader's handler, the progress to
// the monitor, a cancel honoured, and a read error said.
//
// Threads: any.
#include <functional>

#include "core/dstring.h"

class TMonitorProc;

// False with the reason when the file cannot be opened or read, or the user
// cancelled.
bool Lee_Lineas_Track(const char* fichero, DString& error, TMonitorProc* monitor,
                      const std::function<void(const DString& linea)>& trata);
