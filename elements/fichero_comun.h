#pragma once
// A file of several elements: a GPX file's waypoints, routes and tracks, read
// at once into a set, routes and tracks that each keep this record. The file
// belongs to them together, so a save of the set into it writes back every
// one of them the program still holds; the set may write over it without
// asking only while it holds them all (what else the file had would be lost).
#include <functional>
#include <vector>

#include "core/dstring.h"

class TElementoGPS;
class TMonitorProc;

class TFicheroComun {
 public:
  TFicheroComun(const char* fichero, int elementos) : fichero_(fichero), elementos_(elementos) {}
  const DString& Fichero() const { return fichero_; }
  // How many elements the reading gave.
  int Elementos() const { return elementos_; }

 private:
  DString fichero_;
  int elementos_;
};

// The elements the program holds now that were read from `comun`'s file; the
// model installs it (null: none is held). Called on the thread that saves.
using TElementosComunes = std::function<void(const TFicheroComun& comun, std::vector<TElementoGPS*>& out)>;
void Instala_Elementos_Comunes(TElementosComunes elementos);
std::vector<TElementoGPS*> Elementos_Comunes(const TFicheroComun& comun);

// Whether every element read from the file is still held.
bool Fichero_Comun_Completo(const TFicheroComun& comun);
// The file a save of one of its elements proposes: the file itself while it
// is held whole, else a free name beside it ("tour-1.gpx").
DString Fichero_Guardar_Comun(const TFicheroComun& comun);
// The file of several elements `e` belongs to (TElementoGPS::Comun_Propio)
// when it is `fichero`: a save of `e` there writes it whole; else null.
const TFicheroComun* Comun_En(const TElementoGPS& e, const char* fichero);

// Writes `comun`'s file as a GPX document of `guardado` and every other
// element held of it (the waypoints, then the routes, then the tracks, as GPX
// orders them), with what the file held that the program does not model kept
// in place (elements/gpx_conservado.h), through a temporary file and a
// rename; the metadata's bounds are those of every point written. The other
// elements written are saved then (their modified marks cleared; one whose own
// save asks for its file still asks). False with the reason in `error`.
bool Guarda_GPX_Comun(const TFicheroComun& comun, const TElementoGPS& guardado, DString& error,
                      TMonitorProc* monitor = nullptr);
// Writes `e` alone into the GPX file `fichero` under the name it goes by, not
// a path, and makes that file its own as a file of several elements is
// (TElementoGPS::Comun_Propio): the element keeps its name, and a later save
// goes back there. False with the reason in `error`.
bool Guarda_GPX_Solo(TElementoGPS& e, const char* fichero, DString& error, TMonitorProc* monitor = nullptr);
