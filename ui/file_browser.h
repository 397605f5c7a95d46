#pragma once
// The program's own file browser (dialog 156) and folder chooser (dialog 150).
// The program never uses a desktop's open and save dialogs: Pide_Fichero fills
// a request, runs the browser, and reads the chosen path back from it.
//
// The browser lists one folder at a time (name, size and date columns), shows
// only the files that match the patterns of the chosen file type and every
// folder, sorts by a column on a header click, goes up, jumps to another folder
// through the folder chooser, and takes a typed name when saving. Paths use '/'.
//
// Threads: the user-interface thread only; one browser and one folder chooser
// at a time.
#include "core/containers.h"
#include "core/dstring.h"
#include "platform/gui_types.h"

class TVecDatosSubtipo;

// What the caller asks of the file browser, and the answer it gets.
struct TFileRequest {
  // The window the dialog belongs to; 0 for the current owner window.
  platform::WinHandle owner = 0;
  // The dialog's title.
  DString title;
  // Pairs of a display name and a ';'-separated pattern list, each ended by
  // '|' (the last '|' may be left out): "Tracks|*.trk;*.plt|All|*.*", as
  // Pide_Tipos_Fichero builds it.
  DString filter;
  // 1-based index of the pair shown first; on OK it holds the pair the user
  // chose last. An index outside the filter list is a container error (fatal).
  int filterIndex = 1;
  // In: the name shown in the name edit at the start. Out, on OK: the chosen
  // file's full path.
  DString file;
  // The folder listed first ("/" when empty).
  DString initialDir;
};

// Called after each folder listing with the full paths of the listed entries;
// it hides an entry by making the first character of its path '*'.
using FileListingCallback = void (*)(void* context, Vector<DString>& paths);

// Runs the file browser for opening: true when the user chose a file with OK
// (request.file then holds its full path); false on Cancel. `types` (may be
// null) is the caller's kind list in filter order: picking a filter whose kind
// names a folder goes to that folder (when opening; the save browser stays
// where it is). `callback` (may be null) filters each listing.
bool ChooseFileDialog(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback,
                      void* context);
// The same for saving: the name edit decides the choice (the current folder
// joined with the typed name), whatever row is selected.
bool ChooseFileSaveDialog(TFileRequest& request, TVecDatosSubtipo* types, FileListingCallback callback,
                          void* context);

// Runs the folder chooser: true when the user chose a folder with OK, which
// `folder` then holds (with a trailing '/'); false on Cancel, `folder`
// unchanged. `title` loses its first '&'. The tree opens at `folder` when it
// lies under one of the roots (the home folder, the program's user folder, the
// storage cards, the file-system root).
bool Dialogo_Elige_Carpeta(const char* title, DString& folder);

// The icon of a file in the browser's image strip (bitmap 126) by the element
// kind the format registry gives its extension: 2 tracks, 3 maps, 4 waypoints,
// 5 routes, 6 elevation models, 7 anything else. Images 0 and 1 are the closed
// and open folder.
int Icono_Extension(const char* extension);
