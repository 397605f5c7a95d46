#pragma once
// What every dialog runner of the dialogs layer shares: the language texts as
// the window system takes them, and running a registered template modally on
// the program's window system with the current owner window as owner.
#include <string>

#include "core/dstring.h"
#include "platform/dialog.h"

// Entry n of a language section.
std::string Texto_Dialogo(const char* seccion, int n);
// The same without its first '&'.
std::string Texto_Sin_Ampersand(const char* seccion, int n);

// OK and Cancel side by side at the foot of a template `alto` pixels high.
void Anyade_Ok_Cancel(platform::DialogTemplate& plantilla, int alto);
// The common OK and Cancel texts of the language on controls 1 and 2.
void Textos_Ok_Cancel(platform::Dialog& dialogo);

// The text of item `id` as read into room for `maximo` bytes: a longer text is cut
// at a whole character.
DString Texto_Item(const platform::Dialog& dialogo, int id, int maximo);

// Runs the template modally; kIdCancel when no window system runs.
int Ejecuta_Dialogo(const platform::DialogTemplate& plantilla, const platform::DialogProc& proc);
