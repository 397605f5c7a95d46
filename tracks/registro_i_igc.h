#pragma once
// The I record of IGC files: which extension values every B record carries and
// at which columns, with the program's named fields ("LXQV FIELD:" records,
// instrument codes ">00", ">01" ... in the order of those records).
#include "core/containers.h"
#include "core/dstring.h"
#include "tracks/campo_punt_vol.h"

// Reads an I record into the emptied list. Entries that do not read (columns out
// of order, inside the fixed part, or past the line) are left out; a ">NN" code
// takes the id of named field NN when `nombrados` is given, else stays unknown.
void Lee_Registro_I_IGC(Vector<TCampoPuntVol>& lista, const char* linea, const Vector<int>* nombrados);
// Appends the field lines of the named fields of the list (each with CR LF) and
// the I record (without a line break; "I00" for an empty list).
void Escribe_Registro_I_IGC(const Vector<TCampoPuntVol>& lista, DString& out);
// Registers the named field of an "LXQV FIELD:" line and appends its id.
void Anyade_Campo_IGC(Vector<int>& nombrados, const char* linea);
