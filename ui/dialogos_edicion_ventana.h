#pragma once
// The dialogs of editing on the map (app/dialogos_edicion.h) as this layer
// shows them: dialog 188 for a choice of up to three (the list dialog 187 for
// more, which 188 cannot show), the waypoint property sheet, the question
// lists of waypoints and routes, and the viewer's own open dialogs of
// waypoint and route files. The host makes one for its viewer and builds the
// viewer's editing helpers on it.
//
// Threads: the user-interface thread.
#include "app/dialogos_edicion.h"

class TServiciosLista;
class TVisor_TarvolinPocket;

class TDialogosEdicionVentana : public TDialogosEdicion {
 public:
  // Neither is owned; both outlive this. `servicios` serves the question
  // lists' menus and commands.
  TDialogosEdicionVentana(TVisor_TarvolinPocket& visor, TServiciosLista& servicios);

  int Elige_Opcion(const Vector<DString>& opciones, const DString& titulo, const DString& texto) override;
  bool Propiedades_Baliza(TBaliza& baliza, bool nueva) override;
  int Elige_Baliza(TBalizas& balizas) override;
  int Elige_Ruta(TVecRutas& rutas) override;
  void Abre_Fichero_Rutas() override;

 private:
  TVisor_TarvolinPocket& visor_;
  TServiciosLista& servicios_;
};
