#pragma once
// TDatos_Tarvolin: the one object that holds everything the user has open: the
// open maps, tracks, waypoint files, routes, reliefs, the points of interest,
// the map index and the fleet of live mobiles. It answers the operations that
// work across them: lookups by address, the stylus hit test, the common extent,
// the datum change, the save prompts, opening files by path, the
// application-wide data fields and the waypoint requests of other programs.
// The viewer's subclass refreshes the screen through Actualiza and Redibuja.
//
// Ownership: the collections own their elements. A waypoint file closed through
// Cierra_Balizas while a load or save of it still runs on a worker is deleted
// when that worker ends (TRetencionElementos).
//
// Threads: the UI thread, except Busca_o_Crea_Track and Busca_Track, which the
// fleet calls on the real-time threads; those two take the tracks lock.
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/dstring.h"
#include "elements/cjto_charts.h"
#include "elements/mapa.h"
#include "elements/vec_balizas.h"
#include "elements/vec_rutas.h"
#include "geodesy/puntos.h"
#include "live/control_flota.h"
#include "live/servicios_movil.h"
#include "raster/indice_mapas.h"
#include "tracks/vec_vuelos.h"

class IDCcoord;
class TFicherosModelo;
class TRectProy;
class TValCampo;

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

  // ---- Lookups by address (null when nothing matches) ----
  TVolGPS* Busca_Track(TElementoGPS* p);
  TBaliza* Busca_Baliza(TElementoGPS* p);
  TBalizas* Busca_Balizas(TElementoGPS* p);
  TRuta* Busca_Ruta(TElementoGPS* p);
  // The current waypoint file: the first visible one, else the first; an empty
  // collection first gets a new empty file. Never null.
  TBalizas* Retorna_Balizas_Actual();
  double Retorna_Altura_DEM(const TPuntoCoord& posicion, double defecto);

  // ---- Files by path (errors told through the installed TFicherosModelo) ----
  // The open route of that file name ignoring case, else the route read from
  // it and appended; null when it cannot be read.
  TRuta* Abre_Ruta(const char* path);
  // The file read into a new waypoint set added with Anyade_Balizas; null when
  // it cannot be read or is refused.
  TBalizas* Abre_Balizas(const char* path);
  // The open track of that file name ignoring case, else the track read from it
  // and appended; null when it cannot be read.
  TVolGPS* Abre_Track(const char* path);
  // Adds a waypoint set (taken over). With several files off, every open file
  // goes first; with it on, a file of a name already open is refused (false,
  // the set left to the caller).
  bool Anyade_Balizas(TBalizas* set);
  // Takes the waypoint file out of the model and deletes it, at once or, while
  // a load or save of it runs, when that ends.
  bool Cierra_Balizas(TBalizas* set);

  // ---- Fleet seams ----
  TRelieves* Relieves() override { return &Coleccion_Relieves; }
  TVolGPS* Busca_o_Crea_Track(const DString& fichero) override;
  bool Busca_Track(const TVolGPS* track) override;

  // ---- Geometry ----
  // The waypoint of a visible route, then of a visible waypoint file, under the
  // tap: the first nearest waypoint of a set taken at a Manhattan pixel distance
  // below Tolerancia_Seleccion. `mejor`: -1 or the best distance so far.
  TBaliza* Busca_Baliza_Punto(const PointI& toque, const TPuntoCoord& posicion, double& mejor, IDCcoord& vista);
  // The extent of everything ("zoom to all"); see the .cpp for the order.
  void Calcula_Limites(TRectProy& caja, bool solo_seleccion);
  void Cambia_Datum(int datum_de, int datum_a);

  // ---- Saving before closing (false as soon as the user cancels one) ----
  bool Pregunta_Guardar_Balizas(bool permite_no);
  bool Pregunta_Guardar_Tracks(bool permite_no);
  bool Pregunta_Guardar_Rutas(bool permite_no);
  bool Pregunta_Guardar_Elementos(bool permite_no);

  // ---- Application-wide data fields (every id counts as handled) ----
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor);

  // ---- Waypoint requests of other programs ----
  // Kinds 12 (add), 13 (delete), 16 (move); malformed input changes nothing.
  void Comando_Balizas_Externo(int tipo, const DString& texto);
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

 protected:
  // Bytes of physical memory free for programs; false when unknown.
  virtual bool Memoria_Libre(uint64_t& bytes);

 private:
  bool Carga_Nuevo(TElementoGPS* elemento, const char* path);

  TFicherosModelo* ficheros_;
  std::recursive_mutex cerrojo_tracks_;
};
