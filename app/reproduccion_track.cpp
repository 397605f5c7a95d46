#include "app/reproduccion_track.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/visor_base.h"
#include "devices/datos_gps_actual.h"
#include "devices/sentencia_nmea.h"
#include "graphics/map_view.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/numeros_puerto.h"
#include "services/rscom.h"
#include "tracks/vol_gps.h"

namespace {

uint32_t Milis() { return static_cast<uint32_t>(platform::MonotonicMillis()); }

bool Puerto_Simulado() {
  const TConfig& c = Config();
  return c.Puertos.Existe(0) && c.Puertos.At(0).puerto == PUERTO_SIMULADO;
}

constexpr double kPasoMinimo = 1e-4;

}  // namespace

TReproduccionTrack::TReproduccionTrack(TVisor_Tarvolin_Comun& visor) : visor_(visor) {}

bool TReproduccionTrack::Arranca_Timer() {
  if (timer_) return true;
  if (!temporizador || !temporizador(true, kIntervaloTick)) return false;
  timer_ = true;
  ultimo_tick_ = Milis();
  return true;
}

void TReproduccionTrack::Para_Timer() {
  if (timer_) {
    if (temporizador) temporizador(false, 0);
    timer_ = false;
  }
  // A paused replay keeps its sources; a stopped one (also one stopped while
  // paused) lets them go.
  if (pausada_ || !en_curso_) return;
  en_curso_ = false;
  visor_.Flota.Para_MovingMap();
  if (fuente_propia_ && visor_.Flota.Fuente_Activa(0)) visor_.Flota.Borra_Moviles_Fuente(0);
  fuente_propia_ = false;
  visor_.Flota.Retorna_Movil_Actual();
}

int TReproduccionTrack::Estado_Reproduccion() const {
  if (!timer_) return pausada_ ? kPausada : kParada;
  if (std::fabs(visor_.paso_inclinacion) > kPasoMinimo) return kInclinando;
  if (avanza_) return kAvanza;
  if (retrocede_) return kRetrocede;
  return kReproduciendo;
}

bool TReproduccionTrack::Inicia() {
  if (visor_.Tracks_Abiertos().empty()) return false;
  // A paused replay goes on from its clock; a stopped one from the earliest start
  // (the tracks' lock holds off a source's new track meanwhile).
  if (!pausada_ && !timer_) {
    std::lock_guard<std::recursive_mutex> l(visor_.Cerrojo_Tracks());
    reloj = visor_.Coleccion_Tracks.Hora_Inicio();
    elegido_ = nullptr;
  }
  if (reloj.IsUnset()) return false;
  Arranque_Comun();
  return true;
}

bool TReproduccionTrack::Retrocede() {
  if (!timer_ && !Inicia()) return false;
  retrocede_ = true;
  avanza_ = false;
  return true;
}

bool TReproduccionTrack::Avanza() {
  if (!timer_ && !Inicia()) return false;
  avanza_ = true;
  retrocede_ = false;
  return true;
}

void TReproduccionTrack::Pausa() {
  retrocede_ = avanza_ = false;
  pausada_ = true;
  Para_Timer();
}

void TReproduccionTrack::Para() {
  retrocede_ = avanza_ = pausada_ = false;
  Para_Timer();
  visor_.RedrawView(nullptr);
}

bool TReproduccionTrack::Desde_Punto(const PointI& toque) {
  double distancia = 0.0;
  int track = -1, indice = -1;
  visor_.Busca_Punto_Track(toque, distancia, track, indice);
  const std::vector<TVolGPS*> tracks = visor_.Tracks_Abiertos();
  if (track < 0 || indice < 0 || track >= static_cast<int>(tracks.size())) return false;
  TVolGPS* elegido = tracks[static_cast<size_t>(track)];
  TTempsUTC hora;
  elegido->Tiempo_Punto_UTC(hora, indice);
  if (hora.IsUnset()) return false;
  reloj = hora;
  elegido_ = elegido;
  Arranque_Comun();
  return true;
}

// ---- The operations of the catalogue's rows ----

void TComandosReproduccion::Reproduce(M r, L) { r.Inicia(); }
void TComandosReproduccion::PausaReproduccion(M r, L) { r.Pausa(); }
void TComandosReproduccion::ParaReproduccion(M r, L) { r.Para(); }
void TComandosReproduccion::Retrocede(M r, L) { r.Retrocede(); }
void TComandosReproduccion::Avanza(M r, L) { r.Avanza(); }
void TComandosReproduccion::ReproduceDesdePunto(M r, L) { r.Desde_Punto(r.visor_.ultimo_toque); }



void TReproduccionTrack::Arranque_Comun() {
  TControlFlota& flota = visor_.Flota;
  const bool habia_activo = flota.Hay_Moviles_Activos();
  Arranca_Timer();
  hora_receptor_.SetNow();
  pausada_ = retrocede_ = avanza_ = false;
  // Source 0 on the simulated port reads what the tick writes there.
  if (Puerto_Simulado() && !habia_activo && !flota.Fuente_Activa(0)) {
    visor_.Activa_Fuente_GPS(true, true, 0);
    fuente_propia_ = visor_.Flota.Fuente_Activa(0);
  }
  movil_ = flota.Arranca_MovingMap();
  en_curso_ = true;
}

TVolGPS* TReproduccionTrack::Track_Reproducido() const {
  TVolGPS* primero = nullptr;
  for (TVolGPS* t : visor_.Tracks_Abiertos()) {
    if (visor_.Flota.Busca_Movil_Track(t) >= 0) continue;
    if (t == elegido_) return t;
    if (primero == nullptr) primero = t;
  }
  return primero;
}

void TReproduccionTrack::Tick() {
  bool sigue = Anima_Inclinacion();
  const uint32_t ahora = Milis();
  double dt = (ahora - ultimo_tick_) * 0.001;
  ultimo_tick_ = ahora;
  if (retrocede_ || avanza_) dt *= retrocede_ ? -kFactorRapido : kFactorRapido;
  hora_receptor_.AddSeconds(TDifTemps(std::fabs(dt)));
  if (visor_.Flota.MovingMap_Activo()) {
    reloj.AddSeconds(TDifTemps(dt));
    if (TVolGPS* track = Track_Reproducido()) sigue = Reproduce(*track) || sigue;
  }
  if (sigue) return;
  retrocede_ = avanza_ = pausada_ = false;
  Para_Timer();
  visor_.RedrawView(nullptr);
}

bool TReproduccionTrack::Anima_Inclinacion() {
  double& paso = visor_.paso_inclinacion;
  if (std::fabs(paso) <= kPasoMinimo) return false;
  IDC_Tarvolin& vista = *visor_.Vista();
  vista.tilt += paso;
  bool sigue = true;
  if (paso > 0.01 && vista.tilt > IDC_Tarvolin::kMaxTilt) {
    vista.tilt = IDC_Tarvolin::kMaxTilt;
    paso = 0.0;
    vista.quick_repaint = 0;
    sigue = false;
  } else if (paso < -0.01 && vista.tilt < 0.0) {
    vista.tilt = 0.0;
    paso = 0.0;
    vista.quick_repaint = 0;
    vista.SetPerspective(false);
    sigue = false;
  }
  visor_.Proyeccion_Vista_Mapa();
  visor_.RedrawView(nullptr);
  return sigue;
}

// The track's place at the clock as a fix; before the track's first point
// there is none, and the tick goes on (fast forward brings the clock back).
bool TReproduccionTrack::Reproduce(TVolGPS& track) {
  TEstadoTrack e;
  e.peticion = TEstadoTrack::kPosicion | TEstadoTrack::kVelocidad | TEstadoTrack::kAltitudGPS;
  const TTemps inicio = track.TPuntosTrack::Hora_Inicio();
  if (reloj >= inicio && track.Estado_En_Tiempo(reloj, e)) {
    TDatosGPSActual fix;
    fix.position = e.posicion;
    fix.time = reloj;
    fix.speed = e.velocidad;
    // The lookup's course is a mathematical angle; a fix's is clockwise from north.
    fix.course = std::fmod(std::numbers::pi / 2 - e.rumbo + 4 * std::numbers::pi, 2 * std::numbers::pi);
    fix.altitude = static_cast<float>(e.posicion.altitud);
    fix.fix_valid = 1;
    fix.time_valid = 1;
    fix.status = kEstadoRecibiendo;
    if (Puerto_Simulado()) {
      // The receiver's clock, not the track's: it starts now and moves on as
      // far as the replay does, forwards even when winding back, so a fix
      // never goes back in time and a wound replay's steps are not refused
      // as jumps (wall-clock times made them 20 times too fast).
      fix.time = hora_receptor_;
      TSentenciaNMEA sentencia;
      sentencia.Genera_GGA("GGA", fix);
      DString texto;
      sentencia.Genera(texto);
      SimulatedPortWrite(texto.Text());
    } else {
      visor_.Nuevo_Punto_Moving_Map(movil_, fix, true);
    }
  }
  if (track.TPuntosTrack::Hora_Final() < reloj) reloj = inicio;
  return true;
}
