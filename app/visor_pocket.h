#pragma once
// TVisor_TarvolinPocket: the handheld program's main viewer, the one object
// between the windows and the data model. It owns the map view that is drawn
// into the map window, draws the whole picture of that window (the model's
// elements, the sky band of a tilted view, the map name and zoom percentage,
// the fleet, the mode text and the GPS status cell), keeps the user-activity
// flag that hides the map labels after 30 s without input, and runs the
// deferred start.
//
// Seams: the file opener and the overview window are made by the shell and
// handed in (not owned); without them the operations that need them do
// nothing. Messages to the windows go through the UI queue of Asigna_Ventana_Mapa.
//
// Threads: the UI thread only (the real-time threads reach it through
// message 5202, MsgTiempoReal).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "app/dialogos_pocket.h"
#include "app/reproduccion_track.h"
#include "app/visor_base.h"
#include "core/rect.h"
#include "graphics/map_view_window.h"
#include "platform/gui_types.h"
#include "platform/screen_model.h"
#include "core/temps.h"

class TAbridorFicheros;
class TAccionesElemento;
class TCreacionBalizas;
class TEdicionPolilineas;
class TVectorComandas;
namespace platform {
class UiQueue;
}

// The overview window as the viewer sees it (the window shell supplies it).
class TVentanaVistaGeneral {
 public:
  virtual ~TVentanaVistaGeneral() = default;
  // Opens it (nothing when open); closes it, storing the setting off.
  virtual void Muestra() = 0;
  virtual void Oculta() = 0;
  // The client rectangle of the overview window; false while it does not exist.
  virtual bool Rectangulo_Cliente(RectI& cliente) = 0;
  // The whole extent and the part of it that the view shows, in overview pixels.
  virtual void Muestra_Area(const RectI& todo, const RectI& area) = 0;
};

// Messages the viewer posts.
constexpr uint32_t kMsgActualizaInterfaz = 6102;  // to the map and main windows: refresh the command states
constexpr uint32_t kMsgErrorFuente = 6113;        // to the main window: a GPS source failed

class TVisor_TarvolinPocket : public TVisor_Tarvolin_Comun, public TViewerCallbacks {
 public:
  // Seconds without input after which the map labels are hidden.
  static constexpr double kInactividad = 30.0;
  // Edit modes.
  enum : int { kModoNormal = 0, kModoCreaBalizas = 1, kModoCoordenadas = 2, kModoEditaPuntos = 3,
               kModoEditaElemento = 4, kModoDireccion = 5 };

  // `pantalla`: the screen the map window is on (its resolution sets the
  // sizes of the drawing).
  explicit TVisor_TarvolinPocket(const platform::ScreenModel& pantalla = {});
  ~TVisor_TarvolinPocket() override;

  // The map window and the queue its messages go to; binds the view to it.
  void Asigna_Ventana_Mapa(std::shared_ptr<platform::UiQueue> cola, platform::WinHandle ventana);
  // The deferred start: the file of the command line, else the automatic
  // workspace (deleted after use), the recovery copies offered, then the points
  // of interest and the GPS.
  void Inicio_Diferido(const DString& linea_comandos);
  // The recovery copies an earlier session's end wrote, named to the user by
  // their original files (a log line too) and, when the user says Yes, each
  // put in the place of its original's element (app/recuperacion.h). Offered
  // until the user answers Yes or No; the copies stay in their folder until
  // their element is saved.
  void Ofrece_Recuperacion();
  // The user acts (a command, the stylus): the labels stay shown, and come
  // back at once when they were hidden.
  void Marca_Actividad();
  TElementoGPS* Elemento_Actual() const { return elemento_actual; }
  void Reinicia_Interaccion();
  // The view's area in the overview window, when the overview is on.
  void Actualiza_Vista_General() override;
  // Command 109: the overview setting flipped, the window opened or closed.
  void Conmuta_Vista_General();
  // The rubber band of a zoom rectangle being dragged.
  void Dibuja_Rectangulo_Seleccion() override;

  // Runs a command id from a menu, a bar or a key (`texto` a name for
  // kCmdBalizaConNombre and kCmdPuntoKilometrico); false, with nothing changed,
  // for an id that has no operation.
  bool Ejecuta_Comando(int id, int parametro, const DString& texto);

  // ---- The base's operations ----
  void Quita_Elemento(TElementoGPS* elemento) override;
  void Actualiza_Interfaz() override;
  void Dibuja() override;
  int Mensaje(const DString& texto, const DString& titulo, int flags) override;
  bool Guarda_Espacio_Trabajo(const DString& fichero) override;
  void Avisa_Error_Fuente(const DString& texto) override;
  bool Arranca_Timer() override { return reproduccion.Arranca_Timer(); }
  void Conmuta_MovingMap() override;
  bool Editando_Puntos() override { return modo_edicion == kModoEditaElemento; }
  int MsgTiempoReal(uintptr_t tipo, const TEstadoFuente* estado) override;
  void Reanuda_MovingMap() override { Conmuta_MovingMap(); }
  // The map under the middle of the view, which its name label names (null:
  // none), and the view's zoom against that map's own resolution in percent:
  // 100 shows a pixel of the map as a pixel of the screen, 200 twice as large.
  TChartBase* Mapa_Bajo_Vista(double& zoom);
  bool Ventana_Activa() override;
  // The field editor of the element, then a full redraw; 1 on OK.
  int Muestra_Puntos(TElementoGPS* elemento, int flag, int indice) override;
  bool Pide_Ficheros(int tipo, const DString& titulo, bool varios, std::vector<DString>& rutas) override;
  bool Pide_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum) override;
  bool Modo_Direccion() override { return modo_edicion == kModoDireccion; }
  // A picture attachment goes to the picture viewer.
  void Muestra_Imagen_Adjunta(TVecFitxCont* adjuntos, const DString& fichero, int flag,
                              const DString& nombre) override;
  // The view against the last map: its scale over the map's (0 with nothing
  // to show), and the map's metres per pixel over the view's.
  double Retorna_Zoom() override { return Escala_Relativa(); }
  double Retorna_Escala() override;
  // Whether the point lies on the banner of a tap mode: a tap there adds
  // nothing to the map; on waypoint creation's, which names the file new
  // waypoints go to, it lets the user choose another, on the others it offers
  // the mode's end.
  bool En_Banda_Modo(const PointI& p) const;
  // The command that ends the tap mode on (805 route editing, 275 the place
  // at a tap, 1904 and 1905 the waypoints' creation and dragging); 0 in none.
  int Comando_Fin_Modo() const;
  // How the banner and the choice name a waypoint file: its file's name, else "a new file".
  static DString Nombre_Fichero_Balizas(const TBalizas& set);

  // ---- The stylus on the map (stylus.cpp) ----
  // The map window calls these with map-window pixels. A drag of an element
  // moves it only past this many pixels in x or in y.
  static constexpr int kUmbralArrastre = 10;
  // The element under a screen point, first match of: the current polyline's
  // vertex, a waypoint, a mobile, a route (index -1 - leg), a track point, a
  // map-index outline, the topmost open map, a relief. Null when none.
  TElementoGPS* Busca_Elemento_Punto(const PointI& punto, int& indice, int& subindice);
  bool Selecciona_Punto(const PointI& punto);
  void Pulsa_Lapiz(int x, int y, int tipo_arrastre);
  void Mueve_Lapiz(int x, int y);
  void Suelta_Lapiz(int x, int y);
  // Takes the element out of the data model and deletes it (a track, a
  // waypoint of a file or a route, a route, a relief); false, redrawing
  // nothing, when the model has no such element.
  bool Quita(TElementoGPS* elemento);
  // An element action of a pop-up menu or list: the command's row run on
  // the element; 1 when taken.
  int Accion_Elemento(int id, TElementoGPS* elemento, int extra);
  // The tap-and-hold menu of the last tap point.
  void Menu_Contextual(TVectorComandas& lista);

  // The topmost visible open map under the position (the edited set's map
  // when it lies there): a polyline of the edited set, else the map.
  TElementoGPS* Mapa_Bajo(const TPuntoCoord& posicion, int& indice);

  // ---- The command table (comandos_tabla.cpp) ----
  // A row of the table, generated from the command catalogue's "run:" fields:
  // the module, the operation as the row names it ("module.Operation"), and
  // what it runs (on the given element when `con_elemento`, which it needs)
  // on a viewer: the common commands on either viewer, the handheld's modules'
  // on this one only (on another, nothing).
  struct TComando {
    int id;
    const char* modulo;
    const char* operacion;
    bool con_elemento;
    void (*corre)(TVisor_Tarvolin_Comun&, const TLlamadaComando&);
  };
  // Every row, sorted by id.
  static std::span<const TComando> Filas_Comandos();
  // The row of `id` in the table merged from them once; null when none.
  static const TComando* Busca_Comando(int id);
  // Whether `id` does something when run: a row of the table, or a command
  // the main window runs itself.
  static bool Tiene_Operacion(int id);
  // Runs the row of `id`; false when there is none, or it acts on an element
  // and none was given. Menus, bars and keys pass no element.
  bool Ejecuta(int id, const TLlamadaComando& llamada);
  // Writes to the program's log why `id` did not run (Ejecuta's false): it
  // acts on an element and none was given (Go to with no waypoint), or it
  // has no row.
  static void Registra_No_Ejecutado(int id);

  // ---- Commands of the handheld (comandos_pocket.cpp) ----
  // Variable rings: at most this many.
  static constexpr int kMaxAnillos = 10;
  // Track replay and the tilt animation, on the map window's tick; while a
  // replay is set up the GPS source 0 is not toggled.
  TReproduccionTrack reproduccion{*this};

  // The picture without the selection: elements, sky band, labels, fleet,
  // mode text, scale bar (`rapido`: elements and sky band only). A draw of
  // more than 0.5 s outside a drag makes the view move its last picture
  // while dragged instead of drawing anew.
  void Dibuja_Vista(bool rapido);

  // ---- Members ----
  IDC_VevuduRAD vista;
  platform::ScreenModel pantalla;
  platform::WinHandle ventana_mapa = 0;
  RectI area_vista_general;
  uint8_t pantalla_completa = 0;
  uint8_t usuario_activo = 1;
  TTempsUTC ultima_accion;
  uint8_t siguiente_toque = 0;
  int lapiz_abajo = 0;
  PointI punto_lapiz;
  TPuntoCoord punto_direccion;
  // What the maps open say of the address point; empty when none names it.
  DString texto_direccion;
  RectI rectangulo_vista_general;
  // Not owned; set by the shell that makes them.
  TAccionesElemento* acciones = nullptr;
  TVentanaVistaGeneral* vista_general = nullptr;
  // The editing of polylines and of waypoints and routes; null: those
  // commands and stylus modes do nothing.
  TEdicionPolilineas* edicion = nullptr;
  TCreacionBalizas* creacion = nullptr;
  // The dialogs' parent when not the map window (0: none).
  platform::WinHandle ventana_dialogos = 0;
  // The windows' dialogs of the commands (not owned); null: the commands
  // that need one do nothing.
  TDialogosPocket* dialogos = nullptr;

 private:
  // The operations of the handheld's own commands (comandos_pocket.cpp), of
  // those that open a dialog (comandos_pocket_dialogos.cpp) and of its element
  // menus (stylus_acciones.cpp).
  friend struct TComandosPocket;
  void Dibuja_Cielo();
  // The mode's banner (`texto`, from Texto_Modo) and the GPS status cell.
  void Dibuja_Modo(const DString& texto);
  // The mode's banner text (blank-padded), empty in a mode without one.
  DString Texto_Modo();
  // The map's name right of the mode's banner `modo`, and the zoom box.
  void Dibuja_Nombre_Mapa(const DString& modo);
  void Dibuja_Porcentaje(int escala, double zoom);
  void Rotacion();
  void Modo_Busca_Direccion();
  void Anillos_Variables();
  void Anillo_Fijo();
  void Opciones(int modo);
  void Descarga_Balizas();
  void Descarga_Tracks();
  void Descarga_Rutas();
  void Lista(TDialogosPocket::TLista lista, bool redibuja);
  void Abre_Con_Navegador(int tipo, const DString& titulo, const std::function<void(const DString&)>& abre);
  void Calibra_Imagen();
  TChartBase* Mapa_De(TElementoGPS* elemento);
  void Muestra_Capas_Mapa(TElementoGPS* elemento);
  void Abre_Mapa_Disponible(bool centro);
  void Desplaza_Mapa();
  bool Arrastre_Edicion(const PointI& punto);
  bool Quita_Baliza(TElementoGPS* elemento);
  void Inserta_Elemento(TElementoGPS* elemento);
  void Guarda_Mapa_Vectorial(TElementoGPS* elemento);
  void Tramo_Bajo_Toque();
  void Borra_Fichero_Track(TElementoGPS* elemento);
  void Renombra_Track(TElementoGPS* elemento);
  void Mueve_Elemento(TElementoGPS* elemento, int indice, const PointI& suelta);
  void Inserta_En_Actual(const PointI& suelta);
  void Dice_Direccion();

  std::shared_ptr<platform::UiQueue> cola_;
  // The zoom percentage drawn last (0 before the first).
  int porcentaje_dibujado_ = 0;
  // Where the mode's banner was drawn last (empty when none was).
  RectI banda_modo_;
  // Names the downloaded waypoint files within one run.
  static inline int descargas_balizas_ = 0;
};
