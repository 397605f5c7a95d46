#pragma once
// Asking the user for a file: every file name the program opens or saves is
// chosen in its own file browser through Pide_Fichero, which offers the file
// kinds of a dialog kind (elements/tipos_fichero.h), starts in the folder last
// used for that kind, and records the chosen file in the recent lists.
#include "core/containers.h"
#include "core/dstring.h"
#include "ui/file_browser.h"

class TElementoGPS;

// Modes of Pide_Fichero.
enum ModoPideFichero : int {
  kPideAbrir = 0,
  kPideAbrirEnLista = 1,  // open, and the chosen name is appended to the list
  kPideGuardar = 3,
};

// Asks for a file of dialog kind `tipo_dialogo`. `nombre` is the proposed name
// in and the chosen full path out. Save modes (2 to 4) take the name's extension
// as the default one, preselect the kind of that extension and show the name
// without it; only mode 3 runs the browser for saving. `titulo` (may be null)
// loses its first '&'. `carpeta` (may be null or empty) is the folder to start
// in; else an absolute `nombre` gives it, else the folder last used for the
// kind, else the kind's folder setting. `id_filtro` (may be null) is the kind
// preselected in and the kind chosen out. On OK the chosen kind's extension is
// added to a name without one, the folder is remembered for the kind and the
// file enters the recent lists; mode 1 appends the name to `lista`. False on
// Cancel, and for a dialog kind the program does not know (shown).
bool Pide_Fichero(int tipo_dialogo, DString& nombre, int modo, const char* titulo, Vector<DString>* lista,
                  const char* carpeta, int* id_filtro, FileListingCallback listado, void* contexto);

// The save-as question of an element: `nombre` is proposed (in) and chosen (out);
// dialog kind -1 is the element's own; without a title, the element's kind
// gives it. A chosen file that exists and is not the element's own
// (TElementoGPS::Fichero_Propio) is taken only when the user answers Yes to
// replacing it; No goes back to the browser. On OK `anterior` receives the
// element's file name of the moment.
bool Pide_Fichero_Guardar(TElementoGPS* elemento, DString& anterior, DString& nombre, int tipo_dialogo,
                          const char* titulo);
