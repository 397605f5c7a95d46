#pragma once
// TFinAlQuitar: a dialog that shows an element of the model while it is open
// (a waypoint's sheet, an element's fields, a track's graph or segment, a
// map's shift) hears the model's notice before an element goes
// (TDatos_Tarvolin::Antes_De_Quitar). Another program's request, answered in
// the dialog's own loop, may delete the element or close what holds it (its
// waypoint file, its route, its map): the dialog then ends as on Cancel, its
// procedure hears no message more, and the code that ran it touches the
// element no more once Quitado() is true (also after a dialog it opened from
// its procedure returns).
//
// Threads: the user-interface thread, as the notice.
#include "platform/dialog.h"

class TDatos_Tarvolin;
class TElementoGPS;

class TFinAlQuitar {
 public:
  // `modelo` null: nothing is heard (a dialog shown without the model).
  TFinAlQuitar(TDatos_Tarvolin* modelo, const TElementoGPS* elemento);
  ~TFinAlQuitar();
  TFinAlQuitar(const TFinAlQuitar&) = delete;
  TFinAlQuitar& operator=(const TFinAlQuitar&) = delete;

  // The dialog's procedure, heard until the element goes; the dialog that
  // ends is the one the procedure serves.
  platform::DialogProc Dialogo(platform::DialogProc proc);
  // The same for a page of a property sheet: the sheet ends.
  platform::DialogProc Pagina(platform::DialogProc proc);
  // The dialog shows another element from now on (a step to the next one).
  void Muestra(const TElementoGPS* elemento) { elemento_ = elemento; }
  bool Quitado() const { return quitado_; }

 private:
  platform::DialogProc Envuelve(platform::DialogProc proc, bool pagina);
  void Aviso(const TElementoGPS* que);

  TDatos_Tarvolin* modelo_;
  const TElementoGPS* elemento_;
  platform::WinHandle ventana_ = 0;
  bool quitado_ = false;
  int suscripcion_ = -1;
};
