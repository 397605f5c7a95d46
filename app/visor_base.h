#pragma once
// TVisor_Tarvolin_Comun: the main viewer without its window. It is the data
// model seen from the screen: it holds the map view the model is drawn into,
// the elements the user picked, the timings of the last draw, and the parts of
// the viewer that need no window: closing the work (Cierra), the real-time
// message of the GPS sources and the moving map that follows them
// (visor_tiempo_real.cpp), and the small services the rest of the program
// calls (servicios_visor.cpp). The handheld viewer derives from it and supplies
// the drawing, the window, the timer and the dialogs through the virtual
// operations below; an operation documented as a hook does nothing here.
//
// The viewer owns its file opener (app/abridor_ficheros.h), which asks the
// viewer through a small adapter (app/vista_abridor_visor.h), and opens a
// workspace's entries through another (app/abridor_espacio_visor.h). The
// message box, the file browser and the saving of an element under a new name
// need a window: the derived viewer supplies them.
//
// Threads: the user-interface thread only. The real-time threads reach it
// through message 5202 (MsgTiempoReal), never by a call.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/cursor_cruz.h"
#include "app/tabla_comandos.h"
#include "app/datos_tarvolin.h"
#include "app/elemento_visor.h"
#include "core/containers.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "graphics/zoom_scrolls.h"
#include "devices/evento_gps.h"
#include "devices/lector_nmea.h"
#include "live/thread_tiempo_real.h"
#include "platform/dialog.h"

class IDC_Tarvolin;
class TAbridorFicheros;
class TBaliza;
class TChartBase;
class TConfigPuerto;
class TDatosMovilMovingMap;
class TFitxCont;
class TMapa;
class TRelieve;
class TVecFitxCont;
class TVectorComandas;
class TVistaAbridor;
class TVolGPS;
class TPolilineaVectorial;
class TZonaMapa;

// Message-box flags of the viewer's messages (the answers are platform::kId*).
enum : int {
  kMensajeYesNo = 4,
  kMensajeError = 16,
  kMensajePregunta = 32,
  kMensajeInformacion = 64,
};

class TVisor_Tarvolin_Comun : public TDatos_Tarvolin {
 public:
  // Share of the view height above the mobile in track-up (flat, perspective).
  static constexpr double kAnclaTrackUp = 0.75;
  static constexpr double kAnclaPerspectiva = 5.0 / 6.0;
  // North-up look-ahead: the view centre lies this share of the smaller half
  // extent of the view ahead of the mobile.
  static constexpr double kAdelanto = 0.75;
  // The keep-inside rectangle of centre modes 0 and 1 leaves this share of
  // each side out (the central 70 %).
  static constexpr double kMargenDentro = 0.15;
  // Heading change (radians) below which the maps are not turned again.
  static constexpr double kUmbralGiro = 0.001;

  // `vista`: the view the derived viewer embeds (not owned; it outlives this).
  explicit TVisor_Tarvolin_Comun(IDC_Tarvolin* vista);
  ~TVisor_Tarvolin_Comun() override;

  // ---- The data model's screen side ----
  void Actualiza(int codigo, TElementoGPS* elemento) override { ApplyAction(codigo, elemento); }
  void Redibuja(void* datos, int) override { RedrawView(static_cast<const TRedrawOptions*>(datos)); }

  // ---- Closing the work ----
  // Stops the GPS sources (asking first while any mobile is active), offers to
  // save, releases the tracks, writes the automatic workspace (with
  // `guarda_espacio` and the setting Cargar_Ultimos_Objetos on, when a map is
  // open) and empties every collection. False, with everything still loaded,
  // when the user says No to stopping the sources or cancels the save question
  // (the sources then stay stopped).
  virtual bool Cierra(bool guarda_espacio);
  // The session ended under the program (a termination signal, the display
  // gone): nobody can answer a question. The sources stop and every live track
  // with unsaved points is saved to its own file; every other modified track,
  // waypoint file and route, and a live track whose save failed, is written to
  // a recovery copy (app/recuperacion.h), which the next start offers back;
  // then the tracks go and the automatic workspace is written as at an exit.
  void Termina_Sesion();
  // An element recovered from `copia` at this start: the copy goes once the
  // element is saved (and stays when the element goes unsaved).
  void Anota_Recuperado(TElementoGPS* elemento, const DString& copia);

  // ---- Supplied by the derived viewer ----
  virtual void Quita_Elemento(TElementoGPS* elemento) = 0;
  // Refreshes the command states and the panels.
  virtual void Actualiza_Interfaz() = 0;
  // Draws the whole view.
  virtual void Dibuja() = 0;
  // Shows a message box (flags: kMensaje*); the button pressed (platform::kId*).
  virtual int Mensaje(const DString& texto, const DString& titulo, int flags) = 0;
  // Through Mensaje, as the viewer's other messages.
  void Avisa_No_Se_Puede(const char* texto) override;
  // A notice that waits for no answer (a source lost): the reporter's, which
  // the main window shows at the screen's foot over the moving map; `codigo`
  // names its cause, whose end takes it away.
  virtual void Avisa(int codigo, const DString& texto);

  // The context menu of an element (null: of the map) into `lista`, emptied
  // first: unless `solo_elemento`, the "new" submenu and the map commands
  // (nothing at all while the view is empty), then the element's own commands.
  // `variante` 0 is the map's menu; other values the list forms'.
  void Menu_Contextual(TVectorComandas& lista, int variante, bool solo_elemento, TElementoGPS* elemento);

  // ---- Hooks (nothing here) ----
  virtual void Avisa_Error_Fuente(const DString&) {}
  // A picture or video of a waypoint's attachments to show.
  virtual void Muestra_Imagen_Adjunta(TVecFitxCont*, const DString& /*fichero*/, int /*flag*/,
                                      const DString& /*nombre*/) {}
  // No waypoint is in proximity any more.
  virtual void Notifica_Host() {}
  // Offers to save every modified element; false when the user cancelled.
  virtual bool Pregunta_Guardar_Todo(bool permite_no);
  // The user's Save all: the question above, or a word that nothing has changed.
  void Guarda_Todo(bool permite_no);
  virtual int Muestra_Puntos(TElementoGPS*, int /*flag*/, int /*indice*/) { return 0; }
  // The track the live track is recorded into; none here.
  virtual TVolGPS* Elige_Track_Grabacion(bool& cancelado) {
    cancelado = false;
    return nullptr;
  }
  // Starts the viewer tick; false when there is none.
  virtual bool Arranca_Timer() { return false; }
  virtual void Conmuta_MovingMap() {}
  virtual bool Editando_Puntos() { return false; }
  // Commands 805 and 850 on the route being edited: the editing of points
  // ends, the map and the menus show it.
  void Termina_Edicion_Puntos();
  virtual void Reanuda_MovingMap() {}
  virtual void Antes_De_Zoom() {}
  virtual void Antes_De_Cambiar_Elemento(TElementoGPS*) {}
  virtual void Mapas_Cambiados() {}
  virtual void Antes_De_Cerrar() {}
  virtual void Vista_Reiniciada() {}
  virtual void Vista_Reiniciada_Datos() {}
  virtual void Accion_Aplicada(TElementoGPS*) {}
  // The real-time repaint runs only while the window is active.
  virtual bool Ventana_Activa() { return true; }
  virtual void Antes_De_Mostrar_Todo(int /*motivo*/) {}
  // While true the moving-map repaint is skipped.
  virtual bool Modo_Direccion() { return false; }

  // ---- Real-time messages and the moving map (visor_tiempo_real.cpp) ----
  // Message 5202: type 4 (kFuenteNuevoEstado) new data, type 1
  // (kFuenteTerminada) a source ended with the payload's text, type 2
  // (kFuenteReceptorHallado) a search found the source's receiver at the
  // payload's path, kept in the settings. A message that
  // arrives while one is handled (a message box pumping the queue) is kept and
  // handled once the outer one is done. The type-4 result, else 0.
  virtual int MsgTiempoReal(uintptr_t tipo, const TEstadoFuente* estado);
  int Actualiza_Moving_Map();
  // Hands one fix to mobile `indice` and repaints; see the .cpp.
  int Nuevo_Punto_Moving_Map(int indice, const TDatosGPSActual& fix, bool repinta);
  // The follow-the-mobile step for mobile `indice`; 1 when the mobile was
  // drawn alone or the derived viewer took over.
  int Repaint_Nuevo_Punto_Moving_Map(int indice, bool repinta, bool invalida);
  // Chooses through the map index the map for a position and opens it (modo:
  // 1 most detailed, 2 nearest the view's scale, 3 finer than the open map, 4
  // coarser, closing the maps first); true when a map was opened. `ruta`,
  // when given, receives the chosen file.
  bool Cambia_Mapa_Posicion(const TPuntoCoord& posicion, int modo_apertura, bool automatico, DString* ruta,
                            int modo);
  bool Cambia_Mapa_Zona(const TPuntoCoord& p1, const TPuntoCoord& p2, int modo_apertura);
  bool Cambia_Mapa_Punto_Pantalla(const PointI& punto, int modo_apertura);
  // Loads the index's elevation model under the position when none is loaded.
  void Carga_Relieve_Posicion(const TPuntoCoord& posicion);
  // Reports a live-position sender that stopped on an error.
  void Comprueba_Envio_Posiciones();
  // The view's scale becomes the last map's scale times `factor`.
  void Ajusta_Zoom_Mapa(double factor);
  // A sentence another program hands in, fed to the own mobile (source 0) as
  // if its receiver had sent it. False, with the reason in `motivo` (a text for
  // the program that asked), when it takes nothing: refused by the reader, of a
  // kind the program does not read, an RMC dated further than
  // kDesfaseMaximoExterno from the clock, or source 0's receiver sending fixes
  // of its own.
  bool Procesa_Sentencia_NMEA(const DString& sentencia, DString& motivo);
  // Seconds another program's fix may lie from the clock: a live sender's are
  // seconds late; a log replayed an hour or days later is no live position.
  static constexpr double kDesfaseMaximoExterno = 600.0;

  // ---- Viewer services (servicios_visor.cpp) ----
  // Asks the view to redraw (null options: at once; throttled options let the
  // view limit how often it repaints).
  void RedrawView(const TRedrawOptions* opciones);
  // Refreshes the view after the data changed: reason 1 shows all data;
  // manages the empty placeholder map.
  void ApplyAction(int motivo, TElementoGPS* elemento);
  bool Calcula_Extension_Datos(TRectProy& caja, bool flag);
  // The visible extent, each side shrunk by (1 - ratio) below 0.99; false
  // without a map or when a corner does not convert.
  bool Extension_Visible(TRectProy& caja, double ratio);
  // The extent a workspace keeps: the visible one; where the view's corners
  // lie past the projection's domain (past a pole, round the world), the
  // data's, which the next start then shows. False when neither is set.
  bool Extension_Espacio(TRectProy& caja);
  void Proyeccion_Vista_Mapa();
  // An element opened far from the maps (another zone, the other side of the
  // world) may lie where their projection does not reach: then the view takes
  // the projection an empty view would take, so that it can show the element.
  void Proyeccion_Vista_Para(const TRectProy& caja);
  // The same for the mobile's position as the view follows it.
  void Proyeccion_Vista_Alcanza(const TPuntoCoord& posicion, bool& cambiada);
  bool Crea_Mapa_Vacio(const TRectProy& extension, const TProyeccion* proyeccion);
  void Muestra_Todo(int motivo);
  void Zoom_Entra(const PointI& punto, bool llama_hook, double factor);
  void Zoom_Sale(const PointI& punto, bool llama_hook, double factor);
  void Zoom_Elemento(TElementoGPS* elemento, double escala);
  void Zoom_Caja(TRectProy caja, double margen);
  bool Cierra_Mapas();
  // Stops GPS source 0 for a device operation; true when it was running (the
  // caller then restarts it with Reanuda_MovingMap).
  bool Pausa_GPS();
  bool Vista_Vacia();
  // The waypoint file a new waypoint goes to: the current one when the user
  // picked it on the create mode's banner, when it holds no waypoint or one
  // inside the view; else the first other open file (not read from
  // OziExplorer) with a waypoint inside the view; null when none is on screen,
  // for a new file: never one whose waypoints all lie elsewhere.
  TBalizas* Balizas_Para_Nueva();
  // That file made the current one, or a new file made for it. Never null.
  TBalizas* Balizas_Destino_Nueva();
  double Escala_Relativa();
  bool Posicion_Centro(TPuntoCoord& posicion);
  // The model opens the elevation model (errors in a box with
  // `muestra_errores`, in `error` when given, else noted); it draws into this
  // viewer's map view.
  TChartBase* Carga_Relieve(const char* ruta, bool reciente, bool muestra_errores = true, DString* error = nullptr);
  // Command of the elevation models: after offering to save the loaded ones,
  // the files the browser gives replace them and the view shows them all;
  // false when cancelled or at the first that fails (the rest not loaded).
  bool Carga_Relieves_Pide();
  // Every loaded elevation model offered for saving; false on cancel.
  bool Pregunta_Guardar_Relieves();
  void Carga_Relieve_Zona(const TRectProy& caja);
  void Carga_Relieve_Movil();
  // After the map's calibration offset changed: the calibration is fitted
  // again (its error told when it cannot be) and the view keeps the map pixel
  // under its centre at the same zoom; the map is marked modified.
  void Recalibra_Mapa(TMapa* mapa);
  void Navega_A_Baliza(TBaliza* baliza);
  void Selecciona_Movil(TDatosMovilMovingMap* movil);
  void Centra_En_Posicion(const TPuntoCoord& posicion);
  void Conmuta_Perspectiva();
  void Conmuta_Superposicion();
  void Conmuta_Grabacion();
  void Baliza_En_Posicion();
  // Commands 265 and 267: the first press starts a copy of the current
  // mobile's live track, the next turns that copy into a line of the vector map
  // of the open maps (the map that is only its vector map) and shows its
  // points. Without such a map, or when the map refuses the line, a message.
  void Track_A_Vectorial();
  // Command 266: a point feature named `nombre` at the current mobile's
  // position in that vector map; a message when there is no position or map.
  void Punto_Kilometrico(const DString& nombre);
  // The track point nearest to a screen point (Manhattan pixels): false when
  // a point lies within 10 pixels, true when the nearest segment was taken.
  bool Busca_Punto_Track(const PointI& punto, double& distancia, int& track, int& indice);
  void Comando_Externo(int codigo, const DString& texto);
  // Command 130: hides the crosshair cursor, or shows it at the view centre
  // unless the view is empty; the view is invalidated either way.
  void Conmuta_Cursor();

  // ---- Opening files and the workspace (espacio_visor.cpp) ----
  // The file opener, and what it asks of this viewer (the element actions
  // take both).
  TAbridorFicheros& Abridor() { return *abridor_; }
  TVistaAbridor& Vista_Abridor() { return *vista_abridor_; }
  // Opens a map file (or brings an open one to the front) through the opener
  // and places the view; the map, or null when it could not be opened.
  virtual TChartBase* Abre_Mapa(const char* ruta, int modo, bool muestra_errores, bool silencioso);
  // Writes the open maps, the elements that came from files and the visible
  // extent as a profile; false when no map is open or it was not written.
  virtual bool Guarda_Espacio_Trabajo(const DString& fichero);
  // After the maps changed: the view takes the last map's projection and,
  // with `mantener`, comes back to `extension` at `metros_pixel`; else it
  // shows all data.
  void Coloca_Vista_Mapa(bool mantener, const TRectProy& extension, double metros_pixel);
  // A profile the user opened: the work is closed (asking to save, no
  // automatic workspace), the profile read and its entries opened, network
  // maps only after a question. 1 done, 0 cancelled, -1 failed with `error`.
  int Carga_Perfil(const char* ruta, DString& error);
  // The deferred start: the automatic workspace of the last exit is opened
  // as the program's own (network maps without a question) and deleted,
  // read or not. False when there was none or it could not be read.
  bool Restaura_Espacio_Trabajo();
  // The file browser (a window's): files of element kind `tipo` (one, or
  // several with `varios`) under `titulo`; false when cancelled or there is
  // no window.
  virtual bool Pide_Ficheros(int /*tipo*/, const DString& /*titulo*/, bool /*varios*/,
                             std::vector<DString>& /*rutas*/) {
    return false;
  }
  // The projection dialog for maps (a window's); false when cancelled or
  // there is no window.
  virtual bool Pide_Proyeccion(const DString& /*titulo*/, TProyeccion& /*proyeccion*/, int& /*datum*/) {
    return false;
  }
  // Saves the element under its own file; under a new name (`como`, or an
  // element without a file) only a window can ask for: false here.
  virtual bool Guarda_Elemento(TElementoGPS* elemento, bool como);

  // ---- State ----
  IDC_Tarvolin* Vista() const { return vista_; }
  // The place the open maps give at a position of the view, looked up at the
  // scale and in the projection the user sees it (a tap reaches ten pixels).
  bool Lugar_En_Vista(const TPuntoCoord& posicion, TDireccion& direccion);

  VectorP<TVolGPS> tracks_recibidos{1, 1, true};
  DString nombre_espacio_trabajo;
  double tiempo_dibujo = 0.0;
  double tiempo_busqueda = 0.0;
  double ultimo_dibujo = 0.0;
  uint8_t dibujado = 0;
  double paso_inclinacion = 0.0;
  TElementoGPS* elemento_seleccionado = nullptr;
  TElementoGPS* elemento_actual = nullptr;
  TElementoGPS* elemento_arrastrado = nullptr;
  int32_t indice_seleccionado = -1, subindice_seleccionado = -1;
  int32_t punto_actual = -1, subpunto_actual = -1;
  int32_t punto_arrastrado = -1;
  PointI ultimo_toque;
  PointI ultimo_punto_segmento;
  TBaliza* ultima_baliza_proximidad = nullptr;
  int32_t subestado_edicion = 0;
  TElementoGPS* polilineas_editadas = nullptr;
  uint8_t dibujo_lento = 0;
  DString ultima_sentencia_nmea;
  // The keyboard cursor of the map, shown while valid.
  TCursorCruz cursor_cruz;
  // The viewer as an element: the parent of the open-map set.
  TElementoVisor elemento_visor{*this};
  // The fix the sentences of other programs build up, cycle by cycle, and their reader.
  TDatosGPSActual fix_externo;
  TLectorNMEA lector_externo;
  // The view stays where the user put it: fixes never move it.
  bool bloqueo_vista = false;
  // The moving map was switched on by the user (the view then waits for a fix).
  bool moving_map_activo = false;
  // The GPS state (TControlFlota::Estado_GPS) a change notice without a mobile
  // to follow last redrew the view for: the status cell follows the source's link.
  int estado_gps_redibujado = -1;
  // Editing on the map: 0 normal, 1 creating waypoints by tapping, 2 showing
  // the coordinates of a tap, 3 and 4 editing points (4: of a track, route or
  // polyline), 5 address lookup.
  int32_t modo_edicion = 0;

 protected:
  // Proximity: a sound attachment is played and a picture or video shown;
  // nothing is started or opened (documents open only on the user's tap).
  // Without attachments the alarm sound of the settings is played.
  virtual void Anuncia_Proximidad(TBaliza& baliza);

 private:
  // The operations of the command ids shared by the viewers (comandos_comunes.cpp).
  friend struct TComandosComunes;
  int Atiende_Mensaje(uintptr_t tipo, const TEstadoFuente* estado);
  void Fuente_Terminada(const TEstadoFuente& estado);
  void Proximidad(const TPuntoCoord& posicion);
  // The parts of Procesa_Sentencia_NMEA: source 0's receiver has a fix of its
  // own; the fix's time is near the clock, and so is a dating sentence's; the
  // reader took the sentence (else why not, into `motivo`); the window is told
  // of the fix.
  bool Receptor_Propio_Enviando() const;
  static bool Hora_Fix_Aceptable(const TDatosGPSActual& fix, DString& motivo);
  static bool Fecha_Aceptable(const DString& sentencia, const TConfigPuerto& config, DString& motivo);
  bool Sentencia_Leida(const DString& sentencia, DString& motivo) const;
  void Avisa_Fix_Externo();
  // The moving-map steps of Repaint_Nuevo_Punto_Moving_Map; each sets
  // `cambiada` when it moved the view.
  void Gira_Vista(const TDatosMovilMovingMap& movil, bool& cambiada);
  void Elige_Mapa(const TPuntoCoord& posicion, bool& cambiada);
  void Autozoom(TDatosMovilMovingMap& movil, bool& cambiada);
  // The screen point `p` of the mobile at `posicion` goes to the anchor of the
  // centre mode when it left the keep-inside rectangle or the view changed.
  void Recentra(const TPuntoCoord& posicion, const vector2D& p, bool repinta, bool invalida, bool cambiada);
  vector2D Punto_Adelantado(TDatosMovilMovingMap& movil, const vector2D& p);
  // The view moved so that the screen point `de` (of `posicion`, or ahead of
  // it) comes to `a`.
  void Desplaza_Vista(const TPuntoCoord& posicion, const vector2D& de, const vector2D& a,
                      const TRedrawOptions* opciones);
  // The editable vector map of the open maps (a map that is only its vector
  // map); null when none.
  TZonaMapa* Mapa_Vectorial_Delegado();
  // The polyline joins the map (taken over) and its points are shown; false,
  // with a message, when the map refuses it.
  bool Anyade_A_Vectorial(TZonaMapa& mapa, std::unique_ptr<TPolilineaVectorial> polilinea);
  // Pixels per metre of the last open map; 1 without a map.
  double Escala_Mapa_Actual();
  void Vacia_Colecciones();
  // The model's notice before an element goes: the view lets go of it (and of
  // what lies in it) as selected, current, dragged, last proximity waypoint
  // and polylines being edited.
  void Suelta_Elemento(const TElementoGPS* elemento);
  // The fleet emptied, the tracks released and, with the setting
  // Cargar_Ultimos_Objetos on and a map open, the automatic workspace written:
  // the end of the work, at an exit and at the session's end.
  void Cierra_Tracks_Y_Espacio(bool guarda_espacio);
  // The copies of recovered elements that are saved now are deleted; `se_va`
  // (going now) is forgotten either way.
  void Borra_Copias_Guardadas(const TElementoGPS* se_va = nullptr);
  // Guarda_Elemento's save itself.
  bool Guarda_Elemento_Sin_Copias(TElementoGPS* elemento, bool como);

  IDC_Tarvolin* vista_;
  std::unique_ptr<TVistaAbridor> vista_abridor_;
  std::unique_ptr<TAbridorFicheros> abridor_;
  // Set while MsgTiempoReal runs; what arrives meanwhile waits here.
  bool en_mensaje_ = false;
  bool cambio_pendiente_ = false;
  std::vector<TEstadoFuente> fines_pendientes_;
  struct TRecuperado {
    TElementoGPS* elemento;
    DString copia;
  };
  std::vector<TRecuperado> recuperados_;
};
