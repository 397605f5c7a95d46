#pragma once
// Command states: before a menu, a command bar or the button panel is shown or
// refreshed, each item asks whether its command is visible, enabled and checked
// right now. The answer is read from the viewer, the data model, the fleet, the
// GPS protocol of the current port configuration and the settings, each through
// the narrow questions below, so that the rules can be driven by fakes. Asking
// changes nothing: every question is const, and the data model's adapter
// (app/estado_comandos_modelo.h) takes care never to create what it looks at.
//
// Threads: the UI thread only.
#include "devices/protocolo.h"

class TConfig;
class TElementoGPS;

// The answer for one command id. Without a rule the defaults hold.
struct TEstadoComando {
  int known = 1;         // 1: the id has rules (106 answers 2); 0: it has none
  bool checked = false;  // the item shows a check mark
  bool visible = true;   // the item is shown at all
  bool enabled = true;   // the item can be chosen (else it is greyed)
};

// What the rules ask of the viewer.
class TEstadoComandosVisor {
 public:
  virtual ~TEstadoComandosVisor() = default;

  // The map view has nothing to show: no projection, or neither an active
  // mobile nor an open map. "View ready" is the opposite.
  virtual bool Vista_Vacia() const = 0;
  // The interaction mode of the map view (0 pan, 1 zoom window, ...).
  virtual int Modo_Interaccion() const = 0;
  // The flag the viewer shows in its empty-view menu (command 128).
  virtual bool Menu_Vista_Vacia() const = 0;
  // The viewer asked for the panels to be redrawn (command 143).
  virtual bool Redibuja_Paneles() const = 0;
  // The viewer edits the points of an element (edit mode 4).
  virtual bool Editando_Puntos() const = 0;
  // A tap looks up the place under it (edit mode 5).
  virtual bool Buscando_Direccion() const { return false; }
  // The polyline-editing sub-state: 0 none, 1 to 3.
  virtual int Subestado_Edicion() const = 0;
  // Replay: 1 playing, 2 paused, 3 stopped, 4 rewind, 5 fast forward, 0 tilt animating.
  virtual int Estado_Reproduccion() const = 0;
  // The change of tilt per viewer tick while the perspective animation runs.
  virtual double Paso_Inclinacion() const = 0;
  // The map view's perspective flag.
  virtual bool Vista_En_Perspectiva() const = 0;
  // The current element (whose points are edited or shown), null when none.
  virtual const TElementoGPS* Elemento_Actual() const = 0;

  // The polyline set being edited, as the rules see it.
  struct TEdicionPolilineas {
    bool editando = false;       // a polyline set is being edited
    bool shapefile = false;      // its file name ends in "shp"
    int polilineas = 0;          // polylines it holds
    int tipo_primera = 0;        // kind of its first polyline (3 area, 4 line, 9 point)
    int polilinea_actual = -1;   // index of the selected polyline, -1 none
    int pasos_deshacer = 0;      // steps on the undo list
  };
  virtual TEdicionPolilineas Edicion_Polilineas() const = 0;
};

// What the rules ask of the data model, its fleet and the device protocols.
class TEstadoComandosDatos {
 public:
  virtual ~TEstadoComandosDatos() = default;

  // ---- Fleet ----
  virtual bool Fuente_Activa(int fuente) const = 0;  // GPS source 0, 1 or 2 runs
  virtual bool Hay_Moviles_Activos() const = 0;
  virtual bool Hay_Moviles_Visibles() const = 0;     // an active mobile is shown
  virtual bool Puede_Activar() const = 0;
  virtual bool Opcion_Flota() const = 0;             // Retorna_Opcion_Flota
  // The current mobile, as the navigation rules see it.
  struct TMovilActual {
    bool existe = false;
    bool navegando = false;          // it follows a route or aims at a waypoint
    bool sigue_ruta = false;         // it follows a route
    bool tramo_no_primero = false;   // its current leg is not the route's first
    bool hay_tramo_siguiente = false;  // the route has a leg after the current one
    bool copia_track = false;        // it holds a copy track
  };
  virtual TMovilActual Movil_Actual() const = 0;

  // ---- Protocols ----
  // The protocol of the current port configuration (source 0); null when none.
  virtual const TProtocolo* Protocolo_Actual() const = 0;
  // The protocol of the port configuration of source 1; null when there is no
  // configuration for source 1.
  virtual const TProtocolo* Protocolo_Fuente1() const = 0;

  // ---- Model ----
  virtual int Num_Mapas() const = 0;            // open maps
  virtual int Num_Mapas_Orden() const = 0;      // maps in the drawing order
  // Visible maps of the drawing order, a map with sub-maps counting as its sub-maps.
  virtual bool Solo_Mapa_Vacio() const = 0;     // only the empty placeholder map is open
  virtual bool Hay_Mapa_Vectorial() const = 0;  // an open map has an attached vector map
  virtual int Num_Tracks() const = 0;
  virtual int Num_Rutas() const = 0;
  virtual int Num_Ficheros_Balizas() const = 0;
  // The current waypoint file has a file name or holds a waypoint.
  virtual bool Balizas_Actual_Con_Datos() const = 0;
  // The first waypoint file holds a waypoint.
  virtual bool Primer_Fichero_Con_Baliza() const = 0;
  virtual bool Esta_Vacio() const = 0;
  // The model's edit kind (Tipo_Edicion).
  virtual int Tipo_Edicion() const = 0;
};

// The element flag of a locked element, whose points cannot be edited.
constexpr uint32_t kFlagElementoBloqueado = 0x10;

// The name of the state rule of a command id (its catalogue row's "state:"
// field); null when the id has none.
const char* CommandStateRule(int id);

class TEstadoComandos {
 public:
  // None is owned; all must outlive this object.
  TEstadoComandos(const TEstadoComandosVisor& visor, const TEstadoComandosDatos& datos, const TConfig& config)
      : visor_(visor), datos_(datos), config_(config) {}

  // The state of a command id: the defaults, then the rule its catalogue row
  // names, if any.
  TEstadoComando CommandState(int id) const;

 private:
  const TEstadoComandosVisor& visor_;
  const TEstadoComandosDatos& datos_;
  const TConfig& config_;
};
