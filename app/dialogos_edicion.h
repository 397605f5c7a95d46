#pragma once
// What editing on the map asks of the user beyond a message box: a choice of
// three (dialog 188), the waypoint property sheet, the question lists of
// waypoints and routes and the open dialogs of waypoint and route files. The
// handheld viewer supplies the real dialogs; the tests script the answers.
//
// Threads: the user-interface thread.
#include "core/containers.h"
#include "core/dstring.h"

class TBaliza;
class TBalizas;
class TRuta;
class TVecRutas;

class TDialogosEdicion {
 public:
  virtual ~TDialogosEdicion() = default;
  // Dialog 188: the choice (0 to the number of texts - 1), -1 on Cancel.
  virtual int Elige_Opcion(const Vector<DString>& opciones, const DString& titulo, const DString& texto) = 0;
  // The property sheet of a waypoint (`nueva`: not yet in any file); true
  // when the user accepted it.
  virtual bool Propiedades_Baliza(TBaliza& baliza, bool nueva) = 0;
  // A waypoint of the set from the question list; -1 without a choice.
  virtual int Elige_Baliza(TBalizas& balizas) = 0;
  // A route of the collection from the question list; -1 without a choice.
  virtual int Elige_Ruta(TVecRutas& rutas) = 0;
  // Lets the user open a route file into the data model.
  virtual void Abre_Fichero_Rutas() = 0;
};
