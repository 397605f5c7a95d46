#pragma once
// Recovery copies: what the end of the session under the program (a
// termination signal, the display gone) would otherwise lose. Each modified
// waypoint file, route and track is written to a new copy in the recovery
// folder of the user's data folder, never over a file of the user's; one log
// line names each, and the folder's list of copies keeps them for the next
// start, which offers them back once.
//
// Threads: the UI thread (the session's end runs there).
#include <string>
#include <vector>

#include "core/dstring.h"

class TElementoGPS;

struct TCopiaRecuperacion {
  DString copia;     // the recovery copy's path
  DString original;  // the element's own file when it had one, else empty
};

class TRecuperacion {
 public:
  // `carpeta`: where the copies and their list go (created when missing).
  explicit TRecuperacion(std::string carpeta = Carpeta());

  // "recovery/" in the user's data folder (platform::UserFolder).
  static std::string Carpeta();

  // Writes the element to a new copy in the folder, in the program's own
  // format of its kind (waypoints as GPX, routes RTE, tracks TRK) and named
  // after its file, and logs "Unsaved edits kept for recovery: NAME in COPY";
  // false, logged with the reason ("Unsaved edits not kept: ..."), when it
  // could not be written. The element takes the copy's name.
  bool Guarda(TElementoGPS& elemento);
  // Adds the copies written to the folder's list (written whole through a
  // temporary file); false, logged, when the list could not be written.
  bool Cierra();

  // The copies of the list that still exist, oldest first.
  std::vector<TCopiaRecuperacion> Pendientes() const;
  // Empties the list (the copies stay in the folder): each is offered once.
  void Olvida_Pendientes() const;

 private:
  std::string Lista() const { return carpeta_ + "pending.txt"; }
  std::string carpeta_;
  std::vector<TCopiaRecuperacion> escritas_;
};
