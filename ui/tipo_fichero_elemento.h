#pragma once
// Which kind of element a file holds, judged by its extension; which file dialog
// an element's kind opens; and the recent-file lists a chosen file goes into.
#include "core/dstring.h"

class TElementoGPS;

// Element kind codes of files (FileKindFromExtension).
enum TipoFicheroElemento : int {
  kFicheroDesconocido = -1,
  kFicheroTrack = 0,
  kFicheroRuta = 1,
  kFicheroBalizas = 3,
  kFicheroRelieve = 6,
  kFicheroMapa = 8,
  kFicheroZona = 10,
  kFicheroPolar = 13,
  kFicheroMixto = 19,  // workspaces and files of several kinds (GPX, KML)
  kFicheroGrupo = 35,
  kFicheroFoto = 36,
  kFicheroVideo = 37,
};

// The element kind of a file by its extension (upper-cased, accented letters
// too), the first match of the program's table deciding; an extension a loaded
// plug-in reads counts for its kind. kFicheroDesconocido for any other.
int FileKindFromExtension(const char* path);

// The file-dialog kind of an element's kind (a relief and a map look at their
// file's extension too); -1 when the kind has no dialog.
int Tipo_Dialogo_Elemento(TElementoGPS* elemento);

// Records a chosen file: the recent list of the file menu and the last-file
// settings, then the list of its kind (tracks, routes, waypoints, reliefs, maps;
// the name moves to the front).
void Anyade_Fichero_Reciente(const char* path);
