#pragma once
// The binding to the optional external waypoint dialog library, "dlldlg.so" in
// the program's own folder. Without it (or without its entries) the external
// waypoint edit is simply unavailable.
//
// The library's two entries, with C linkage, get one waypoint as the program's
// own waypoint text (a "W" line in degrees, in the current datum, with its
// style lines) in a buffer of kBufferDllDialogos bytes, 8-bit text ended by a
// zero byte:
//   int  Func_Edit_Waypoint(void* resource_module, uint32_t owner_window, char* buffer);
//     edits the text in place and answers non-zero when it was edited;
//   void Func_Del_Waypoint(const char* buffer);
//     is told of a waypoint being deleted.
// Threads: the UI thread.
#include <cstdint>

#include "core/dstring.h"
#include "platform/gui_types.h"
#include "platform/shared_library.h"

class TBaliza;

extern "C" {
using TFuncEditWaypoint = int (*)(void* resource_module, uint32_t owner_window, char* buffer);
using TFuncDelWaypoint = void (*)(const char* buffer);
}

inline constexpr int kBufferDllDialogos = 10010;

struct TDllDialogos {
  TFuncEditWaypoint edita = nullptr;
  TFuncDelWaypoint borra = nullptr;
  platform::SharedLibrary modulo;
  // Set until the first load attempt: the library is tried once only.
  bool por_cargar = true;
  // The folder the library is taken from (8-bit path); empty: the program's own.
  DString carpeta;
};

// The one binding of the process.
TDllDialogos& DllDialogos();

// Loads the library on the first call; whether the edit entry is available.
bool Carga_Dll_Dialogos(TDllDialogos& dll);
// Lets the library edit the waypoint; true when it reports an edit and the
// edited text reads back into the waypoint. False without the edit entry.
bool Edita_Baliza_Externa(TDllDialogos& dll, platform::WinHandle propietario, TBaliza* baliza);
// Hands the waypoint to the library's delete entry; nothing without it.
void Envia_Baliza_Externa(TDllDialogos& dll, const TBaliza* baliza);
