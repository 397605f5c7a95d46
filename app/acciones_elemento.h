#pragma once
// TAccionesElemento: what the element actions of the pop-up menus and list
// forms do to one element (zoom, attachments, the order and closing of maps,
// opening a map of the index, saving), and the commands on the collection of
// waypoint files. Its rows (Comandos) are part of the viewer's command table
// (app/tabla_comandos.h); Accion_Elemento runs one of them on an element.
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

  // Runs action `id` on the element; false when the id is not one of these
  // or there is no element (the caller's command handler takes it then).
  //   123        zoom to the element
  //   150        the attachments of a waypoint: the one named `texto`, else all
  //   353        close the map (every map when one is open), keeping the view
  //   355        the map becomes the current one, the view keeping its extent
  //   357, 358   the map (or a relief's map) drawn last / first
  //   361        open the map of a map-index entry
  //   368        a web map fetches its picture again
  //   374, 581, 752, 860  save; 580 save when modified; 582, 753 save under a new name
  //   403, 404   close / save the waypoint file
// and (acciones_elemento_tracks.cpp) on mobiles, waypoints, reliefs, tracks
// and routes; `parametro` is the track point an action on a point works on:
//   280        the mobile becomes the current one, the view coming to it
//   285        a message asked for the mobile's contact (no service sends it: told)
//   286        the own mobile navigates to the mobile (its position waypoint)
//   454        the waypoint (a route's: its route) or waypoint file to the device
//   2000, 2001 open the attachment / remove it from its owner
//   756        the track to the device (both with GPS source 0 paused)
//   452, 453   delete the waypoint (of its file or route) / navigate to it
//   650        remove the relief
//   750        close the track (offered for saving first)
//   754        a route of the asked number of waypoints (at least 3) from the track
//   768, 769   a segment starts at point `parametro` / the segment holding it
//              is deleted after a question (a live track's mobile closes its own)
//   786        close every other track
//   852, 855, 861, 866  close / send to the device / make a track of / save
//              under a new name the route
//   2206, 2207, 2209  cut the stationary ends / reduce to an asked number of
//              points / delete the aberrant points of the track
// A track or route action on an element that is none is taken, nothing done.
// From a menu or a bar, without an element: 403 closes the current waypoint
// file, 406 saves every waypoint file, 414 closes them all.
  static std::span<const TFilaComando<TAccionesElemento>> Comandos();
  bool Accion_Elemento(int id, TElementoGPS* elemento, int parametro, const DString& texto);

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
  // Saves `set`, or every waypoint file when null; false when any failed.
  bool Guarda_Balizas(TBalizas* set);

 private:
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
