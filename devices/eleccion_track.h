#pragma once
// The choice among the tracks a device stores: the transfer thread offers the list
// (MSG_COMM_ELEGIR_TRACK), the transfer dialog asks the installed chooser on the UI
// thread and answers. The request is shared by the thread and the message, so an
// answer never lands in memory the other side has let go.
#include <condition_variable>
#include <mutex>

#include "devices/protocolo.h"

class TPeticionTrack {
 public:
  static constexpr int kPendiente = -33;
  static constexpr int kRechazo = -2;

  TVectorTracksDisp lista;

  // The key of the chosen track, or kRechazo. The first answer stands.
  void Responde(int clave);
  // Waits up to `ms` for the answer; kPendiente when none came.
  int Espera(int ms);

 private:
  std::mutex mutex_;
  std::condition_variable cambio_;
  int respuesta_ = kPendiente;
};

// Asks the user which of the listed tracks to download (UI thread): the chosen
// entry's key, or TPeticionTrack::kRechazo.
class TEleccionTrack {
 public:
  virtual ~TEleccionTrack() = default;
  virtual int Elige(const TVectorTracksDisp& lista) = 0;
};

// The chooser in use. Without a user interface none can be asked: the headless one
// refuses, and the download ends as cancelled instead of waiting for ever.
TEleccionTrack& Eleccion_Track();
// Installs a chooser (not owned); null restores the headless one.
void Instala_Eleccion_Track(TEleccionTrack* eleccion);
