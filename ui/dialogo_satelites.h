#pragma once
// Dialog 131: the GPS satellites (sky plot and signal bars) of the program's
// satellite view. Opened from the viewer it reads the fleet's fix every 800 ms;
// opened for a device transfer it gives its handle to the transfer's thread,
// which posts the receiver's sentences to it (message 5701), and reads only those.
//
// Threading: the UI thread; the transfer thread only posts to the handle.
#include <atomic>

#include "platform/gui_types.h"

class TDatos_Tarvolin;

inline constexpr int kDialogoSatelites = 131;
inline constexpr uint32_t kTimerSatelites = 1;
inline constexpr uint32_t kPeriodoSatelites = 800;

// `ventana`: null, or where the dialog's handle is kept while it runs (0 after,
// so a thread stops posting). Message 5701 carries its text as an owned copy
// (a DString payload) and the two flags in bits 0 and 1 of wparam. The end code.
int Dialogo_Satelites(TDatos_Tarvolin* modelo, std::atomic<platform::WinHandle>* ventana);
