#include "devices/eleccion_track.h"

#include <atomic>
#include <chrono>

void TPeticionTrack::Responde(int clave) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (respuesta_ != kPendiente) return;
  respuesta_ = clave;
  cambio_.notify_all();
}

int TPeticionTrack::Espera(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  cambio_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return respuesta_ != kPendiente; });
  return respuesta_;
}

namespace {

class TEleccionSinUsuario : public TEleccionTrack {
 public:
  int Elige(const TVectorTracksDisp&) override { return TPeticionTrack::kRechazo; }
};

TEleccionSinUsuario g_sin_usuario;
std::atomic<TEleccionTrack*> g_eleccion{nullptr};

}  // namespace

TEleccionTrack& Eleccion_Track() {
  TEleccionTrack* e = g_eleccion.load();
  return e != nullptr ? *e : g_sin_usuario;
}

void Instala_Eleccion_Track(TEleccionTrack* eleccion) { g_eleccion.store(eleccion); }
