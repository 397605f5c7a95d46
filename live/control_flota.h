#pragma once
// TControlFlota: the fleet, the element of the data model that owns every live
// mobile and the real-time threads of the three GPS sources. It routes each fix
// a source delivers to its mobile by (source, name), making the mobile and its
// live track when needed; keeps the current mobile, the one the commands, fields
// and view refer to; starts and stops the sources and the own moving map; draws
// the mobiles and the GPS status cell; answers the fleet's data fields and the
// fleet commands of other programs.
//
// Threads. The real-time threads call Anyade_Punto and Actualiza_GPS_Actual; the
// UI thread does everything else. The mobile list, the current index, the
// fleet's current fix and the time of the last fix are guarded by one lock
// (cerrojo_); mobiles are held by shared ownership, so a mobile the UI thread is
// drawing stays alive whatever the list becomes, and a real-time thread never
// deletes or replaces a mobile: a named mobile without a live track is kept and
// goes on without recording. The fleet never holds its lock while it waits for a
// thread; the lock order is the fleet's lock, then a mobile's (see the live
// element). Sources are started and stopped on the UI thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/dstring.h"
#include "core/temps.h"
#include "devices/datos_gps_actual.h"
#include "live/movil_moving_map.h"
#include "live/servicios_movil.h"

class IDC;
class IDCcoord;
class TEventoGPS;
class TThreadTiempoReal;
class TTracksPropios;
struct RectI;

class TControlFlota : public TFlotaMoviles {
 public:
  using Movil = std::shared_ptr<TDatosMovilMovingMap>;
  static constexpr int kFuentes = 3;

  // `modelo`: the data model handed to every mobile; `tracks`: where live tracks
  // are found or made (null: the fleet keeps its own). Neither is owned.
  TControlFlota(TModeloMovil* modelo, TTracksModelo* tracks);
  // Stops the sources, then lets the mobiles go.
  ~TControlFlota() override;

  // ---- Mobiles and routing ----
  void Asegura_Movil_Propio();
  // Real-time thread: routes one fix with a valid position; `ultimo_del_lote`:
  // the latest of its mobile in its batch. True when the mobile took it.
  bool Anyade_Punto(int fuente, const TDatosGPSActual& fix, bool ultimo_del_lote = true);
  // A fix arrived now (the data field of the time since the last fix reads it).
  void Marca_Ultimo_Fix();
  // The mobile of (source, name), made when missing; `creado` tells. -1 when a
  // new one would pass the setting Max_Moviles_Flota: the first refusal of a
  // run of them is logged, and the status cell says the fleet is full.
  int Busca_o_Crea_Movil(int fuente, const DString& nombre, bool& creado);
  int Anyade_Movil(int fuente, const DString& nombre);
  // Real-time thread: the source's latest state becomes the fleet's current fix
  // (and the only mobile's).
  void Actualiza_GPS_Actual(const TDatosGPSActual& fix);
  // A fix another program handed over for the own mobile: the current fix as the
  // source's own, its arrival kept so that the source's silent receiver does not
  // blank it (Fix_Externo_Desde, monotonic milliseconds).
  void Actualiza_GPS_Externo(const TDatosGPSActual& fix);
  bool Fix_Externo_Desde(int64_t desde_ms) const;

  // ---- Sources and the own moving map (UI thread) ----
  void Arranca_Fuente(int fuente, std::shared_ptr<TEventoGPS> evento);
  // Starts a source on a thread made by the caller (a source with its own
  // protocol and port, such as a test's); the thread's source picks the slot.
  void Arranca_Fuente(std::unique_ptr<TThreadTiempoReal> hilo, std::shared_ptr<TEventoGPS> evento);
  // -1: all three.
  void Para_Fuentes(int fuente);
  int Arranca_MovingMap();
  void Para_MovingMap();
  void Borra_Moviles_Fuente(int fuente);
  // Every mobile inactive, the sources stopped, the mobiles let go.
  void Vacia_Flota();

  // ---- Queries ----
  bool Hay_Moviles_Activos() const;
  bool MovingMap_Activo() const;
  bool Puede_Activar() const;
  bool Hay_Moviles_Visibles() const;
  bool Fuente_Activa(int fuente) const;
  bool Fuente2_Activa() const { return Fuente_Activa(2); }
  bool Retorna_Opcion_Flota() const;
  bool Comando_Permitido(int campo);
  int Fuente_Seleccionada() const { return fuente_seleccionada_.load(); }
  int Fuente_Pedida() const { return fuente_pedida_.load(); }
  // The fleet's current fix, copied under the lock.
  TDatosGPSActual GPS_Actual() const;
  // The source's thread, null when it does not run (UI thread).
  TThreadTiempoReal* Hilo(int fuente) const;

  // ---- Mobiles (shared with the caller) and the current one ----
  int Num_Moviles() override { return num_moviles_.load(); }
  // Container error when missing.
  Movil Retorna_Movil(int indice) const;
  // Every mobile, in index order, as the list stands now.
  std::vector<Movil> Moviles() const;
  void Selecciona_Movil(const TDatosMovilMovingMap* movil);
  void Selecciona_Primer_Activo();
  int Movil_Mas_Reciente() const;
  int Retorna_Indice_Actual();
  Movil Retorna_Movil_Actual();
  // The mobile Retorna_Movil_Actual would give, or null, with nothing stored or
  // forgotten: for the questions that must change nothing (command states).
  Movil Consulta_Movil_Actual() const;
  void Retorna_Posicion_Actual(TPuntoCoord& out);
  int Movil_a_Seguir();
  int Busca_Movil_Cercano(IDCcoord& vista, int distancia, const PointI& punto);
  int Busca_Movil_Track(const TVolGPS* track) const;
  Movil Primer_Movil_Propio() const;

  // ---- Commands on the current mobile ----
  void Nuevo_Tramo();
  void Cierra_Tramo();
  void Color_Tramo();
  void Grosor_Tramo();
  void Reinicia_Odometro_Parcial();
  void Reinicia_Odometro_Total();
  void Reinicia_Altura_Maxima();
  void Reinicia_Velocidad_Maxima();
  void Cancela_Navegacion();
  void Ruta_Proa();
  TVolGPS* Copia_Track_Movil();

  // ---- Navigation of the own mobile ----
  void Navega_a_Baliza(TBaliza* baliza);
  void Navega_Ruta(TRuta* ruta, int inicio, uint8_t opcion);
  // Before `elemento` is deleted: a mobile whose target or followed route is it
  // or lies within it stops navigating; one recording into it stops recording.
  void Olvida_Elemento(const TElementoGPS* elemento);

  // ---- Drawing ----
  void Dibuja_Flota(IDCcoord& vista);
  // What the GPS status cell shows, only while mobiles are active: with a
  // moving map selected and source 0 not running (a replay handing its fixes
  // to the mobile) a blue band over the top third and nothing else;
  // otherwise the live-position sender's status text in the third band (when
  // a sender was made and sending is on or it has a status), source 0's fix in
  // the first band (the fleet's current fix when no source runs, and nothing
  // more), source 1's or else source 2's fix in the second.
  struct TEstadoCelda {
    bool moving_map = false;
    bool con_texto = false, primero = false, segundo = false;
    DString texto;
    TDatosGPSActual fix1, fix2;
  };
  TEstadoCelda Estado_Celda() const;
  void Dibuja_Estado(IDC& dc, const RectI& celda);
  uint8_t oculto = 0;

  // ---- Other programs ----
  // "2": the number of mobiles; "3,<index>": that mobile's position, altitude,
  // name and status text.
  void Comando_Externo(const DString& peticion, DString& respuesta);

  // ---- Element operations ----
  void Vacia() override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return Num_Moviles(); }
  void Retorna_Icono(int& icono, DString& fichero) override;

  // The GPS status code of data field 330.
  int Estado_GPS() const;

 private:
  void Abre_Track_Movil(int fuente, TDatosMovilMovingMap& movil);
  // The list emptied, the model told of each mobile first (UI thread).
  void Suelta_Moviles();
  // With cerrojo_ held.
  int Movil_Mas_Reciente_Bloqueado() const;
  int Primer_Activo_Bloqueado() const;
  // The current index made valid (the only mobile, else the most recent when
  // the stored one is not valid); -1 without mobiles. Stores nothing.
  int Indice_Actual_Valido_Bloqueado() const;
  void Publica_Numero() { num_moviles_.store(static_cast<int>(moviles_.size())); }
  // The current mobile, or null (the index made valid as Retorna_Movil_Actual does).
  Movil Actual_O_Nulo();
  Movil Propio_O_Actual();
  static int Ranura(int fuente) { return fuente == 0 ? 0 : fuente == 1 ? 1 : 2; }

  TModeloMovil* modelo_;
  std::unique_ptr<TTracksPropios> tracks_propios_;
  TTracksModelo* tracks_;

  mutable std::recursive_mutex cerrojo_;
  std::vector<Movil> moviles_;
  TTempsUTC ultimo_fix_;
  bool hay_ultimo_fix_ = false;
  TDatosGPSActual actual_;
  int64_t externo_ms_ = -1;  // arrival of the last fix from another program, -1 none
  int actual_indice_ = -1;
  std::atomic<int> num_moviles_{0};
  DString flota_llena_;  // the status cell's text while new mobiles are refused

  std::atomic<int> fuente_seleccionada_{-1};
  std::atomic<int> fuente_pedida_{-1};
  std::shared_ptr<TEventoGPS> evento_;
  std::unique_ptr<TThreadTiempoReal> hilos_[kFuentes];
};
