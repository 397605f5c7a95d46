#pragma once
// Which kind of element a file holds, judged by its extension, and which file
// dialog an element's kind opens. The recent-file lists a chosen file goes into
// are the format registry's (Anyade_Fichero_Reciente).
#include "app/registro_formatos.h"
#include "core/dstring.h"

class TElementoGPS;

// The element kind of a file by its extension: the format registry's answer
// (app/registro_formatos.h). kFicheroDesconocido for any other.
int FileKindFromExtension(const char* path);

// The file-dialog kind of an element's kind (a relief and a map look at their
// file's extension too); -1 when the kind has no dialog.
int Tipo_Dialogo_Elemento(TElementoGPS* elemento);
