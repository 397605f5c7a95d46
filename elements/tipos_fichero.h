#pragma once
// The file kinds of the open and save dialogs. Every dialog of the program's file
// browser asks Pide_Tipos_Fichero for the kinds it offers for its purpose (open
// or save a track, a map, waypoints ...): the list of kinds in filter order, the
// filter text ("name|*.a;*.b|name|*.c"), the default extension and the folder the
// dialog starts in. The browser remembers the folder of each chosen file per
// purpose (Fija_Ultima_Ruta_Tipo) for the rest of the run.
//
// Names come from the language file where a kind's name is a language entry;
// default folders are read from the folder settings at the moment a kind is
// added. Threads: the user-interface thread (the last-folder table is not
// guarded).
#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "core/dstring.h"

// One file kind of a dialog.
class TDatosSubtipo {
 public:
  // Without the dot, in the case of the registry; "!!!" is the placeholder of a
  // kind that has no main extension of its own.
  Vector<DString> extensiones{5, 5};
  DString carpeta;  // where the browser goes when the kind is picked; usually empty
  int32_t id = -1;  // kind code; -1 for the combined "all supported files" entry
};

// The kinds of one dialog, in filter order (filter index i + 1 is entry i).
class TVecDatosSubtipo : public VectorP<TDatosSubtipo> {
 public:
  TVecDatosSubtipo() : VectorP<TDatosSubtipo>(10, 10, true) {}
  // Index of the entry with that kind code; -1 when none.
  int Busca_Id(int id) const;
  // Index of the first entry with an extension equal to the file's, ignoring case;
  // -1 when the name has no extension or nothing matches.
  int Busca_Extension(const char* fichero) const;
};

// Dialog purposes with a name of their own (the others are plain numbers).
enum PropositoFichero : int {
  kFicherosTracks = 0,
  kFicherosTracksTexto = 1,
  kFicherosMapas = 2,
  kFicherosImagenMapa = 3,
  kFicherosBalizas = 4,
  kFicherosRutas = 5,
  kFicherosPerfiles = 13,
  kFicherosSIG = 28,
  kFicherosImagenes = 30,
  kFicherosRaster = 31,
  kFicherosDatos = 42,
  kFicherosScripts = 50,
  kFicherosFotos = 51,
  kFicherosCapas = 54,
  kNumPropositos = 57,
};

// Classes of file for which plug-ins may offer kinds of their own.
enum ClasePlugIn : int { kPlugInTracks, kPlugInMapas, kPlugInBalizas, kPlugInRaster };

// Appends to the list the kinds the loaded plug-ins offer for a class of file,
// each with its part of the filter text ("description (*.ext)|*.ext", after a
// '|' when the text is not empty). Installed by the plug-in host; none offers
// anything until then.
using FiltrosPlugIn = std::function<void(TVecDatosSubtipo& lista, DString& filtro, ClasePlugIn clase)>;
void Instala_Filtros_PlugIn(FiltrosPlugIn filtros);

// Appends the kind of that code to the list and its part to the filter text; an
// unknown code adds nothing and leaves the text as it was. False for such a code.
bool Anyade_Tipo_Fichero(TVecDatosSubtipo& lista, int id, DString& filtro);

// Puts the combined entry (every extension of the list so far) in front of the
// list and of the filter text.
void Anyade_Todos_Tipos(TVecDatosSubtipo& lista, const char* nombre, DString& filtro);

// Fills the kinds, the filter text, the default extension and the initial folder
// of a dialog purpose; `guardar` tells a save dialog from an open one;
// `fichero_actual` (may be null) is the file the dialog starts from. Purpose 42
// also sets the initial filter index from the setting Last_Open_Format; the
// others leave it. False, outputs untouched, for a purpose without kinds.
bool Pide_Tipos_Fichero(int proposito, DString& filtro, DString& extension_defecto, DString& carpeta_inicial,
                        bool guardar, const char* fichero_actual, TVecDatosSubtipo& lista, int& indice_filtro);

// Remembers the folder of the last file chosen for a purpose (0-56; others are
// ignored) and gives it back ("" when none yet).
void Fija_Ultima_Ruta_Tipo(int proposito, const char* carpeta);
DString Ultima_Ruta_Tipo(int proposito);
