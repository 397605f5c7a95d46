#pragma once
// TCreacionBalizas: waypoints made where the user points (a tap, the GPS
// position, or an empty waypoint filled in its property sheet), routes built
// from waypoints and edited on the map, and the own mobile sent to a
// waypoint or along a route.
//
// A new waypoint goes to the current waypoint file, one it can be saved in
// (TDatos_Tarvolin::Balizas_Actual_Para_Nuevas), which the banner of the
// tapping mode names.
//
// Ownership: a new waypoint belongs to the viewer until it is appended to its
// file or route; a cancelled sheet deletes it and leaves the file unchanged.
//
// Threads: the user-interface thread.
#include "app/tabla_comandos.h"
#include "core/rect.h"

class TBaliza;
class TDialogosEdicion;
class TElementoGPS;
class TRuta;
class TVisor_Tarvolin_Comun;

class TCreacionBalizas {
 public:
  // Neither is owned; both outlive this.
  TCreacionBalizas(TVisor_Tarvolin_Comun& visor, TDialogosEdicion& dialogos);

  // The commands run here are the catalogue's rows on the module
  // "waypoints" (TComandosCreacion, app/command_operations.h).

  // 450: a waypoint at the last tap point, with the relief's altitude there
  // (-1 without relief), the place found there as its description and a
  // "wpt%03d" name, kept when the sheet is accepted.
  void Baliza_En_Punto();
  // 408: a new waypoint filled in its sheet; its index in the current file,
  // -1 when cancelled.
  int Crea_Baliza();
  // 229: a waypoint at the current mobile's position (only while a mobile or
  // a real-time source is active), kept when the sheet is accepted.
  void Baliza_Posicion_GPS();
  // Edit mode 1: a waypoint at the release point, appended to the current
  // file at once with the relief's altitude (-1 without relief), the symbol
  // "waypoint" and the settings' name prefix. Null when no map is open or
  // the point has no position.
  TBaliza* Baliza_Tocada(const PointI& suelta);
  // 451: the sheet of an existing waypoint.
  void Propiedades_Baliza(TElementoGPS* elemento);

  // ---- Routes ----
  // 803: a new empty route, edited at once.
  void Nueva_Ruta();
  // 868: a new route whose first waypoint is a copy of the element (a
  // waypoint of the data model) or one at the last tap point; edited at once.
  void Ruta_Desde_Baliza(TElementoGPS* elemento);
  // 850: the route becomes the current element in edit mode 4, its last
  // waypoint the current one (taps then insert after it).
  void Edita_Ruta(TElementoGPS* elemento);
  // 804: a copy of a waypoint the user picks in the current waypoint file
  // goes into a route: in the place of the given waypoint of a route (which
  // moves one on), or at the end of the given route.
  void Inserta_Baliza_Ruta(TElementoGPS* elemento);
  // 857, 858: a waypoint of a route swaps places with the one before (`paso`
  // -1) or after (+1); nothing at an end or for another element.
  void Mueve_Baliza_Ruta(TElementoGPS* elemento, int paso);

  // ---- Navigation ----
  // 227: the own mobile heads for a waypoint of the current file.
  void Ir_A_Baliza();
  // 228: the own mobile follows a route from a chosen waypoint.
  void Sigue_Ruta();
  // 853: the same along the given route.
  void Sigue_Ruta_Elemento(TElementoGPS* elemento);

 private:
  friend struct TComandosCreacion;
  // The sheet for a new waypoint of the current file: appended on
  // acceptance (the file marked modified), deleted otherwise. Its index, -1.
  int Acepta_Nueva(TBaliza* baliza);
  void Sigue_Desde(TRuta& ruta);
  // The route of the model that is the element, `indice` -1, or that holds
  // it, `indice` its place; null for any other element.
  TRuta* Ruta_De(TElementoGPS* elemento, int& indice);

  TVisor_Tarvolin_Comun& visor_;
  TDialogosEdicion& dialogos_;
};
