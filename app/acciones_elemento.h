#pragma once
// TAccionesElemento: what the element actions of the pop-up menus and list
// forms do to one element (zoom, attachments, the order and closing of maps,
// opening a map of the index, saving), and the commands on the collection of
// waypoint files. Its operations are those of the catalogue's rows that run
// on the module "actions" (TComandosAcciones, app/command_operations.h),
// reached through the viewer's command table.
//
// Threads: the user-interface thread.
#include "app/tabla_comandos.h"
#include "core/dstring.h"

class TAbridorFicheros;
class TBalizas;
class TChartBase;
class TDatos_Tarvolin;
class TDatosMovilMovingMap;
class TElementoGPS;
class TRuta;
class TVistaAbridor;
class TVolGPS;

class TAccionesElemento {
 public:
  // None is owned; all outlive the actions.
  TAccionesElemento(TDatos_Tarvolin& modelo, TVistaAbridor& vista, TAbridorFicheros& abridor);

  // The operations act on the given element: zoom to it; a waypoint's
  // attachments (the one named by the call's text, else all); close a map
  // (every map when one is open), bring it to the front, move it up or to the
  // bottom of the drawing order, fetch a web map's picture again; open the map
  // of a map-index entry; save; close or save a waypoint file; make a mobile
  // the current one, ask for a message to it or navigate to it; delete a
  // waypoint (of its file or route), navigate to it or open its link; remove a relief; send a
  // waypoint, track or route to the device (GPS source 0 paused); open an
  // attachment or remove it from its owner; close a track, make a route of it,
  // start a segment at the call's point or delete the segment holding it, close
  // every other track, cut its stationary ends, reduce it, delete its aberrant
  // points; close a route, make a track of it, save it under a new name. A
  // track or route operation on an element of another kind does nothing. From a
  // menu or a bar, without an element, the waypoint file ones act on the
  // current file, or on every file.

  // Every track is offered for saving (a cancel closes none), then closed from
  // the last to the first. False on cancel.
  bool Cierra_Tracks();
  // Closes every track but `track`, from the last, each offered for saving; a
  // cancel stops there. False on cancel.
  bool Cierra_Otros_Tracks(TVolGPS* track);
  // Closes every route from the last, each modified one offered for saving
  // first; a cancel stops there. False on cancel.
  bool Cierra_Rutas();
  // Saves `set` (null: the current waypoint file) under a name the user gives.
  bool Guarda_Balizas_Como(TBalizas* set);
  // A new track "Track from <route>.trk" made of the route, added, modified
  // and without a file; null when a track of that name is open.
  TVolGPS* Track_De_Ruta(TRuta& ruta);

  // With several waypoint files open, closes `set` (null: the current file)
  // after offering to save it; otherwise closes them all.
  bool Cierra_Balizas(TBalizas* set);
  // Every waypoint file is offered for saving (a cancel closes none), then
  // all are closed; the current file is a new empty one. False on cancel.
  bool Cierra_Todas_Balizas();
  // Saves `set`, or when null every waypoint file that changed since it was
  // read or saved; false when any failed.
  bool Guarda_Balizas(TBalizas* set);

 private:
  friend struct TComandosAcciones;
  // The track, route or mobile the element is, if it is one, given to `accion`
  // (a track's with the call's point).
  void En_Track(const TLlamadaComando& l, void (TAccionesElemento::*accion)(TVolGPS&, int));
  void En_Ruta(TElementoGPS* elemento, void (TAccionesElemento::*accion)(TRuta&));
  void En_Movil(TElementoGPS* elemento, void (TAccionesElemento::*accion)(TDatosMovilMovingMap&));
  // 583: a waypoint's link, opened with the desktop's opener after asking.
  void Abre_Enlace(TElementoGPS* elemento);
  // The map actions, on a map or relief the collection holds (anything else
  // is none): 353 closes it (with none, the one under the cursor; the last
  // one closes them all), 355 brings it to the front, 357 and 358 move it up
  // or to the bottom of the drawing order, 368 fetches its picture again.
  TChartBase* Mapa_Abierto(TElementoGPS* elemento);
  void Cierra_Mapa(TElementoGPS* elemento);
  void Mapa_Al_Frente(TElementoGPS* elemento);
  void Orden_Mapa(TElementoGPS* elemento, bool encima);
  void Recarga_Mapa(TElementoGPS* elemento);
  bool Guarda(int id, TElementoGPS* elemento);
  // The actions on one kind of element, each the operation of its row.
  void Movil_Actual(TDatosMovilMovingMap& movil);
  void Borra_Baliza(TElementoGPS* baliza);
  void Navega_A_Baliza(TElementoGPS* baliza);
  void Quita_Relieve(TElementoGPS* relieve);
  void Cierra_Track(TVolGPS& track, int punto);
  void Ruta_De_Track(TVolGPS& track, int punto);
  void Nuevo_Tramo(TVolGPS& track, int punto);
  void Borra_Tramo(TVolGPS& track, int punto);
  void Envia_Track(TVolGPS& track, int punto);
  void Corta_Paradas(TVolGPS& track, int punto);
  void Reduce_Track(TVolGPS& track, int punto);
  void Quita_Puntos_Aberrantes(TVolGPS& track, int punto);
  void Cierra_Ruta(TRuta& ruta);
  void Guarda_Ruta_Como(TRuta& ruta);
  void Adjuntos_Baliza(TElementoGPS* baliza, const DString& texto);
  void Abre_Adjunto(TElementoGPS* adjunto);
  void Quita_Adjunto(TElementoGPS* adjunto);
  void Mensaje_A_Movil(TDatosMovilMovingMap& movil);
  void Navega_A_Movil(TDatosMovilMovingMap& movil);
  void Envia_Baliza(TElementoGPS* elemento);
  // Asks for a whole number (`defecto` shown first); false on cancel or no number.
  bool Pide_Numero(const DString& pregunta, int defecto, int& numero);
  // Takes the element out of the model and deletes it, after the viewer let
  // go of it.
  void Quita_Track(TVolGPS* track);
  void Quita_Ruta(TRuta* ruta);

  TDatos_Tarvolin& modelo_;
  TVistaAbridor& vista_;
  TAbridorFicheros& abridor_;
};
