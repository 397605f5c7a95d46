#pragma once
// The small modal dialogs: one text, one of three choices, a list entry, the
// name of a received track, the value limits of a data field, the two numbers
// of a map shift and the data of a track segment; and the symbol combo of the
// waypoint dialogs. Each runs with the current owner window as its owner and
// answers Cancel when no window system runs.
#include "core/containers.h"
#include "core/dstring.h"
#include "core/vectores.h"

class TAlarmaCampo;
class TDatos_Tarvolin;
class TElementoGPS;
class TVolGPS;

namespace platform {
class Dialog;
}

// Dialog 125: a prompt and an edit of at most 100 characters. True on OK
// (never with an empty text); `texto` gets the edit's text on either answer.
bool InputTextDialog(const char* prompt, const char* titulo, DString& texto);
// Dialog 188: up to three choices (the first three texts; fewer hide the other
// buttons); `eleccion` (0-2) in and, on OK, out.
bool Dialogo_Tres_Opciones(const Vector<DString>& textos, int& eleccion, const char* titulo, const char* prompt);
// Dialog 187: the index chosen from the texts, -1 when cancelled. OK without a
// choice keeps the dialog open. A negative `inicial` selects nothing.
int Dialogo_Elige_Lista(const Vector<DString>& textos, const char* prompt, const char* titulo, int inicial);
// Dialog 160: how a track received from a device is named: its file title, or
// "ACTIVE LOG" when the user says it is the device's active log.
bool Dialogo_Elige_Track(const TVolGPS& track, DString& nombre);
// Dialog 147: the limits and alarm sound of a data field, in the current unit
// of its value kind; OK saves the record. The dialog's end code (1 OK).
int Dialogo_Limites_Campo(TAlarmaCampo& limites, int campo);
// Dialog 159: the two numbers of a map shift (shown as whole numbers); true on
// OK with both written back. With `modelo` it ends as on Cancel (false) when
// `mapa` is closed.
bool Dialogo_Desplaza_Mapa(vector2D& desplazamiento, const TElementoGPS* mapa = nullptr,
                           TDatos_Tarvolin* modelo = nullptr);
// Dialog 165: the colour, width and name of the segment that holds the point
// (its first point gets a segment record when it has none). True on OK, and
// the track is then marked modified. With `modelo` it ends as on Cancel, and
// writes nothing, when the track is closed.
bool Dialogo_Tramo_Track(TVolGPS& track, int punto, TDatos_Tarvolin* modelo = nullptr);

// Fills combo `combo` of the dialog with the titles of the "*.BMP" files of the
// folder (with `sin_simbolo` first the "no symbol" entry) and selects the one
// named `seleccion` up to its first '.'.
void Llena_Combo_Simbolos(platform::Dialog& dialogo, int combo, const char* carpeta, const char* seleccion,
                          bool sin_simbolo);
// The selected entry's text (at most 100 characters), empty when none.
void Lee_Combo(platform::Dialog& dialogo, int combo, DString& texto);
