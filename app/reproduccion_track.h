#pragma once
// TReproduccionTrack: a loaded track replayed as if it were a live GPS, and
// the viewer tick that drives it. A replay clock advances with the real time
// between ticks (or 20 times faster, forwards or backwards); the track's
// position at the clock becomes a fix. With GPS source 0 on the simulated
// port the fix is written there as a GGA sentence, so the port, the NMEA
// reader, the real-time thread and the fleet all run as with a receiver;
// otherwise the fix goes straight to the replay mobile. Past the track's end
// the clock goes back to its start. The same tick animates the view's tilt
// between flat and perspective.
//
// The tick's timer belongs to the map window; the window hands in how to
// start and stop it and calls Tick on each of its messages.
//
// Threads: the UI thread only; the simulated port's text is taken by source
// 0's real-time thread under the port's own lock.
#include <cstdint>
#include <functional>

#include "app/tabla_comandos.h"
#include "core/rect.h"
#include "core/temps.h"

class TVisor_Tarvolin_Comun;
class TVolGPS;

class TReproduccionTrack {
 public:
  static constexpr uint32_t kIntervaloTick = 200;  // ms
  static constexpr double kFactorRapido = 20.0;
  // Estado_Reproduccion.
  enum : int { kInclinando = 0, kReproduciendo = 1, kPausada = 2, kParada = 3, kRetrocede = 4, kAvanza = 5 };

  explicit TReproduccionTrack(TVisor_Tarvolin_Comun& visor);
  TReproduccionTrack(const TReproduccionTrack&) = delete;
  TReproduccionTrack& operator=(const TReproduccionTrack&) = delete;

  // Starts (`arranca`, every `milis`) or stops the map window's tick timer;
  // false when there is no window to run it.
  std::function<bool(bool arranca, uint32_t milis)> temporizador;

  // The tick starts (true when it runs); nothing when it runs already.
  bool Arranca_Timer();
  // The tick stops; unless paused, the moving-map source is let go, and so
  // is source 0 when the replay started it (nothing stays "connected").
  void Para_Timer();
  int Estado_Reproduccion() const;
  // Playing, paused or winding: the GPS source switch waits.
  bool Activa() const { return timer_ || pausada_; }

  // Commands: 706 start or resume, 714 rewind, 715 fast forward, 707 pause,
  // 708 stop, 761 replay from the track point at the last tap.
  bool Inicia();
  bool Retrocede();
  bool Avanza();
  void Pausa();
  void Para();
  bool Desde_Punto(const PointI& toque);

  // One tick (timer 1 of the map window).
  void Tick();

  TTempsUTC reloj;

 private:
  // The commands above, the catalogue's rows on the module "replay".
  friend struct TComandosReproduccion;
  void Arranque_Comun();
  // The replayed track: the one a replay from a point chose while it is open,
  // else the first that is no mobile's live track.
  TVolGPS* Track_Reproducido() const;
  // True while the tilt still moves.
  bool Anima_Inclinacion();
  bool Reproduce(TVolGPS& track);

  TVisor_Tarvolin_Comun& visor_;
  // The time the simulated port's sentences carry.
  TTempsUTC hora_receptor_;
  uint32_t ultimo_tick_ = 0;
  bool timer_ = false;
  // The replay holds the moving-map source (playing or paused), and source 0
  // when it started it to read the simulated port.
  bool en_curso_ = false;
  bool fuente_propia_ = false;
  bool pausada_ = false;
  bool retrocede_ = false;
  bool avanza_ = false;
  int movil_ = 0;
  // The track of the point a replay started from (none for 706); only
  // compared with the open tracks, never followed while closed.
  const TVolGPS* elegido_ = nullptr;
};
