#pragma once
// TVolGPS: a recorded track, element kind 0. An ordered list of track points divided
// into segments (the first point of each carries a TDatosTramoTrack), the texts that
// describe the recording, its display style, its own time zone, the extent of its
// points, a statistics block recomputed lazily (Recalculate) and the data fields
// the panels, lists and graphs show.
//
// Threads. A live track is shared between the real-time thread of its mobile, which
// appends and splits under the exclusive element lock (TThreadBlockElem), and the UI
// thread, which draws it, reads its fields and replays it. Here:
//   - Recalculate takes the exclusive lock, since it rewrites line flags, segment
//     records and cumulative distances (a drawer holding the shared lock never sees a
//     record freed under it); Anyade_Punto and Vacia take it around their change.
//     The lock is not re-entrant: a thread that holds the track's lock in either
//     mode must not call these (the call would wait out the time-out and do nothing).
//   - Rango_Valor and Estado_En_Tiempo take the shared lock.
//   - Inserta_Punto, Inserta_Punto_Tiempo, Quita_Punto, Mueve_Punto,
//     Fusiona_Ultimo_Punto, the segment edits,
//     Cambia_Fecha and Borra_Puntos take none: their caller holds the track
//     exclusively (the mobile holds the lock while it appends; the UI thread owns a
//     track that no worker reaches). The recalculation they run inside does not
//     lock again.
//   - The per-point operations (TPuntosTrack) and the track fields read without a
//     lock; their callers hold one when the track is live.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/rect.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "elements/lector_xml.h"
#include "elements/track_ruta_base.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "tracks/cache_dibujo_track.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/puntos_track.h"

class TDatosMovilMovingMap;
struct TLecturaIGC;
class TBloqueExtensiones;
class IDC;
class TFicheroQJX;
class TItemXML;
class TMonitorProc;
class TPantalla;
class TVectorComandas;

// The state of a track at a moment (Estado_En_Tiempo). The caller sets the request
// bits (and the field id for kEstadoCampo); the rest is filled.
struct TEstadoTrack {
  static constexpr uint32_t kPosicion = 0x1;        // position and altitude
  static constexpr uint32_t kRumboNorteSur = 0x2;   // course also on a purely north-south leg
  static constexpr uint32_t kVelocidadAire = 0x4;
  static constexpr uint32_t kAltitudGPS = 0x10;
  static constexpr uint32_t kAltitudBaro = 0x20;
  static constexpr uint32_t kInclinacion = 0x40;    // bank angle
  static constexpr uint32_t kVario = 0x100;
  static constexpr uint32_t kVelocidad = 0x200;
  static constexpr uint32_t kAdjuntos = 0x800;      // attachments and time in segment
  static constexpr uint32_t kCampo = 0x1000;        // value of a point data field

  uint32_t peticion = 0;
  int32_t campo = 0;
  uint8_t pasado_final = 0;   // more than 1 s after the point that closes the interval
  uint8_t interpolado = 0;    // between two points (0: the state of point 0)
  TPuntoCoord posicion;
  double rumbo = 0;           // mathematical angle of the motion, radians
  double velocidad_aire = 0;
  double altitud_gps = 0;
  double altitud_baro = 0;
  double inclinacion = 0;     // radians
  double vario = 0;
  double velocidad = 0;
  double valor_campo = 0;
  TVecFitxCont* adjuntos = nullptr;  // not owned
  double tiempo_en_tramo = 0;        // seconds from the segment's first point
};

class TVolGPS : public TTrackRutaBase, public TPuntosTrack {
 public:
  // Points drawn beyond this many were cut on the handheld (kept for the drawing).
  static constexpr int kLimiteDibujoPDA = 10000;
  // Largest single block of points a reader may reserve (bytes).
  static constexpr long long kBloqueMaximo = 300000015;
  // Smallest room a point takes in a track file (a B record is 35 bytes and a line
  // break; the shortest own-format line is longer): what a count read from a file
  // may reserve is bounded by the file's size over this.
  static constexpr long long kBytesMinimosPorPunto = 20;

  explicit TVolGPS(TElementoGPS* padre);
  ~TVolGPS() override;

  // ---- Texts and style (public records, as every reader and writer fills them) ----
  DString nombre_corto, piloto, segundo_texto, icono, icono_3d;
  TDifTemps zona_horaria;       // the track's own offset (UTC minus local), seconds
  uint8_t zona_propia = 0;      // 1: zona_horaria is the track's own
  DString lugar, aterrizaje;
  int32_t indice_track_dispositivo = -1;
  DString segundo_tripulante, descripcion, modelo_dispositivo, serie_dispositivo, id_dispositivo,
      sensor_presion;
  uint8_t firma_leida = 0, firma_propia = 0, firma_conservada = 0, registros_b_iguales = 1;
  DString tipo_planeador, id_planeador, id_competicion, clase_competicion;
  uint8_t formato = 1;          // cleared by a change of date
  uint8_t campos_editables = 0; // opens further track fields to editing
  TTemps hora_fichero;
  TDifTemps duracion_fichero;
  DString texto_igc;
  DString texto_registro_i;           // the I record as read from a file; empty = from extensiones
  DString cabeceras_igc[6];
  DString polar;
  TTrackRutaBase* tarea = nullptr;  // declared task (a route), owned
  DString email, id_usuario;
  Vector<TCampoPuntVol> extensiones;  // the extra values of every point
  // The rows of extension values of the IGC log the points were read from (see
  // TBloqueExtensiones), whose hold the track takes over; null for none.
  void Pon_Bloque_Extensiones(TBloqueExtensiones* bloque);
  DString firma;                      // IGC G record, "G___" for the placeholder
  int32_t ancho = 2;                  // line width in pixels
  double ancho_metros = -1.0;
  float ascenso_reportado = 0, descenso_reportado = 0;
  int32_t altitud_minima_reportada = 0, altitud_maxima_reportada = 0;
  double distancia_reportada = 0;
  int32_t valor_reportado = 0;       // a device download's duration in milliseconds
  float energia_reportada = -1.0f;
  int32_t numero_vuelo = 0;
  int32_t estilo = 0;
  DString nombre_track_dispositivo;
  TRectProy extension;        // box of all point positions
  int32_t tipo_track = -1, estilo_relleno = -1, color_relleno = 0;
  uint8_t en_vivo = 0;
  TDatosMovilMovingMap* movil = nullptr;  // owning mobile of a live track; not owned
  TTemps ultimo_escrito;
  int32_t puntos_volcados = 0;

  // ---- Construction and defaults ----
  // The recording defaults from the settings (site, pilot, glider, competition).
  void Pon_Valores_Defecto();
  // The next palette colour that is not white.
  void Pon_Color_Nuevo();
  void Pon_Datos_GPS(const char* modelo, const char* version, const char* id, const char* piloto_gps,
                     const char* serie);
  void Pon_Zona_Horaria(const TDifTemps& offset);
  // The track's own offset when set, else the global one.
  TDifTemps Retorna_Zona_Horaria() const;
  DString Retorna_Piloto() const { return piloto; }
  bool Es_Temporal() const { return false; }
  bool Necesita_Recalculo() const { return recalcular_.load(std::memory_order_acquire) != 0; }

  // ---- Points ----
  // Room for `n` points announced by a file of `bytes_fichero` bytes (-1: unknown
  // size): one block of default points when the count is credible, bounded by what
  // the file can hold and by kBloqueMaximo; points beyond it are appended one by one.
  void Reserva_Puntos(long long n, long long bytes_fichero);
  // The same once the first points were read one by one (a reader that learns
  // the size of a point from them): they move into the block.
  void Reserva_Tras_Primeros(long long n, long long bytes_fichero);
  // The next point of a reserved block (or a new single point), already in the list.
  TPuntVol* Nuevo_Punto() { return puntos.AppendNew(); }
  // Appends a point (taken over) under the exclusive lock; projects it, marks the
  // track modified, drops the security record; with `recalcular` recomputes. True;
  // false (the point deleted) when the lock could not be had within its time-out.
  bool Anyade_Punto(TPuntVol* p, bool recalcular);
  // Inserts a point (taken over) before `indice` (-1 appends); gives its index.
  int Inserta_Punto(TPuntVol* p, int indice, bool actualiza);
  using TElementoGPS::Inserta_Punto;
  // A live fix in time order (see the class comment for the lock). -1 for a
  // duplicate (within 1 ms and 2 m of a point), which stays the caller's.
  int Inserta_Punto_Tiempo(TPuntVol* p, double hueco_maximo);
  // The same with a copy of `p` made in the track's own room (the live
  // recording's way: no allocation of its own per fix); -1 for a duplicate.
  int Inserta_Copia_Tiempo(const TPuntVol& p, double hueco_maximo);
  // Removes the last point (a live track's floating point about to be replaced),
  // its drawing followed; the caller holds the exclusive lock.
  void Quita_Ultimo_Punto();
  // Removes point i, or gives it another position (its altitude included): the
  // extent follows, the track is marked modified (its statistics recomputed
  // when next asked, as after Inserta_Punto) and the drawing follows without
  // projecting the other points. False for an index that names no point.
  bool Quita_Punto(int i);
  bool Mueve_Punto(int i, const TPuntoCoord& posicion);
  // A fix reported in two messages: fills what the last point misses.
  bool Fusiona_Ultimo_Punto(const TPuntVol& p);
  // Deletes the points i for which borra(i) is true, in one pass.
  template <class Pred>
  int Borra_Puntos(Pred borra) {
    const int n = puntos.RemoveWhere([&](int i, const TPuntVol&) { return borra(i); });
    if (n > 0) Marca_Modificado();
    return n;
  }

  // ---- Segments ----
  int Inicio_Tramo(int indice) const;
  int Fin_Tramo(int indice) const;
  void Nuevo_Tramo(int indice);
  void Borra_Tramo(int indice);
  // Tries of the new-segment colour search before the last colour tried is taken.
  static constexpr int kIntentosColorTramo = 64;

  // ---- Times ----
  TTemps Hora_Inicio_Local() const;
  TTemps Hora_Final_Local() const;
  void Cambia_Fecha(const TTemps& fecha);
  // Times read on the GPS scale become UTC (the leap seconds of each point's date).
  void Corrige_Segundos_GPS();
  // Some point other than the first and the last two starts a new line more than
  // 600 s from its predecessor.
  bool Tiene_Pausas() const;

  // ---- Projection and extent ----
  // The points' plane positions in `p` (a view's projection), kept for the drawing.
  void Proyecta_Puntos(const TProyeccion* p);
  // Point i's plane position from the last Proyecta_Puntos; false when it has none
  // or the points changed since.
  bool Proyectado(int i, vector2D& p) const;
  void Recalcula_Limites();
  // The box and the extent after a point at `quitado` went (`borde`: it was on
  // the box's edge).
  void Sigue_Caja_Valida(const TPuntoCoord& quitado, bool borde);
  bool Anyade_Limites_Puntos(TRectProy& caja, int primero, int ultimo) const;
  // Every view's screen positions of the points become unknown.
  void Invalida_Pantalla();

  // ---- Statistics ----
  // Recomputes the block when the track changed since the last run (exclusive lock).
  void Recalculate() { Recalculate(nullptr); }
  // The same at the end of a file's reading, hearing a cancel of `monitor`:
  // false when it was cancelled part way (the block left to be computed again).
  bool Recalculate(const TMonitorProc* monitor);
  double Distancia_3D() const { return estadisticas.longitud_3d; }
  double Velocidad_Maxima() const { return estadisticas.velocidad_maxima; }
  double Ascenso_Maximo() const;
  double Descenso_Maximo() const;
  void Altitudes_Extremas(int& maxima, int& minima) const;

  // ---- Data fields ----
  bool Estado_En_Tiempo(const TTemps& t, TEstadoTrack& e);

  // ---- Element operations ----
  DString& Retorna_Descripcion(DString& out) override { return out; }
  DString& Retorna_Nombre(DString& out) override;
  TVecFitxCont* Retorna_FitxCont(int) override { return nullptr; }
  void Vacia() override;
  DString& Retorna_Fichero_Guardar(DString& out) override;
  bool Guarda_Stream(TFicheroQJX&) override { return false; }
  bool Lee_Stream(TFicheroQJX&) override { return false; }
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Retorna_Val_Campo_Punto(int campo, int punto, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  int Indice_Hijo(const TElementoGPS*) override { return -1; }
  void Retorna_Icono(int& icono, DString& fichero) override;
  bool Se_Puede_Guardar() override;
  bool Es_Formato_Exportacion(const char* fichero) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override;
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  bool Tiene_Datos() override { return true; }
  bool Contiene(const TElementoGPS* e) override { return e == this; }
  void Marca_Modificado() override;
  // Operation 2 edits the points (editing mode 2); a track allows operations 0 to 3.
  static constexpr int kOperacionEditar = 2;
  static constexpr int kModoEdicionPuntos = 2;
  static constexpr uint32_t kOperacionesTrack = 0x0F;
  int Permite_Edicion(int operacion) override { return operacion == kOperacionEditar ? kModoEdicionPuntos : 0; }
  bool Acepta_Elemento(TElementoGPS* item, bool soltar) override;
  bool Anyade_Soltado(TElementoGPS*) override { return false; }
  uint32_t Operaciones() override { return kOperacionesTrack; }
  TPuntoCoord* Retorna_Posicion(int punto) override;

  // ---- Point-sequence operations ----
  int Num_Puntos() override { return puntos.Count(); }
  int Indice_Punto_Tiempo(const TTemps& tiempo, bool forzado) override;
  bool Es_Punto_Valido(int i) override { return Valido(i); }
  bool Rango_Valor(int campo, double& minimo, double& maximo, int flags, int primero, int ultimo) override;
  bool Retorna_Indicador() override { return tiempos_invalidos != 0; }
  TTempsLocal& Tiempo_Punto(TTempsLocal& out, int i) override;
  TTempsUTC& Tiempo_Punto_UTC(TTempsUTC& out, int i) override;
  double Distancia_Total() override { return estadisticas.longitud; }
  double Distancia_Hasta(int i) override;
  const char* Nombre_Punto(int numero, int i) override;
  int Retorna_Indicador_2() override { return estadisticas.tramos_con_nombre; }
  int Indice_Punto_Distancia(double distancia) override;
  bool Descompone_Indice(int indice, int& baliza, int& sub_punto) override;
  bool Retorna_Val_Campo_Subpunto(int campo, int baliza, int sub_punto, TValCampo& valor, int flags) override;
  bool Retorna_Indicador_3() override;

  // Forgets the IGC security record (an edit invalidates a signed file).
  void Borra_Firma_IGC();

  // ---- IGC flight logs (vol_gps_igc.cpp) ----
  // Slots of cabeceras_igc: the kept A line, the two header texts written back as
  // they stand (H records the reader does not know) and the kept I record.
  static constexpr int kCabeceraA = 0, kCabeceraH = 1, kCabeceraH2 = 2, kCabeceraI = 3;
  // The program's data version written at the end of its IGC files.
  static constexpr const char* kVersionIGC = "6.4.s";
  // Writes the track as IGC: a kept foreign text as it stands, else the records
  // with (when `con_firma`) the G record computed through the file's write observer.
  bool Guarda_IGC(TFicheroQJX& f, DString& error, bool con_firma);
  // The records without a G record. Without `resumen` the point count and extent
  // records are left out (a live log does not know them when it starts).
  bool Guarda_IGC_2(TFicheroQJX& f, DString& error, bool resumen = true);
  // Reads an IGC file (IGC text, or IGC packed with gzip, once or more) into the
  // emptied track.
  bool Lee_IGC(TFicheroQJX& f, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  // The same over the bytes of a file held in memory.
  bool Lee_IGC_Bytes(const std::string& bytes, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  // What every IGC reading starts with: no headers, texts or security record.
  void Empieza_Lectura_IGC();
  // After the last line: the security record checked against the whole text
  // (`texto` gives it, asked only when there is a record), altitudes settled,
  // statistics computed; a cancel of `monitor` is heard all along (false).
  bool Termina_Lectura_IGC(TLecturaIGC& s, bool seguir, const std::function<bool(DString&)>& texto,
                           const TMonitorProc* monitor, DString& error);
  // File names: 8 characters (year digit, month, day, setting, flight number) and
  // the long dated form; no extension.
  void Nombre_Corto_IGC(DString& out, int vuelo) const;
  void Nombre_Largo_IGC(DString& out, int n) const;
  // The file for a new recording in `carpeta`: today's local date and the first
  // number from 1 to 98 whose file does not exist (".TRK" or ".IGC" by the
  // setting Default_Track_Format). True when even the 98th exists (`out` holds it).
  static bool Nombre_Largo_IGC(DString& out, const char* carpeta);

  // ---- Track files and maintenance (vol_gps_mantenimiento.cpp) ----
  void Busca_Puntos_Aberrantes(Vector<int>& lista);
  void Borra_Puntos_Marcados(const Vector<int>& lista);
  void Interpola_Huecos();
  void Asigna_Nombre_Descarga(int indice, const char* sufijo);
  double Valor_PK(int indice);
  void Pon_PK(int indice, double valor);
  bool Guarda_IGC_Seguro(DString& error, bool con_firma);
  bool Lee_IGC_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Lee_IGC_Memoria(const DString& texto, DString& error, TMonitorProc* monitor);
  // Appends the points not yet in the live file and keeps only the last `mantener`
  // in memory. An IGC live file is written unsigned; Cierra_Registro_Vivo ends it.
  bool GravateAppendReduciendo(DString& error, int mantener);
  // Ends a live IGC file: the version record and, with `con_firma`, the G record
  // over the whole file as it stands.
  bool Cierra_Registro_Vivo(DString& error, bool con_firma);
  bool Tiene_Firma_IGC() const;
  int Estado_Seguridad() const override;
  void Invalida_Firma_IGC();
  bool Cambia_Seguridad(int operacion) override;
  bool Verifica_Firma_IGC() const;
  // Asked before a field the IGC file carries is edited on a track that keeps an
  // instrument's signed file: whether the user accepts losing that record. Unset:
  // accepted.
  static bool (*aviso_perder_firma)(TVolGPS& track);
  // Editors call this before changing such a field: a foreign record is dropped
  // (after the warning; false when it was refused and the edit must not go on), a
  // record of the program's own becomes the placeholder to compute again.
  bool Prepara_Edicion_IGC();
  // Writes and empties a buffer of file text.
  static bool Vuelca_Buffer(TFicheroQJX& f, std::string& buf, DString& error);

  // ---- Files (own text format TRK/PLE, OziExplorer PLT, GPX) ----
  bool Lee(const char* fichero, DString& error, TMonitorProc* monitor) override;
  // By extension: TRK, PLE, PLT, GPX; the statistics are recomputed after a read.
  bool Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) override;
  // By extension: TRK, PLE, GPX. PLT is read only: refused, the path kept. The
  // track keeps its old path when nothing was written. Into the GPX file of
  // several elements it was read from, that file whole, the track keeping its name.
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) override;
  // The own format under the track's path (its extension made TRK unless PLE),
  // through a temporary file that replaces the old one only when all went well.
  bool Guarda_TRK(DString& error, TMonitorProc* monitor);
  // Writes the lines; false on a write error or a cancel (the caller drops the file).
  bool Escribe_TRK(TFicheroQJX& f, TMonitorProc* monitor);
  // The lines of one point of the own format (segment and attachment lines
  // included), each ended by CR LF, appended to `bloque`.
  static void Anyade_Texto_Punto(std::string& bloque, const TPuntVol& p, int sistema);
  bool Lee_TRK_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Lee_TRK(TFicheroQJX& f, DString& error, TMonitorProc* monitor, bool solo_cabecera);
  bool Lee_PLT_Fichero(const char* fichero, DString& error, TMonitorProc* monitor);
  // The track alone as a GPX file under its path; the monitor follows the
  // points and its Cancel leaves the file as it was.
  bool Guarda_GPX(DString& error, TMonitorProc* monitor);
  // Writes the "trk" node at `profundidad`: name, description, a segment per
  // unbroken run of points, each point made and written in turn.
  bool Escribe_GPX(TSalidaGPX& salida, int profundidad) const;
  // A track point's "trkpt": position, altitude, time, merged with its node as read.
  static void Escribe_Punto_GPX(const TPuntVol& p, TItemXML& pt);
  // A "trk" of the track (Escribe_GPX).
  bool Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const override;
  int64_t Puntos_GPX() const override { return puntos.Count(); }
  bool Lee_GPX_Fichero(const char* fichero, DString& error);
  // Fills the track from a "trk" node; true.
  bool Lee_GPX(const TItemXML& trk);
  // Installs on `lector` consumers that read every "trk" of a GPX document
  // point by point as the reader meets it, so a long track never stands whole
  // as a tree. `pide` is asked at a trk's first point for the track its points
  // go to (null: they are skipped); `fin` gets each trk as it ends (its name
  // and description still in it) with that track, null when the trk had no
  // point, which then stays in the document element; a "trkseg" that held no
  // point is marked kept as read (TItemXML::conservado). `otros` (may be null)
  // takes the document element's other children.
  using Pide_Track = std::function<TVolGPS*()>;
  using Fin_Track = std::function<void(TVolGPS* track, const TItemXML& trk)>;
  static void Lee_Trk_GPX_Por_Puntos(TLectorXML& lector, Pide_Track pide, Fin_Track fin,
                                     TLectorXML::Consumidor otros);

  // ---- Element operations on the whole track ----
  void Cambia_Datum(int datum_de, int datum_a) override;
  // Kind 0 (another track): that track becomes a copy of this one.
  bool Copia_En(int tipo_destino, TElementoGPS* destino) override;
  // Points first..last (clamped) of `origen` and its texts replace this track's.
  void Copia_Datos(const TVolGPS& origen, int primero, int ultimo);
  bool Construye_Menu(TVectorComandas& lista, int flags) override;
  // The context menu; `punto` is the point clicked (-1 none).
  bool Construye_Menu(TVectorComandas& lista, bool a, bool b, int punto);
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;
  // Removes the stationary stretches at both ends; with `solo_consulta` only tells
  // whether there are any.
  bool Corta_Paradas(bool solo_consulta);
  bool Tiene_Paradas() { return Corta_Paradas(true); }
  void Borra_Primeros(int cuantos);
  void Borra_Desde(int indice);
  // Splits into new tracks handed to `anyade` (the append of the track collection,
  // which takes them over): mode 0 at pauses of over 600 s, mode 1 in pieces of
  // `tamanyo` points (at least 250) that share their ends. The last append's result.
  using Anyade_Track = std::function<bool(TVolGPS*)>;
  bool Divide(int modo, const Anyade_Track& anyade, int tamanyo);
  // Times from a constant ground speed (m/s) starting at `inicio`.
  void Pon_Tiempos_Velocidad(const TTemps& inicio, double velocidad);

  // ---- Drawing ----
  // Draw flags of Dibuja.
  static constexpr int kDibujaResaltado = 0x1;
  static constexpr int kDibujaSeleccion = 0x2;
  static constexpr int kDibujaLinea = 0x4;
  // The element drawing on the map view: the line (flags as Dibuja_Vista).
  void Dibuja(IDCcoord* vista, int flags) override;
  // The track on a view: the selected point (when `seleccion` >= 0) and the line.
  void Dibuja_Vista(TPantalla& vista, int flags, int punto, int seleccion);
  // The line segment by segment; `color` (may be null) overrides the segments'
  // colours; with `guarda` the points' screen positions on this view are kept
  // (Punto_En_Pantalla).
  void Dibuja_Coloreado(int ancho_extra, TPantalla& vista, int primero, int ultimo, const uint32_t* color,
                        bool guarda);
  // One segment from point `primero`; the index of the next segment's start, or -1.
  int Dibuja_Tramo(int inicio, int primero, int ancho, TPantalla& vista, int limite_primero, int limite_ultimo,
                   const uint32_t* color, bool guarda);
  // A 7 x 7 square at each point; `mascara` and `colores` may be null.
  static void Dibuja_Cuadros(IDC& dc, const PointI* puntos, int n, const uint8_t* mascara, const uint32_t* colores);
  // The symbols (and labels) of the points first..last that have attachments.
  void Dibuja_Adjuntos(TPantalla& vista, int primero, int ultimo);
  // Where point i lies on `vista` in the last drawing there that kept screen
  // positions; false with (kNoPoint, kNoPoint) when unknown (not drawn there, the
  // track off view, or its points changed since).
  bool Punto_En_Pantalla(const TPantalla& vista, int i, PointI& p) const;
  // What the last Dibuja_Coloreado did (for the frame statistics and the checks).
  struct TCuentasDibujo {
    int transformados = 0;     // points turned into screen positions
    int vertices = 0;          // polyline vertices drawn
    int polilineas = 0;
    int omitidos = 0;          // inside points left out as too close to the previous vertex
    int tramos_omitidos = 0;   // segments whose extent is off screen
    int bloques_omitidos = 0;  // blocks of points off view, skipped untransformed
    int nivel = 0;             // level of detail drawn (0: every point)
    int simbolos = 0;          // attachment symbols drawn
  };
  TCuentasDibujo cuentas_dibujo;
  // The screen runs of the last segment the last frame drew (null before the
  // first frame): what reached the screen, for comparisons with other drawers.
  const TSalidaRecorte* Ultimas_Tiradas() const { return dibujo_ ? &dibujo_->salida : nullptr; }
  // The track's file and name: a save (which may rename the track) and the live
  // log's appends take it one at a time, each after the track's own lock.
  std::shared_timed_mutex& Cerrojo_Fichero() const { return cerrojo_fichero_.Mutex(); }

 private:
  // An element's lock, only ever taken whole; a copy of a track gets one of its own.
  TCerrojoElemento cerrojo_fichero_;
  TBloqueExtensiones* bloque_extensiones_ = nullptr;  // held
  // Guarda_IGC's work, which may throw (out of memory).
  bool Guarda_IGC_Con_Firma(TFicheroQJX& f, DString& error, bool con_firma);
  // IGC records A to I (vol_gps_igc.cpp) through `out` into the file (the task's
  // C records go straight to the file); `resumen` as Guarda_IGC_2.
  bool Cabecera_IGC(TFicheroQJX& f, std::string& out, bool resumen, DString& error);
  // The records of points desde..hasta-1 through `buf` into the file (with no
  // file they all stay in `buf`).
  bool Escribe_Puntos_IGC(TFicheroQJX* f, std::string& buf, int desde, int hasta, double& corriente, DString& error);
  // The header and the points before `hasta` as a log without its closing
  // records, put in place at `camino` by a safe save (temporary file, sync,
  // rename); `corriente` ends as the running date of the last record.
  bool Escribe_Registro_Abierto(const char* camino, int hasta, double& corriente, DString& error);
  // The own format's header lines in the coordinate system `sistema`; the log
  // form (`registro`) leaves out what appended points would make wrong: the
  // point count and the extent.
  DString Cabecera_TRK(int sistema, bool registro) const;
  // `cabecera` and the lines of the points before `hasta` into the file.
  bool Escribe_TRK_Hasta(TFicheroQJX& f, const DString& cabecera, int sistema, int hasta, TMonitorProc* monitor);
  // The own format's log form with the points before `hasta`, put in place at
  // `camino` by a safe save.
  bool Escribe_TRK_Abierto(const char* camino, int hasta, int sistema, DString& error);
  // The I record the header writes now.
  DString Registro_I_Cabecera() const;
  friend class TRegistroVivo;
  // After points reached the live file: the start and last written times, and
  // only the last `mantener` points stay in memory.
  void Tras_Volcado(int mantener);

  // Recalculate's work; the caller holds the track exclusively.
  bool Recalcula_Sin_Cerrojo(const TMonitorProc* monitor = nullptr);
  // The extent from the box of the valid positions (caja_valida).
  void Pon_Extension();
  void Pon_Color_Tramo_Nuevo(int indice_copia);
  bool Campo_Global(int campo, TValCampo& valor, bool& formatear);
  bool Campo_Punto(int campo, int punto, TValCampo& valor, bool bruto, bool& formatear);
  double Rumbo_Tramo_Estado(int a, int b, bool norte_sur, bool& hay) const;

  // One "trkpt" appended; the first point of a segment after others (nuevo_tramo
  // set) starts a new line with a segment record of a new colour.
  void Lee_Punto_GPX(const TItemXML& pt, bool& nuevo_tramo);
  void Asigna_Campo_Vuelo_Manual(int campo, const DString& texto, double numero);
  // Index at which a box grown from `desde` by `paso` outgrows a stationary
  // stretch (`tope` when it never does).
  int Fin_Parada(int desde, int paso, int tope) const;
  bool Es_Punto_Parado(int i) const;
  void Dibuja_Marcas(IDC& dc, const PointI* run, const int32_t* idx, int n, int modo);
  // The drawing's cache, made on first use and rebuilt after any change of the
  // track it did not follow.
  TCacheDibujoTrack& Cache_Dibujo();
  // Inserta_Punto_Tiempo's work: `coloca(indice)` stores the point before
  // `indice` (-1 appends) and gives its index.
  template <class Coloca>
  int Inserta_En_Tiempo(const TPuntVol& p, double hueco_maximo, Coloca coloca);
  // Inserta_Punto's work around `coloca()`, which stores the point and gives its index.
  template <class Coloca>
  int Coloca_Punto(Coloca coloca, bool actualiza);
  bool Dibujo_En_Paso() const {
    return dibujo_ != nullptr && version_dibujo_ == cambios_.load() && dibujo_->Vigente() &&
           dibujo_->Puntos() == puntos.Count();
  }
  // A point inserted at i, removed from i or moved (`sigue`, the cache's
  // Inserta, Quita or Mueve): the cache follows it when it was in step before.
  void Sigue_Cambio(bool en_paso, int i, void (TCacheDibujoTrack::*sigue)(const VectorQ<TPuntVol>&, int));
  // The position lies on the edge of the box of the valid positions (taking
  // it away may shrink the extent).
  bool En_Borde_Extension(const TPuntoCoord& c) const;
  // The drawing's cache and work buffers, kept from frame to frame.
  std::unique_ptr<TCacheDibujoTrack> dibujo_;
  uint64_t version_dibujo_ = 0;  // the count of changes the cache is in step with
  std::vector<uint32_t> colores_dibujo_;
  std::vector<uint8_t> mascara_dibujo_;
  // After points were removed: the modified mark, the security record, the statistics.
  void Tras_Borrar();

  std::atomic<uint8_t> recalcular_{1};
  std::atomic<uint64_t> cambios_{0};  // Marca_Modificado calls
};
