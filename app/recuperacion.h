#pragma once
// Recovery copies: what the end of the session under the program (a
// termination signal, the display gone) would otherwise lose. Each modified
// waypoint file, route and track is written to a new copy in the recovery
// folder of the user's data folder, never over a file of the user's; one log
// line names each, and the folder's list of copies keeps them for the next
// start, which offers them back until the user answers.
//
// A recovered element belongs to the user's file it came from, not to its
// copy: it takes that file's name (and, for a file of several elements, its
// place among the others, which are opened with it), stays modified, and its
// next save asks for the file; once it is saved its copy goes.
//
// Threads: the UI thread (the session's end runs there).
#include <string>
#include <vector>

#include "core/dstring.h"

class TAbridorFicheros;
class TDatos_Tarvolin;
class TElementoGPS;

struct TCopiaRecuperacion {
  DString copia;     // the recovery copy's path
  DString original;  // the user's file the element was read from, else empty
  // The element's own name where it is not its file's: a route or track of a
  // file of several elements, a route never saved ("Low Road"); else empty.
  DString nombre;
  bool varios = false;  // `original` holds other elements too (a GPX of several kinds)
};

class TRecuperacion {
 public:
  // `carpeta`: where the copies and their list go (created when missing).
  explicit TRecuperacion(std::string carpeta = Carpeta());

  // "recovery/" in the user's data folder (platform::UserFolder).
  static std::string Carpeta();

  // Writes the element to a new copy in the folder, in the program's own
  // format of its kind (waypoints as GPX, routes RTE, tracks TRK) and named
  // after its file (or its own name), and logs "Unsaved edits kept for
  // recovery: NAME in COPY"; false, logged with the reason ("Unsaved edits not
  // kept: ..."), when it could not be written. The element keeps its name and
  // its modified mark.
  bool Guarda(TElementoGPS& elemento);
  // Adds the copies written to the folder's list (written whole through a
  // temporary file); false, logged, when the list could not be written.
  bool Cierra();

  // The copies of the list that still exist, oldest first.
  std::vector<TCopiaRecuperacion> Pendientes() const;
  // Empties the list (the copies stay in the folder), once the user answered.
  void Olvida_Pendientes() const;

  // Reads the copy and puts it in the model as the element of its original
  // file: named as that element was, in the place of that file's element when
  // the model holds it (the original of several elements opened through
  // `abridor` first, so that its save writes them back), modified and asking
  // for its file at the next save. The element put in; null when the copy
  // could not be read (the reader told the user).
  static TElementoGPS* Recupera(const TCopiaRecuperacion& copia, TDatos_Tarvolin& modelo, TAbridorFicheros& abridor);

 private:
  std::string Lista() const { return carpeta_ + "pending.txt"; }
  std::string carpeta_;
  std::vector<TCopiaRecuperacion> escritas_;
};
