#pragma once
// The workspace: what the user has open (maps, tracks, waypoint files,
// elevation models, routes) and the part of the world the view shows, turned
// into a profile (app/perfil.h) and back. The viewer writes the automatic
// workspace at exit and restores it at start; the user opens any profile
// through the open-file command.
//
// Both operations stay outside the viewer: saving reads the data model and a
// view state the viewer fills; loading opens each entry through TAbridorEspacio,
// which the viewer wires to its file opener, so a profile opens nothing that
// the opener would refuse when the user chose the file.
//
// Threads: the user-interface thread.
#include "core/dstring.h"
#include "geodesy/rect_proy.h"

class TDatos_Tarvolin;
class TPerfil;

// The view state a workspace keeps.
struct TVistaEspacio {
  // Saving: the view's visible extent (not set when it could not be taken).
  // Loading: the extent the view is to be zoomed to, with no margin (not set:
  // leave the view where it is).
  TRectProy extension;
};

// How a workspace load opens the entries of a profile. Each open operation
// reports its own failures to the user and answers whether the entry opened.
class TAbridorEspacio {
 public:
  virtual ~TAbridorEspacio() = default;
  // A map file or a network map address; `modo` as the map collection's add
  // (2 when the profile lists fewer than two maps, else 1).
  virtual bool Abre_Mapa(const DString& ruta, int modo) = 0;
  virtual bool Anyadir_Vuelo_GPS(const DString& ruta) = 0;
  // A waypoint file; a GPX file with all it holds (waypoints, routes, tracks).
  virtual bool Abre_Balizas(const DString& ruta) = 0;
  // An elevation model, remembered in the recent files.
  virtual bool Carga_Relieve(const DString& ruta) = 0;
  // A route file; a GPX file as Abre_Balizas opens it.
  virtual bool Abre_Ruta(const DString& ruta) = 0;
  // Tells the user something (a message box).
  virtual void Avisa(const DString& texto) = 0;
  // Asks the user a yes-or-no question; true for yes.
  virtual bool Confirma(const DString& texto) = 0;
};

// Where a profile came from. A network map entry opens without a question only
// from the program's own automatic workspace (the user opened that map in an
// earlier run); from any other profile the user is asked first, since opening
// it makes the program contact a server the file names.
enum class TOrigenPerfil { kPropio, kAjeno };

// The automatic workspace the viewer writes at exit and the start restores:
// "default.cjt" in the user folder of the program.
DString Ruta_Espacio_Trabajo_Automatico();

// Writes the workspace: every open map but the empty placeholder, every track,
// waypoint file, elevation model (of the active relief list) and route that
// came from a file (a GPX file of several kinds once, among the waypoint
// files), and the view's extent. False, with nothing written, when no
// map is open or the view's extent is not set, and when the profile cannot be
// written (`error` then says why).
bool Guarda_Espacio_Trabajo(TDatos_Tarvolin& datos, const TVistaEspacio& vista, const char* fichero, DString& error);

// Opens everything a profile lists: maps in order, then tracks, waypoint
// files, elevation models and routes. A path without a folder is looked for in
// the folder setting of its kind; a drive-letter path of a foreign profile in
// the profile's own folder. Files that do not exist are skipped and listed to
// the user in one message; an entry that fails to open does not stop the
// rest. `vista` receives the profile's extent when it is valid. Always true.
bool Carga_Espacio_Trabajo(const TPerfil& perfil, TOrigenPerfil origen, TAbridorEspacio& abridor,
                           TVistaEspacio& vista);
