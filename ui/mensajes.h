#pragma once
// The message function every message to the user goes through, and the
// program's own message dialog (dialog 167): the text word-wrapped on the
// dialog's body and one of four button sets.
//
// Flags are message-box flags: the low four bits choose the buttons (0 OK,
// 1 OK/Cancel, 3 Yes/No/Cancel, 4 Yes/No; any other value none), 0x100 asks
// for the platform's message box instead. Answers: 1 OK, 2 Cancel, 6 Yes, 7 No.
#include <cstdint>

#include "core/dstring.h"
#include "platform/gui_types.h"

// The flag that asks for the platform's message box.
constexpr unsigned kMensajeCaja = 0x100;

// A callback that takes the place of the message dialog: gets the user value
// given when it was installed, and gives the answer.
using TFuncMensaje = int (*)(uint32_t valor, const DString& texto, const DString& titulo, unsigned flags);

// The message handler of the load and save functions: a callback (null: the
// message dialog answers) and the value handed back to it.
struct TManejadorMensajes {
  TFuncMensaje funcion = nullptr;
  uint32_t valor = 0;
};

// The one handler of the process.
TManejadorMensajes& ManejadorMensajes();
// Installs a callback in the process's handler (null restores the dialog).
void Instala_Manejador_Mensajes(TFuncMensaje funcion, uint32_t valor);

// Shows a message through the handler: its callback when set, else the
// message dialog. A message asked for while one is open is not shown: it
// gets the answer that commits to nothing (OK for a plain message, No for
// Yes/No, Cancel for the others). While a dialog shows it, `*abierta` (when
// given) holds the dialog's handle, which platform::CloseDialog takes away.
int Muestra_Mensaje(const TManejadorMensajes& manejador, const DString& texto, const DString& titulo, unsigned flags,
                    platform::WinHandle* abierta = nullptr);

// Runs dialog 167 modally, owned by the current owner window, and gives the
// button pressed. Without a window system nothing can be asked: the answer
// that commits to nothing.
int MessageDialog(const DString& texto, const DString& titulo, unsigned flags, platform::WinHandle* abierta = nullptr);

// The answer that commits to nothing for a set of flags.
int RespuestaSegura(unsigned flags);

// Registers the template of dialog 167 (done by MessageDialog itself).
void Registra_Dialogo_Mensaje();
