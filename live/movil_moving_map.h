#pragma once
// TDatosMovilMovingMap: the live element of one mobile (element kind 12), the own
// GPS receiver (empty name) or another mobile whose fixes arrive by name. It takes
// every fix of its source (Anyade), keeps the current fix and a trail of the last
// eight points from which speed, course, turn, accelerations and wind follow,
// records into its recording track (whose last point floats with the latest
// position; an IGC track's file gets every point at once as it is recorded for
// good, another file is saved now and then), keeps odometers and maxima, feeds the
// live-position sender, and navigates to a target, along a route or home, with a
// course-ahead terrain check.
//
// Threads. Anyade runs on the real-time thread of the mobile's source while the UI
// thread draws the mobile and reads its fields. Anyade holds cerrojo_movil for the
// whole fix, and so do the operations the UI thread calls (drawing, fields,
// navigation, segment and recording commands, Instantanea): the UI sees a mobile
// between two fixes, never one half updated, and no number is read while it is
// written. Every change of the trail, and every read of it from another thread
// (Retorna_Ultima_Posicion, Ultimo_Punto), is made under the exclusive element
// lock of the trail; the floating last point of the recording track is replaced
// under that track's exclusive lock; the texts are guarded by cerrojo_textos as
// well. Lock order: the fleet's lock, cerrojo_movil, then the element locks and
// cerrojo_textos; nothing of the mobile takes the fleet's lock.
//
// Units: metres, seconds, m/s, m/s2, radians (bearings clockwise from north).
// -1.0 marks a missing navigation value.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/dstring.h"
#include "core/temps.h"
#include "devices/datos_gps_actual.h"
#include "elements/baliza.h"
#include "elements/direccion.h"
#include "elements/elemento_gps.h"
#include "elements/ruta.h"
#include "geodesy/proyeccion.h"
#include "graphics/dib_girable.h"
#include "live/servicios_movil.h"
#include "tracks/estimador_viento.h"
#include "tracks/punt_vol.h"
#include "tracks/registro_vivo.h"
#include "tracks/vol_gps.h"

class IDC;
class TDibIGformat;

class TDatosMovilMovingMap : public TElementoGPS {
 public:
  // Points the trail keeps.
  static constexpr int kPuntosRastro = 8;
  // Plausibility: a step longer than this, or faster than kSaltoVelocidad, is a jump.
  static constexpr double kSaltoDistancia = 100000.0;
  static constexpr double kSaltoVelocidad = 500.0;
  // A fix this much older than the device clock (93 days) gets the clock's time.
  static constexpr double kAntiguedadMaxima = 8035200.0;
  // At most one save of a recording track in a format that cannot be appended
  // (GPX) per this many seconds; an IGC or own-format track's file gets each
  // point as it is recorded (TRegistroVivo).
  static constexpr double kIntervaloGuardado = 60.0;
  // Course-ahead line and its terrain profile.
  static constexpr double kLongitudProa = 12000.0;
  static constexpr double kPasoPerfil = 240.0;
  static constexpr double kMargenAviso = 300.0;

  TDatosMovilMovingMap(TModeloMovil* modelo, TFlotaMoviles* flota);
  ~TDatosMovilMovingMap() override;
  TDatosMovilMovingMap(const TDatosMovilMovingMap&) = delete;
  TDatosMovilMovingMap& operator=(const TDatosMovilMovingMap&) = delete;

  // ---- The live position (members in the element's order) ----
  int32_t fuente = 0;                 // GPS source 0, 1 or 2 that feeds this mobile
  TVolGPS* vuelo = nullptr;           // recording track; not owned; null: nothing recorded
  TVolGPS* copia_track = nullptr;     // owned until handed over (Copia_Track)
  std::atomic<uint8_t> activo{0};     // switched on or a fix accepted; cleared when the source stops
  TDibIGGirable icono;                // the mobile's image
  double velocidad = 0.0;             // ground speed at the trail's last point
  double rumbo = 0.0;                 // course, kept from the last time the mobile moved
  double rumbo_brujula = -1.0;        // compass heading from the fix; -1 none
  double radio_giro[3] = {0, 0, 0};   // signed turn radius: current, previous, the one before
  int32_t sentido_giro = 0;           // 0 straight on, -1 / +1 the two turning senses
  double aceleracion_tangencial = 0.0;
  double aceleracion_lateral = 0.0;
  double viento_direccion = 0.0;      // radians
  double viento_velocidad = 0.0;      // m/s
  TPuntoCoord punto_referencia;       // set from outside (data fields 0, 18, 20)
  int32_t ancla_elastica_x = 0, ancla_elastica_y = 0;  // elastic-line anchor (pixels)
  TVolGPS rastro{this};               // the last eight points, oldest first
  int32_t pantalla_x = 0, pantalla_y = 0;              // pixel of the last drawing
  double pantalla_precisa_x = 0.0, pantalla_precisa_y = 0.0;
  DString nombre;                     // empty for the own GPS
  DString texto_estado;               // the fix's status text
  uint8_t gira_icono = 1;
  DString fichero_icono;              // empty: the setting Nom_Bitmap_MovingMap
  TDatosGPSActual actual;             // the last fix handed to Anyade
  std::unique_ptr<TDireccion> direccion;  // place description of the position
  // The live-position sender's records carry whole seconds: the last second handed
  // to it, and the second of the last fix it was offered (seconds since 1970).
  double ultimo_segundo_enviado = -1e300;
  double segundo_ofrecido = -1e300;
  DString texto_905, nombre_corto, texto_907, texto_612, texto_611;  // fields 905, 904, 907, 612, 611
  // The texts the real-time thread replaces (the fix's texts, the status text, the
  // received field texts, icon and short name, the place description) are written
  // under this lock, and read under it from other threads: a text copied while it
  // is replaced would read freed memory.
  mutable std::mutex cerrojo_textos;
  // The mobile as a whole (see Threads above); recursive, since the locked
  // operations call one another.
  mutable std::recursive_mutex cerrojo_movil;
  std::unique_ptr<TElementoGPS> objeto_adjunto;  // its fields are offered with the mobile's
  DString fichero_adjunto;            // data field 87
  std::unique_ptr<TDibIGformat> imagen_adjunta;  // loaded from fichero_adjunto
  double odometro_total = 0.0;        // from the setting Total_Odometer
  double odometro_parcial = 0.0;
  double altitud_maxima = 0.0;
  double velocidad_maxima = 0.0;
  int32_t contador = 0;               // data field 73
  int32_t ultimo_minuto = -1;         // minute of the position last stored in LastGPSPosition

  // ---- Navigation (see Calcula_Navegacion) ----
  TRuta* ruta = nullptr;              // followed route; not owned
  TBaliza* destino = nullptr;         // target; not owned
  TBaliza destino_sintetico;          // on a leg: the leg's nearest point, as the next waypoint
  std::unique_ptr<TBaliza> casa;      // "Home"
  std::unique_ptr<TBaliza> baliza_posicion;  // follows this mobile (another mobile may aim at it)
  double posicion_ruta = -1.0;        // integer part: waypoint at the start of the leg; -1 before
  double distancia_ruta = -1.0;       // along the route to the projected position
  int32_t fuera_ruta = 0;             // consecutive updates off the legs
  uint8_t opcion_ruta = 0;            // given with the route; only stored
  TTempsUTC hora_fuera_ruta;          // when the off-route count left 0
  double distancia_transversal = -1.0;  // cross-track distance to the current leg
  double distancia_siguiente = -1.0;  // to the target
  double distancia_final = -1.0;      // to the last route waypoint
  double tiempo_siguiente = -1.0;     // seconds
  double tiempo_final = -1.0;
  double velocidad_aproximacion = -1.0;  // made good toward the target (else the track's mean)
  double rumbo_destino = -1.0;        // bearing to the target
  uint8_t en_tramo = 0;               // the position lies on a leg (the synthetic target holds it)

  // ---- Course-ahead terrain check ----
  std::unique_ptr<TRuta> ruta_proa;   // two waypoints 12 km apart; the leg carries the profile
  double paso_perfil = kPasoPerfil;
  double rumbo_proa = 0.0;            // course at the last build
  double distancia_proa = 0.0;        // along the course-ahead line to the position
  double planeo_usado = 100.0;
  double distancia_colision = -1.0;   // where the glide path meets the ground, else the profile's length
  double distancia_conflicto = -1.0;  // first profile point above the glide path; -1 none
  double distancia_aviso = -1.0;      // first profile point within 300 m of the glide path
  uint8_t aviso_valido = 0;           // collision distance above 100 m
  uint8_t punto_nuevo = 0;            // a point entered the trail since the last analysis
  uint8_t proa_activa = 0;            // the route profile panel is shown (never cleared)
  TPuntoCoord punto_colision;
  TTempsUTC ultimo_analisis, ultima_construccion;

  // ---- The rest of the element ----
  std::unique_ptr<TEstimadorViento> estimador_viento;  // made on first use
  uint8_t punto_rechazado_flag = 0;   // the last fix was refused as a jump
  TPuntVol punto_rechazado;
  int32_t modo_dibujo = 0;            // saved drawing mode
  double angulo_icono = 0.0;          // angle last applied to the icon
  TDibIGGirable imagen_colision;
  DString icono_cargado;              // name the icon was loaded from
  TModeloMovil* modelo = nullptr;     // application data model; not owned
  TAvisadorRuta* avisos = nullptr;    // route prompts; not owned; null: none
  uint8_t inicio_tramo = 1;           // the next recorded point starts a segment
  uint8_t tiene_posicion = 0;         // set by the first accepted fix
  uint8_t altitud_prestada = 0;       // the trail's last point has its predecessor's altitude
  TTempsUTC ultimo_dibujado;          // trail's last time when last drawn
  TTempsUTC ultimo_guardado;          // last save of the recording track
  TRegistroVivo registro_vivo;        // the recording track's file, point by point
  uint8_t registro_fallido = 0;       // its last write failed (told once)
  TProyeccion proyeccion;             // type 2; route and trail geometry

  // ---- Operations ----
  // Source index, no recording track, motion values cleared, active; attaches
  // `track` when given. A track the model set up for this mobile already
  // (Prepara_Track through TTracksModelo::Busca_o_Crea_Track, before or under
  // the locks of the window's draw) is not set up again; another is set up as
  // Asigna_Track does.
  void Inicia(int fuente_gps, TVolGPS* track);
  // Makes `track` the recording track, set up under its lock (Prepara_Track):
  // the window's thread only, where the model's tracks are drawn.
  void Asigna_Track(TVolGPS* track);
  // Sets a track up as this mobile's recording track: colour, TRK name, flags,
  // live mark, back link. On a track no other thread sees yet, or under its lock.
  void Prepara_Track(TVolGPS& track);
  // Takes one fix; true when the point entered the trail. `ultimo_del_lote`: the
  // fix is the latest of its mobile in its batch (the place description is
  // computed only for it).
  bool Anyade(const TDatosGPSActual& fix, bool ultimo_del_lote = true);
  // The trail's last position (longitude undefined when there is none).
  void Retorna_Ultima_Posicion(TPuntoCoord& out);
  // The trail's last point, read under the trail's lock; null when empty.
  TPuntVol* Ultimo_Punto();
  bool Punto_Nuevo();
  double Tiempo_Desde_Ultimo_Punto();
  double Retorna_Rumbo() const { return rumbo_brujula >= 0.0 ? rumbo_brujula : rumbo; }
  double Punto_Hace();
  // The last position moved `distancia` metres ahead along the course.
  void Desplaza_Vista(TPuntoCoord& out, double distancia);
  void Nombre_Track_Movil(DString& out);
  // Segment operations on the recording track.
  void Nuevo_Tramo();
  void Cierra_Tramo();
  void Color_Tramo();
  void Grosor_Tramo();
  void Reinicia_Odometro_Total();
  // Switches recording on or off (`track`: the track to record into, or null).
  void Track_Resumen(TVolGPS* track);
  TVolGPS* Copia_Track();
  // A field assignment carried by a fix ("PRMLP:X<id>=<value>").
  void Aplica_Campo_Recibido(const DString& texto);
  // Hands recorded points and `punto` to the live-position sender.
  void Envia_Posicion(const TPuntVol& punto, int& paso);
  bool Punto_Aceptable(const TPuntVol& punto);
  void Actualiza_Odometros();

  // ---- Navigation ----
  void Fija_Destino(TBaliza* baliza);
  void Fija_Ruta(TRuta* r, int inicio);
  void Avanza_Baliza_Ruta(int n);
  void Ir_a_Casa();
  void Cancela_Navegacion();
  bool Navegando() const { return ruta != nullptr || destino != nullptr; }
  // A leg follows the current one.
  bool Siguiente_Util() const;
  // A route is followed and its first waypoint was reached.
  bool Ruta_Empezada() const { return ruta != nullptr && posicion_ruta >= 0.0; }
  void Calcula_Navegacion();
  void Ruta_Proa(const TProyeccion* p);
  void Actualiza_Ruta_Proa(const TProyeccion* p);
  void Analiza_Ruta_Proa();
  bool Lee_Datos_Track(double& planeo, double& aviso, double& colision);
  // The fix's glide ratio when it carries one, else the trail's.
  double Planeo_Actual();

  // ---- Element operations ----
  DString& Retorna_Nombre(DString& out) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos&, int) override {}
  int Num_Hijos() override { return 0; }
  void Retorna_Icono(int& icono, DString& fichero) override;
  bool Tiene_Datos() override { return true; }
  bool Acepta_Elemento(TElementoGPS*, bool) override { return false; }
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;

  // ---- Data fields (movil_campos.cpp) ----
  // An inactive mobile answers nothing; an id it does not know goes to the
  // attached object, else to the recording track (true even without one).
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override;
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;

  // ---- Drawing (movil_pinta.cpp) ----
  // Draws the mobile on the view: route, recent and copy tracks, icon, label and
  // auxiliary lines; false when nothing was drawn (inactive, no position, hidden).
  bool Pinta(IDCcoord& vista, bool actual_flota, bool etiqueta);
  // The recent part of the recording track first, then Pinta (the viewer's call
  // after a new point).
  bool Pinta_Con_Track(IDCcoord& vista, bool actual_flota, bool etiqueta);
  // Selection marks (bit value 2): a red circle of 15 pixels around the mobile.
  void Dibuja(IDCcoord* vista, int flags) override;
  // The icon turned to `rumbo_icono` on a view turned by minus `menos_rotacion`,
  // and the label; also drawn by the thermal-centring panel.
  void Dibuja_Icono(const PointI& punto, IDC& dc, bool actual_flota, double rumbo_icono, double menos_rotacion,
                    bool etiqueta);
  // Loads the icon (the icon file name, else the setting Nom_Bitmap_MovingMap, in
  // the mobiles' icon folder) and the collision picture.
  void Carga_Bitmaps();
  void Calcula_Bitmap_Girado(double rumbo_icono, double menos_rotacion);
  // The points of the recording track not drawn yet (own GPS only).
  void Dibuja_Track_Reciente(IDCcoord& vista);

  // What the fleet and the interface read of a mobile, copied in one step under
  // cerrojo_movil.
  struct TInstantanea {
    int32_t fuente = 0;
    DString nombre;
    bool activo = false;
    bool tiene_posicion = false;
    bool graba = false;                 // has a recording track
    bool navegando = false;
    TPuntoCoord posicion;               // the trail's last point (invalid when none)
    double altitud = 0.0;               // metres, of that point
    bool tiene_hora = false;
    double segundos = 0.0;              // that point's time, seconds since 1970
    double velocidad = 0.0, rumbo = 0.0;
    DString texto_estado;
    TDatosGPSActual fix;                // the last fix taken
  };
  TInstantanea Instantanea() const;
  // The recording track, read or replaced under cerrojo_movil (the fleet and the
  // data model change it from the UI thread while fixes record into it).
  TVolGPS* Track_Grabacion() const;
  void Olvida_Track_Grabacion();
  // The last fix taken, replaced whole (the fleet's copy of a source's state).
  void Pon_Actual(const TDatosGPSActual& fix);

  TFlotaMoviles* Flota() const { return flota_; }
  // A copy of one of the guarded texts, and its replacement (cerrojo_textos).
  DString Texto_Guardado(const DString& texto) const;
  void Pon_Texto_Guardado(DString& destino, const DString& valor);

 private:
  // Makes a track set up already the recording track (null: none).
  void Engancha_Track(TVolGPS* track);
  // Anyade's steps (movil_anyade.cpp).
  bool Anyade_Pasos(const TDatosGPSActual& fix, bool ultimo_del_lote, int& paso);
  // `hora`: the point's time as a date (own GPS only).
  void Valores_Derivados(TPuntVol& punto, const TDatosGPSActual& fix, const TTempsUTC& hora);
  // Records `p` (taken over) into the recording track.
  bool Graba_Punto(TPuntVol* p);
  // The points recorded for good reach the track's file: an IGC or own-format
  // file gets them at once, another is saved whole at most every
  // kIntervaloGuardado seconds.
  void Guarda_Puntos();
  // Saves the whole track to its file (logged); false with `error` when it fails.
  bool Guarda_Track(DString& error);
  bool Condicion_Grabacion() const;
  // Changes the segment of the recording track's last point, under the track's lock.
  void Cambia_Tramo_Actual(const std::function<void(TDatosTramoTrack&, int inicio)>& cambio);

  TFlotaMoviles* flota_;
  // The step from the trail's last point that the plausibility test measured.
  struct TPasoMedido {
    TPuntoCoord desde, hasta;
    double metros = 0.0;
  } paso_medido_;
};

// a > b (a predicate other code shares).
inline bool DoubleGreater(double a, double b) { return a > b; }
// A mobile's name made a safe part of a file name: letters and digits of any
// script, ' ', '_' and '-', at most 64 bytes; anything else becomes '_', and a
// name that was changed or cut gets "~" and 8 hex digits of a hash of the whole
// name, so two names never share a file. Never a separator or a dot.
DString Nombre_Seguro_Fichero(const DString& nombre);
// Whether the step from a to b is a position jump.
bool Punto_Aberrante(const TPuntVol& a, const TPuntVol& b);
