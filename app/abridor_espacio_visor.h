#pragma once
// TAbridorEspacioVisor: how the main viewer opens the entries of a workspace
// profile: maps, tracks and waypoint files through its file opener (so code is
// refused as when the user picks the file), elevation models through the
// viewer (into the recent files), routes through the data model, a GPX file
// listed as waypoints or a route as the opener reads it, with all it holds;
// messages and questions in the viewer's message box. Not a base of the viewer: the names
// are the viewer's own with other arguments.
//
// Threads: the user-interface thread.
#include "app/espacio_trabajo.h"

class TVisor_Tarvolin_Comun;

class TAbridorEspacioVisor : public TAbridorEspacio {
 public:
  // Not owned; outlives this.
  explicit TAbridorEspacioVisor(TVisor_Tarvolin_Comun& visor) : visor_(visor) {}

  bool Abre_Mapa(const DString& ruta, int modo) override;
  bool Anyadir_Vuelo_GPS(const DString& ruta) override;
  bool Abre_Balizas(const DString& ruta) override;
  bool Carga_Relieve(const DString& ruta) override;
  bool Abre_Ruta(const DString& ruta) override;
  void Avisa(const DString& texto) override;
  bool Confirma(const DString& texto) override;

 private:
  // A GPX file: waypoints, routes and tracks, as the file opener reads it.
  bool Abre_GPX(const DString& ruta);
  TVisor_Tarvolin_Comun& visor_;
};
