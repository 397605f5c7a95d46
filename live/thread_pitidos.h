#pragma once
// The sound thread: every sound of the program (GPS status sounds, alarms,
// spoken prompts, waypoint sounds) is played by one background thread, so no
// caller waits on playback. A caller hands it a file or a list of files, which
// replaces whatever was queued and not yet begun; a list playing goes on to its
// end. A repeating list plays again 2000 ms (on the program's clock) after each
// pass until the next sound (or list, even an empty one) is queued.
//
// A list whose first file is ".ogg" is decoded as Ogg Vorbis, any other as WAV.
// Decoding runs on the sound thread, half a second ahead of the output (never in
// the output's own thread); each file plays at its own rate and channel count,
// the output being reopened where they change. A file that cannot be played is
// logged and skipped in a WAV list; in an Ogg list it ends the list.
//
// Threads: Anyade_* and the volume calls may come from any thread; Termina
// (and the destructor) from the owner's.
#include <atomic>
#include <memory>
#include <vector>

#include "core/dstring.h"
#include "core/thread.h"
#include "live/avisos_ruta.h"
#include "live/sonido_estado_gps.h"
#include "platform/audio_out.h"
#include "platform/thread.h"

class TLectorSonido;

class TThreadPitidos : public TThreadQJX, public TReproductorAvisos, public TSonidoEstadoGPS {
 public:
  static constexpr uint32_t kPausaRepeticionMs = 2000;
  // How long Termina waits for the thread before it says so in the log.
  static constexpr uint32_t kEsperaFinMs = 10000;

  // Plays on `salida` (the sound device in the program, a capture in tests).
  // The thread starts with the first sound.
  explicit TThreadPitidos(std::unique_ptr<platform::AudioOut> salida);
  // Termina, when it has not been called.
  ~TThreadPitidos() override;

  // Replaces the queue by the one file (a full path) and plays it, again and
  // again when `repetir`. Returns 1.
  int Anyade_Sonido(const DString& fichero, bool repetir);
  // Replaces the queue by the files, played one after another. Returns 1.
  int Anyade_Lista_Sonidos(const TListaSonidos& lista, bool repetir);
  // A spoken prompt: the list once.
  void Anyade_Lista_Sonidos(const TListaSonidos& lista) override { Anyade_Lista_Sonidos(lista, false); }

  // Queues "symbols/sounds/<name>_es.wav" (languages 1 and 8) or "_uk.wav" of
  // a status type (TTipoSonidoGPS) from the program's folders, when that file
  // exists; other types and missing files queue nothing. The real-time threads
  // call it once the thread is installed as the status sound player.
  void Sonido_Estado_GPS(int tipo) override;
  // The file name of a status sound for a language (empty for other types).
  static DString Nombre_Sonido_Estado(int tipo, int idioma);

  // The volume: a gain on every sample, 0 to 100 percent of the file's level.
  // Fija_Volumen also stores it in the setting Volumen; the mute flag lives in
  // the setting Volumen_Mute and, when set, makes the gain 0. The gain starts
  // at 100 percent, or 0 when the mute setting is on.
  int Retorna_Volumen() const;
  void Fija_Volumen(int porcentaje);
  bool Esta_Mudo() const;
  void Fija_Mudo(bool mudo);

  // Stops the thread and joins it: a file playing is cut (what the device
  // holds, a few milliseconds, still sounds). A thread that has not ended
  // within kEsperaFinMs is logged and still waited for: its state is never
  // freed under it. The program calls this at exit before its globals go.
  void Termina();

  // Lists begun (each pass of a repeating list counts); for tests and status.
  int Listas_Empezadas() const { return listas_.load(); }

  void Run() override;

 private:
  // Plays one pass of the list; false when the stop cut it.
  void Reproduce_Lista(const std::vector<DString>& lista);
  // Plays the file on the output, reopening it when the format changes; false
  // when the list must end (an Ogg file that failed, a device that failed).
  bool Reproduce_Fichero(TLectorSonido& lector, const DString& nombre, bool es_ogg);
  // Waits until at most `hasta_frames` written frames wait for the output (or
  // the stop came).
  void Espera_Salida(size_t hasta_frames);
  // Plays out what was written (drops it after the stop) and closes the output.
  void Cierra_Salida();
  // The 2000 ms between two passes of a repeating list: true when the next
  // pass is due, false when a new sound or the stop came first.
  bool Espera_Repeticion();
  // Whether a sound was queued after the list being played was taken.
  bool Hay_Nuevo();
  void Aplica_Volumen(int16_t* muestras, size_t n) const;

  std::unique_ptr<platform::AudioOut> salida_;
  bool salida_abierta_ = false;
  DString ultimo_fallo_salida_;  // logged once until the output opens again
  platform::AudioFormat formato_salida_;
  std::vector<int16_t> bloque_;

  CriticalSection seccion_;       // guards cola_, pedidos_, repetir_ and arrancado_
  std::vector<DString> cola_;     // taken by the thread at each wake-up
  uint64_t pedidos_ = 0;          // Anyade_* calls so far; a new one ends a repetition
  uint64_t pedido_en_curso_ = 0;  // the call whose list the thread plays (thread only)
  bool repetir_ = false;
  bool arrancado_ = false;

  SyncEvent despertar_;
  platform::Event paro_{false, false};  // manual reset: every wait sees it
  std::atomic<bool> parar_{false};
  std::atomic<bool> terminado_{false};
  platform::Event fin_{false, false};
  std::atomic<int> ganancia_;     // 0..65535
  std::atomic<int> listas_{0};
};
