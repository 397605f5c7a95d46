#pragma once
// TAccionesElemento: what the element actions of the pop-up menus and list
// forms do to one element (zoom, attachments, the order and closing of maps,
// opening a map of the index, saving), and the commands on the collection of
// waypoint files. The viewer calls Accion_Elemento first and hands an id it
// did not take to its common command handler.
//
// Threads: the user-interface thread.
#include "core/dstring.h"

class TAbridorFicheros;
class TBalizas;
class TDatos_Tarvolin;
class TElementoGPS;
class TVistaAbridor;

class TAccionesElemento {
 public:
  // None is owned; all outlive the actions.
  TAccionesElemento(TDatos_Tarvolin& modelo, TVistaAbridor& vista, TAbridorFicheros& abridor);

  // Runs action `id` on the element; false when the id is not one of these
  // or there is no element (the caller's command handler takes it then).
  //   123        zoom to the element
  //   150        the attachments of a waypoint: the one named `texto`, else all
  //   353        close the map (every map when one is open), keeping the view
  //   355        the map becomes the current one, the view keeping its extent
  //   357, 358   the map (or a relief's map) drawn last / first
  //   361        open the map of a map-index entry
  //   374, 581, 752, 860  save; 580 save when modified; 582, 753 save under a new name
  //   403        close the waypoint file
  //   367, 375, 654, 788, 870  taken, nothing done
  bool Accion_Elemento(int id, TElementoGPS* elemento, int parametro, const DString& texto);

  // With several waypoint files open, closes `set` (null: the current file)
  // after offering to save it; otherwise closes them all.
  bool Cierra_Balizas(TBalizas* set);
  // Every waypoint file is offered for saving (a cancel closes none), then
  // all are closed; the current file is a new empty one. False on cancel.
  bool Cierra_Todas_Balizas();
  // Saves `set`, or every waypoint file when null; false when any failed.
  bool Guarda_Balizas(TBalizas* set);

 private:
  bool Accion_Mapa(int id, TElementoGPS* elemento);
  bool Guarda(int id, TElementoGPS* elemento);

  TDatos_Tarvolin& modelo_;
  TVistaAbridor& vista_;
  TAbridorFicheros& abridor_;
};
