#pragma once
// TDatos_Tarvolin: the one object that holds everything the user has open: the
// open maps, tracks, waypoint files, routes, reliefs, the points of interest,
// the map index and the fleet of live mobiles. It answers the operations that
// work across them: lookups by address, the stylus hit test, the common extent,
// the datum change, the save prompts, opening files by path, conversions
// between routes and tracks, uploads to the GPS device, switching the GPS
// sources, the application-wide data fields and the waypoint requests of other
// programs. The viewer's subclass refreshes the screen through Actualiza and
// Redibuja and answers the view's zoom and scale.
//
// Ownership: the collections own their elements. A waypoint file closed through
// Cierra_Balizas while a load or save of it still runs on a worker is deleted
// when that worker ends (TRetencionElementos).
//
// Threads: the UI thread, except what the fleet calls on the real-time threads:
// Busca_o_Crea_Track and Busca_Track, which take the tracks lock, and
// Coords_a_Geocode, which takes the open maps' lock without waiting for it
// (TCjtoCharts). The UI thread takes the tracks lock where it reads the list
// of tracks the fleet adds to.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/dstring.h"
#include "elements/cjto_charts.h"
#include "elements/mapa.h"
#include "elements/vec_balizas.h"
#include "elements/vec_rutas.h"
#include "geodesy/puntos.h"
#include "live/control_flota.h"
#include "live/servicios_movil.h"
#include "platform/gui_types.h"
#include "raster/indice_mapas.h"
#include "tracks/vec_vuelos.h"

class IDCcoord;
class TCjtoPolilineasCoords;
class TDireccion;
class TEventoGPS;
class TFicheroComun;
class TFicherosModelo;
class TIndiceRutas;
class TRectProy;
class TValCampo;
namespace platform {
class UiQueue;
}

class TDatos_Tarvolin : public TModeloMovil, public TTracksModelo {
 public:
  TDatos_Tarvolin();
  ~TDatos_Tarvolin() override;
  TDatos_Tarvolin(const TDatos_Tarvolin&) = delete;
  TDatos_Tarvolin& operator=(const TDatos_Tarvolin&) = delete;

  // ---- What the viewer does after a change (the viewer's subclass) ----
  virtual void Actualiza(int codigo, TElementoGPS* elemento) = 0;
  virtual void Redibuja(void* datos, int flag) = 0;

  // How files are read and saves asked for (null: without dialogs); not owned.
  void Pon_Ficheros(TFicherosModelo* ficheros);
  // What the file opener (app/abridor_ficheros.h) reads through, and the lock it
  // holds around a change of the tracks (the real-time threads look tracks up).
  TFicherosModelo& Ficheros() { return *ficheros_; }
  std::recursive_mutex& Cerrojo_Tracks() { return cerrojo_tracks_; }
  // The tracks open now, taken under the tracks' lock: the interface's one way to
  // go through them, as the real-time threads add tracks (a second source's)
  // whose insert can move the collection's array. The pointers stay valid on
  // the interface thread, the only one that takes tracks out, until it next
  // runs messages: a question to the user answers other programs' requests
  // meanwhile, and one may close tracks. Across one, Retiene_Tracks_Abiertos.
  std::vector<TVolGPS*> Tracks_Abiertos();
  // The tracks open now, each held (TRetencionElementos) while its hold lasts:
  // one closed meanwhile is deleted when the hold goes, and Busca_Track says
  // whether it is still open.
  struct TTrackRetenido {
    TVolGPS* track;
    std::shared_ptr<void> retencion;
  };
  std::vector<TTrackRetenido> Retiene_Tracks_Abiertos();

  // ---- Lookups by address (null when nothing matches) ----
  TVolGPS* Busca_Track(TElementoGPS* p);
  TBaliza* Busca_Baliza(TElementoGPS* p);
  TBalizas* Busca_Balizas(TElementoGPS* p);
  TRuta* Busca_Ruta(TElementoGPS* p);
  // The waypoint sets, routes and tracks held that were read from `comun`'s
  // file and still belong to it (what a save into that file writes back).
  void Elementos_Fichero_Comun(const TFicheroComun& comun, std::vector<TElementoGPS*>& out);
  // ---- Deleting (every path that deletes one of these calls these) ----
  // Each tells Antes_De_Quitar first; false, changing nothing, when the model
  // does not hold the element.
  // Deletes the waypoint from the waypoint file, else the route, that holds it
  // (a route's leg that ended at it goes with it) and marks that one modified.
  // The route and the index it had there in `ruta` and `indice` (null and its
  // index in its file).
  bool Borra_Baliza(const TElementoGPS* baliza, TRuta** ruta = nullptr, int* indice = nullptr);
  // The track leaves the collection under the tracks' lock, then every holder
  // lets it go (a mobile recording into it ends that recording), then it is
  // deleted.
  bool Borra_Track(TElementoGPS* track);
  bool Borra_Ruta(TElementoGPS* ruta);
  // A relief the user loaded; it also leaves the maps' drawing order, where
  // reliefs shown as maps are layers.
  bool Borra_Relieve(TElementoGPS* relieve);
  // Every own relief (the maps' relief layers stay with their maps).
  void Borra_Relieves();
  // A polyline of a vector map's set (the map offered it first, when it
  // deletes in its own files); false when the set does not hold it.
  bool Borra_Polilinea(TCjtoPolilineasCoords& set, const TElementoGPS* polilinea);
  // Every map, waypoint file, route, track and relief (the fleet's threads
  // must be stopped first: they look tracks up).
  void Borra_Todo();
  // The notice before an element goes: what holds a pointer to `elemento` or
  // into it lets go of it. The fleet (a mobile's target, followed route and
  // recorded track) and every subscriber (the view's selection) are told. The
  // delete operations here and the open maps' set call it; a caller that
  // deletes a part the model does not list (an attachment) calls it too.
  // Threads: the window's thread, as the subscribers (an open list form).
  void Antes_De_Quitar(const TElementoGPS* elemento) override;
  using TAvisoQuitar = std::function<void(const TElementoGPS* elemento)>;
  // Gives the subscription's number, for a holder that goes before the model
  // (a list form while it shows) to end it with Anula_Antes_De_Quitar.
  int Suscribe_Antes_De_Quitar(TAvisoQuitar aviso);
  void Anula_Antes_De_Quitar(int suscripcion);
  // The current waypoint file: the first visible one, else the first; an empty
  // collection first gets a new empty file. Never null.
  TBalizas* Retorna_Balizas_Actual();
  // The user's choice of the file new waypoints go to: the set (one of the
  // model's) becomes the current file, first in the collection and visible.
  void Pon_Balizas_Actual(TBalizas* set);
  // The current file, made one that a new waypoint can be saved in: a file
  // read from OziExplorer (written only as another file) gives way to the first
  // open file that is not, else to a new waypoint file of the program's own,
  // beside it as a GPX file's waypoints come beside the open ones.
  TBalizas* Balizas_Actual_Para_Nuevas();
  // The create mode's banner: the file the user picked there becomes the
  // current one and takes new waypoints wherever the view goes, until another
  // file is made current.
  void Elige_Balizas_Actual(TBalizas* set);
  bool Balizas_Actual_Elegida() const { return balizas_elegidas_; }
  // Whether the set is the empty file Retorna_Balizas_Actual made and nothing
  // was put in yet (a waypoint put in names it): no name, no waypoint. It gives
  // way to a file opened or restored, and stays for reuse when the files close.
  static bool Es_Balizas_Provisional(const TBalizas* set);
  // The altitude the open reliefs give at the position; none without one there.
  std::optional<double> Retorna_Altura_DEM(const TPuntoCoord& posicion);

  // ---- Files by path (errors told through the installed TFicherosModelo) ----
  // With `error`, a file that cannot be read is read on this thread and its
  // failure put there, told to nobody (a caller that answers for it).
  // The open route of that file name ignoring case, else the route read from
  // it and appended; null when it cannot be read.
  TRuta* Abre_Ruta(const char* path, DString* error = nullptr);
  // The file read into a new waypoint set added with Anyade_Balizas; null when
  // it cannot be read or is refused.
  TBalizas* Abre_Balizas(const char* path, DString* error = nullptr);
  // The open track of that file name ignoring case, else the track read from it
  // and appended; null when it cannot be read.
  TVolGPS* Abre_Track(const char* path);
  // Adds a waypoint set (taken over). With several files off, every open file
  // goes first; with it on, a file of a name already open is refused (false,
  // the set left to the caller).
  bool Anyade_Balizas(TBalizas* set);
  // Takes the waypoint file out of the model (after Antes_De_Quitar) and
  // deletes it, at once or, while a load or save of it runs, when that ends.
  bool Cierra_Balizas(TBalizas* set);

  // ---- Fleet seams ----
  TRelieves* Relieves() override { return &Coleccion_Relieves; }
  TVolGPS* Busca_o_Crea_Track(const DString& fichero, const TPreparaTrack& prepara) override;
  bool Busca_Track(const TVolGPS* track) override;

  // ---- Geometry ----
  // The extent of everything ("zoom to all"); see the .cpp for the order.
  void Calcula_Limites(TRectProy& caja, bool solo_seleccion);
  void Cambia_Datum(int datum_de, int datum_a);

  // ---- Saving before closing (false as soon as the user cancels one) ----
  bool Pregunta_Guardar_Balizas(bool permite_no);
  // The live tracks of the fleet's named mobiles are asked about in one question.
  bool Pregunta_Guardar_Tracks(bool permite_no);
  bool Pregunta_Guardar_Rutas(bool permite_no);
  bool Pregunta_Guardar_Mapas(bool permite_no);
  bool Pregunta_Guardar_Elementos(bool permite_no);

  // ---- Application-wide data fields (every id counts as handled) ----
  // Without `con_unidad` a formatted value's text leaves its unit out, for
  // those that show the unit apart (the panel cells).
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool con_unidad = true);

  // ---- Waypoint requests of other programs ----
  // Kinds 12 (add), 13 (delete), 16 (move); malformed input changes nothing.
  // True when the waypoint file changed (false also for a name not found).
  bool Comando_Balizas_Externo(int tipo, const DString& texto);
  // Requests and their replies:
  //   "4"                                    the number of waypoints
  //   "5,i"                                  "lon,lat,alt,name,comment,symbol" of waypoint i
  //                                          (from 0, as stored), else "Error:Out of Range"
  //   "6,lon,lat,alt,name[,comment[,symbol]]" appends a waypoint (WGS 84 in): "ok"
  //   "7,name"                               deletes the first of that name: "ok", or
  //                                          "Error:Not found" when none has it
  // A missing or extra field, an empty name, a field that is not a number or a
  // position out of range: "Error:Wrong Parameters"; another request:
  // "Error:Wrong command". The model does not redraw.
  void Peticion_Balizas_Externa(const DString& texto, DString& respuesta);

  bool Esta_Vacio();
  // Whether a file is read on a worker with its progress: only while no mobile
  // is active (the moving map is not held up by a dialog), and only when the
  // path names something (a file, a folder, a network address). A path that
  // names nothing fails at once on this thread: no progress box comes, which a
  // loaded machine would show and an idle one not.
  bool Lee_En_Thread(const char* path);

  // ---- Messages, the main window, zoom and scale ----
  // A message through the installed dialogs (TFicherosModelo::Mensaje); the button pressed.
  int Muestra_Mensaje(const DString& texto, const DString& titulo, unsigned flags);
  // Tells the user why a command cannot act now (an information message), so
  // that no command the window offers passes over in silence.
  virtual void Avisa_No_Se_Puede(const char* texto);
  // A waypoint file, track, route or map with changes not yet saved.
  bool Hay_Cambios_Sin_Guardar();
  // The main window: the owner of the transfer dialogs, and the window the GPS
  // sources post to through `cola`.
  void Asigna_Ventana(std::shared_ptr<platform::UiQueue> cola, platform::WinHandle ventana);
  // The map view's zoom and scale; the viewer's subclass answers from its view.
  virtual double Retorna_Zoom() { return 1.0; }
  virtual double Retorna_Escala() { return 1.0; }

  // ---- Routes and tracks (datos_tarvolin_rutas.cpp) ----
  // A new route following the track with about `cuantos` numbered waypoints,
  // appended to the routes.
  TRuta* Track_a_Ruta(const TVolGPS& track, double cuantos);
  // The track made anew from the route's waypoints and legs (or its whole-route
  // polyline), in the route's colour, timed at 10 m/s from now (UTC).
  void Ruta_a_Track(TRuta& ruta, TVolGPS& track);
  // Whether the user lets an operation (`modo` 0 only reads) go on a secured track.
  bool Confirma_Track(TVolGPS& track, int modo);
  // Each waypoint of the set takes the relief's altitude at its position, where
  // a relief covers it.
  void Aplica_Altura_DEM(TBalizas& set);

  // ---- Elements (datos_tarvolin_elementos.cpp) ----
  // The relief open from that file, else the one read from it and added; null
  // when it cannot be read (told to the user only with `muestra_errores`; with
  // `error`, put there as Abre_Ruta does).
  TChartBase* Abre_Relieve(const char* path, bool muestra_errores, DString* error = nullptr);
  // An element of a restored workspace (taken over when true): a track, a
  // route or a waypoint file; other kinds are refused.
  bool Anyade_Elemento(TElementoGPS* elemento);
  // Whether the element is the model's: a collection, one of their elements or
  // what these contain, a relief, a mobile or a mobile's waypoint, a map of the index.
  bool Contiene(const TElementoGPS* elemento);
  // The points of interest: every file of the folder (default: POIS in the
  // program folder) gathered into POIs; unreadable files are skipped.
  void Carga_POIs();
  void Carga_POIs(const char* carpeta);
  // The place description at a position from the open maps; false when none
  // knows it or the lookup failed (reported). Without `esperar` (the real-time
  // threads' Coords_a_Geocode) also false while the open maps are changing.
  // `vista`: the scale and projection the user sees the position in.
  bool Geocodifica(const TPuntoCoord& posicion, TDireccion& direccion, bool esperar, const TVistaLugar& vista = {});
  bool Coords_a_Geocode(const TPuntoCoord& posicion, TDireccion& direccion) override {
    return Geocodifica(posicion, direccion, false);
  }

  // ---- The GPS device and the sources (datos_tarvolin_gps.cpp) ----
  // Uploads through the transfer dialog; every refusal is told in a message.
  void Envia_Balizas();
  void Envia_Tracks();
  // Asks the route's number on the device (1 to 20) first.
  void Envia_Ruta(TRuta& ruta);
  void Envia_Rutas();
  // Shows what the device tells of itself.
  void Identifica_GPS();
  // Connects source `fuente` (0-2) when it does not run, after a connection
  // test unless `sin_prueba`; otherwise, or when the test fails, stops it and
  // deactivates its mobiles. Without `multi` no test runs, no source starts and
  // only the current mobile is cleared.
  void Activa_Fuente_GPS(bool multi, bool sin_prueba, int fuente);

  // ---- Drawing (datos_tarvolin_dibujo.cpp) ----
  // Everything, back to front: the reliefs when DEM/Pintar_Grid_Todo__DEM is on
  // (the maps then keep that background), the maps, the routes, the tracks (not
  // the first while the moving map is active), the points of interest, the
  // waypoint files and, unless `rapido`, the outlines of the map index.
  void Dibuja_Elementos(IDCcoord& vista, bool rapido);
  // The background colour over the whole view, then the reliefs, last first.
  void Dibuja_Relieves(IDCcoord& vista);
  void Dibuja_Rutas(IDCcoord& vista);
  // The outline of every map of the index in the folder Dir_Mapas_Marcos (any
  // folder when empty), when Mapa/Pintar_RecuadrosMapas is on and the view has
  // a projection; a map that fails is left out (logged).
  void Dibuja_Bordes_Indice(IDCcoord& vista);

  // ---- Hit tests of a tap (datos_tarvolin_toques.cpp) ----
  // Pixel distances are Manhattan |dx| + |dy| from the tap; "in reach" is
  // within twice Tolerancia_Seleccion pixels of it. Routes are looked at through
  // a tree of their waypoints and legs, so only those in reach cost anything.
  //
  // The waypoint under the tap: over the visible routes in order, then the
  // visible waypoint files, each set's nearest waypoint to `posicion` is taken
  // when nearer on screen than `mejor` (-1: none yet), and the first taken below
  // Tolerancia_Seleccion is returned; then the waypoint of the first mobile that
  // has one below it. Null when none; `mejor` then holds the nearest distance
  // among the waypoint files and the routes in reach.
  TBaliza* Busca_Baliza_Punto(const PointI& toque, const TPuntoCoord& posicion, double& mejor, IDCcoord& vista);
  // The route under the tap. First its waypoints: as above over the visible
  // routes, the nearest taken below Tolerancia_Seleccion gives `ruta` and
  // `baliza` (`tramo` -1, `mejor` in pixels). Else its legs: a leg along its leg
  // polyline within 3 pixels gives `ruta` and `tramo` (the leg's first
  // waypoint) at `mejor` 0, and the last such leg wins; otherwise the straight
  // leg nearest to the position in the UTM zone of the position, `mejor` its
  // distance in metres times the view's pixels per metre there. Every output is
  // -1 when no waypoint or leg is in reach.
  void Busca_Ruta_Punto(const TPuntoCoord& posicion, double& mejor, int& ruta, int& baliza, const PointI& toque,
                        int& tramo, IDCcoord& vista);
  // The map of the index whose outline is under the tap (Mapa/Pintar_RecuadrosMapas
  // on, maps of the Dir_Mapas_Marcos folder): a map with a border polyline that
  // passes within 3 pixels ends the search with `mejor` 0; otherwise, map by map,
  // a corner nearer than `mejor` (Manhattan, -1: none yet) gives that distance
  // plus 1, and a side nearer than `mejor` (straight-line distance) gives its
  // distance. `indice` -1 and `mejor` -1 when none.
  void Busca_Mapa_Indice_Punto(const PointI& toque, double& mejor, int& indice, IDCcoord& vista);

  // ---- The collections (members in the order they are built) ----
  TCjtoCharts Coleccion_Mapas{nullptr};
  TVecVuelos Coleccion_Tracks;
  TVecBalizas Coleccion_Balizas;
  std::unique_ptr<TBalizas> POIs;
  TVecRutas Coleccion_Rutas;
  TRelieves Coleccion_Relieves;
  TControlFlota Flota{this, this};
  std::unique_ptr<TIndiceMapas> Indice_Mapas;
  TPuntoCoord Posicion_Cursor;
  int Tolerancia_Seleccion = 10;

  // Where the battery of field 98 is read (tests put a folder of their own).
  DString carpeta_energia = "/sys/class/power_supply";
  // The main window and the sink on it (Asigna_Ventana); 0 and null before.
  platform::WinHandle Ventana = 0;
  std::shared_ptr<TEventoGPS> Evento;

 protected:
  // Bytes of physical memory free for programs; false when unknown.
  virtual bool Memoria_Libre(uint64_t& bytes);

 private:
  bool balizas_elegidas_ = false;  // the current file was picked on the banner
  bool Carga_Nuevo(TElementoGPS* elemento, const char* path, DString* error);
  // Takes out the collection's only set when it is the placeholder.
  void Quita_Balizas_Provisional();
  // The set leaves the collection after Antes_De_Quitar and is deleted once no
  // worker holds it; false when the model does not hold it.
  bool Quita_Set(TBalizas* set);
  void Campo_Cursor(int campo, TValCampo& valor, bool con_unidad);
  bool Envia_Todos(int pregunta);

  TFicherosModelo* ficheros_;
  std::recursive_mutex cerrojo_tracks_;
  std::vector<std::pair<int, TAvisoQuitar>> avisos_quitar_;
  bool destruyendo_ = false;  // in the destructor: no notice is told
  int ultima_suscripcion_ = 0;

  // The trees of the routes' hit tests, made on the first tap.
  std::shared_ptr<TIndiceRutas> indice_rutas_;
  // Whether a map of the index is in the folder whose outlines are shown.
  static bool En_Carpeta_Marcos(TMapa& mapa);
};
