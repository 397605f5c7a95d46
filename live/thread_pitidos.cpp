// The sound thread: a queue of files, a thread that decodes them a block ahead
// of the output, and the status sounds and volume of the program.
#include "live/thread_pitidos.h"

#include <algorithm>

#include "core/filenames.h"
#include "graphics/symbol_cache.h"
#include "live/lector_sonido.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/registra.h"

namespace {

// Samples decoded at a time: about 50 ms of CD-quality stereo.
constexpr size_t kMuestrasBloque = 4096;
// Sound decoded ahead of playback, in fractions of a second: half, so that a
// busy machine that keeps the thread waiting that long still plays without a gap.
constexpr int kFraccionAdelanto = 2;
// Step of the waits on the output and on the program's clock.
constexpr uint32_t kPasoEsperaSonidoMs = 10;
// The gain that leaves a sample unchanged. Aplica_Volumen multiplies in a 32-bit int by at most
// 65534, and -32768 * 65534 = -2147418112 still fits; a noticeably larger scale would overflow.
constexpr int kGananciaPlena = 65535;

// Indexed by the status type, so the order must follow those constants. Slot 0 has no name: the
// range check in Nombre_Sonido_Estado has to run before the lookup.
const char* const kNombresEstado[] = {nullptr, "posokgps", "conngps", "discgps", "noposgps", "errorgps"};

void Registra_Fallo(const DString& fichero, const char* motivo) {
  DString linea("Sound not played: ");
  linea.Append(fichero);
  linea.Append(": ");
  linea.Append(motivo);
  LogGlobal(linea.Text());
}

// Rounds to nearest: 50 percent gives (3276750 + 50) / 100 = 32768, which Retorna_Volumen turns
// back into 50.
int Ganancia_De(int porcentaje) { return (std::clamp(porcentaje, 0, 100) * kGananciaPlena + 50) / 100; }

}  // namespace

TThreadPitidos::TThreadPitidos(std::unique_ptr<platform::AudioOut> salida)
    : TThreadQJX("TThreadPitidos"),
      salida_(std::move(salida)),
      bloque_(kMuestrasBloque),
      ganancia_(Config().Volumen_Mute.Value() ? 0 : kGananciaPlena) {}

TThreadPitidos::~TThreadPitidos() { Termina(); }

int TThreadPitidos::Anyade_Sonido(const DString& fichero, bool repetir) {
  TListaSonidos lista;
  lista.Add(fichero);
  return Anyade_Lista_Sonidos(lista, repetir);
}

int TThreadPitidos::Anyade_Lista_Sonidos(const TListaSonidos& lista, bool repetir) {
  ScopedLock lock(&seccion_);
  // Tested under the same lock in which Termina sets the flag and reads arrancado_, so no thread
  // can be started once Termina has decided whether there is one to wait for. A sound refused here
  // still returns 1.
  if (parar_.load()) return 1;
  cola_.clear();
  for (int i = 0; i < lista.Count(); ++i) cola_.push_back(lista[i]);
  // Counted even for an empty list, which leaves no trace in cola_ but must still end a
  // repetition.
  ++pedidos_;
  repetir_ = repetir;
  // A failed start leaves arrancado_ false, so the next sound tries again.
  if (!arrancado_) arrancado_ = Start() != 0;
  despertar_.Set();
  return 1;
}

DString TThreadPitidos::Nombre_Sonido_Estado(int tipo, int idioma) {
  if (tipo < kSonidoPosicionOk || tipo > kSonidoError) return DString();
  DString nombre(kNombresEstado[tipo]);
  // Spanish and Catalan have the Spanish voice; every other language the English one.
  nombre.Append(idioma == 1 || idioma == 8 ? "_es" : "_uk");
  nombre.Append(".wav");
  return nombre;
}

void TThreadPitidos::Sonido_Estado_GPS(int tipo) {
  const DString nombre = Nombre_Sonido_Estado(tipo, Config().num_idioma.Value());
  if (nombre.IsEmpty()) return;
  DString relativa("symbols/sounds/");
  relativa.Append(nombre);
  DString ruta;
  if (Fichero_Interno(relativa.Text(), ruta)) Anyade_Sonido(ruta, false);
}

// Rounded, so that a volume set is the volume read back.
int TThreadPitidos::Retorna_Volumen() const { return (ganancia_.load() * 100 + kGananciaPlena / 2) / kGananciaPlena; }

void TThreadPitidos::Fija_Volumen(int porcentaje) {
  porcentaje = std::clamp(porcentaje, 0, 100);
  ganancia_.store(Ganancia_De(porcentaje));
  Config().Volumen.Set(porcentaje);
}

bool TThreadPitidos::Esta_Mudo() const { return Config().Volumen_Mute.Value(); }

void TThreadPitidos::Fija_Mudo(bool mudo) {
  Config().Volumen_Mute.Set(mudo);
  ganancia_.store(mudo ? 0 : Ganancia_De(Config().Volumen.Value()));
}

void TThreadPitidos::Termina() {
  {
    ScopedLock lock(&seccion_);
    parar_.store(true);
    // Without a thread nothing would ever set terminado_, and the loop below would not end.
    if (!arrancado_) return;
  }
  // Two events because the thread may be in either kind of wait: paro_ cuts the timed ones during
  // playback, despertar_ the endless one for work. parar_ is already set, so whichever wakes sees
  // it.
  paro_.Set();
  despertar_.Set();
  const uint64_t limite = platform::MonotonicMillis() + kEsperaFinMs;
  bool avisado = false;
  while (!terminado_.load()) {
    const uint64_t ahora = platform::MonotonicMillis();
    if (ahora >= limite && !avisado) {
      LogGlobal("TThreadPitidos::Termina: the sound thread has not ended after 10 s; still waiting for it");
      avisado = true;
    }
    // The subtraction cannot wrap below zero: once ahora reaches limite, avisado is true and the
    // fixed 1000 ms is used.
    fin_.Wait(avisado ? 1000 : static_cast<uint32_t>(std::min<uint64_t>(limite - ahora, 100)));
  }
  // terminado_ is set just before Run returns; the join covers that last stretch. A second call
  // finds nothing left to join.
  if (handle.joinable()) handle.join();
}

void TThreadPitidos::Run() {
  try {
    for (;;) {
      despertar_.Wait(SyncEvent::kInfinite);
      if (parar_.load()) break;
      std::vector<DString> lista;
      bool repetir = false;
      {
        ScopedLock lock(&seccion_);
        lista.swap(cola_);
        repetir = repetir_;
        // Copied in the same locked step as the queue, so Hay_Nuevo compares against exactly the
        // list taken here.
        pedido_en_curso_ = pedidos_;
      }
      // Reproduce_Lista reads the first element, so it must not get an empty list.
      if (lista.empty()) continue;
      do {
        Reproduce_Lista(lista);
      } while (repetir && !parar_.load() && Espera_Repeticion());
    }
  } catch (...) {
    LogGlobal("catch(...) en TThreadPitidos::Run");
  }
  // Guarded separately so that a failure while closing cannot skip setting terminado_, on which
  // Termina waits without limit.
  try {
    Cierra_Salida();
  } catch (...) {
    LogGlobal("catch(...) en TThreadPitidos::Run, closing the output");
  }
  terminado_.store(true);
  fin_.Set();
}

void TThreadPitidos::Reproduce_Lista(const std::vector<DString>& lista) {
  listas_.fetch_add(1);
  const bool es_ogg = HasExtension(lista.front().Text(), "OGG");
  std::unique_ptr<TLectorSonido> lector = es_ogg ? Nuevo_Lector_Ogg() : Nuevo_Lector_Wav();
  for (const DString& nombre : lista) {
    if (parar_.load()) break;
    DString error;
    if (!lector->Abre(nombre.Text(), error)) {
      Registra_Fallo(nombre, error.Text());
      if (es_ogg) break;
      continue;
    }
    if (!Reproduce_Fichero(*lector, nombre, es_ogg)) break;
  }
  // Waits for the sound still pending, so the pause between repetitions starts when the pass has
  // been played out, not when it has been decoded.
  Cierra_Salida();
}

bool TThreadPitidos::Reproduce_Fichero(TLectorSonido& lector, const DString& nombre, bool es_ogg) {
  for (;;) {
    if (parar_.load()) return false;
    DString error;
    const long frames = lector.Lee(bloque_.data(), bloque_.size(), error);
    // The output stays open at the end of a file, so a next file of the same format continues on
    // it without a break.
    if (frames == 0) return true;
    if (frames < 0) {
      Registra_Fallo(nombre, error.Text());
      return !es_ogg;
    }
    const platform::AudioFormat formato = lector.Formato();
    if (!salida_abierta_ || formato.rate != formato_salida_.rate || formato.channels != formato_salida_.channels) {
      // Another rate or channel count (the next file's, or a chained stream's)
      // plays on an output opened for it.
      Cierra_Salida();
      std::string motivo;
      if (!salida_->Open(formato, motivo)) {
        // Without a sound device every sound fails alike: said once.
        if (motivo != ultimo_fallo_salida_.Text()) Registra_Fallo(nombre, motivo.c_str());
        ultimo_fallo_salida_ = motivo.c_str();
        return false;
      }
      ultimo_fallo_salida_.Clear();
      salida_abierta_ = true;
      formato_salida_ = formato;
    }
    Aplica_Volumen(bloque_.data(), static_cast<size_t>(frames) * static_cast<size_t>(formato.channels));
    if (!salida_->Write(bloque_.data(), static_cast<size_t>(frames))) {
      Registra_Fallo(nombre, "the sound device refused the samples");
      // Dropped before closing; otherwise Cierra_Salida would wait for the pending frames of a
      // device that has just failed. The list then goes on, and the next file opens the output
      // anew.
      salida_->Discard();
      Cierra_Salida();
      return true;
    }
    // At 44100 Hz this blocks while more than 22050 frames are pending, then the next block is
    // decoded.
    Espera_Salida(static_cast<size_t>(formato.rate / kFraccionAdelanto));
  }
}

void TThreadPitidos::Espera_Salida(size_t hasta_frames) {
  while (!parar_.load() && salida_->Pending() > hasta_frames) paro_.Wait(kPasoEsperaSonidoMs);
}

void TThreadPitidos::Cierra_Salida() {
  if (!salida_abierta_) return;
  if (parar_.load())
    salida_->Discard();
  else
    Espera_Salida(0);
  salida_->Close();
  salida_abierta_ = false;
}

bool TThreadPitidos::Hay_Nuevo() {
  ScopedLock lock(&seccion_);
  return pedidos_ != pedido_en_curso_;
}

bool TThreadPitidos::Espera_Repeticion() {
  const uint64_t limite = platform::MonotonicMillis() + kPausaRepeticionMs;
  for (;;) {
    if (parar_.load() || Hay_Nuevo()) return false;
    const uint64_t ahora = platform::MonotonicMillis();
    if (ahora >= limite) return true;
    // Short steps because a new sound signals despertar_, not paro_: it is noticed by polling
    // Hay_Nuevo, about every 10 ms.
    paro_.Wait(static_cast<uint32_t>(std::min<uint64_t>(limite - ahora, kPasoEsperaSonidoMs)));
  }
}

void TThreadPitidos::Aplica_Volumen(int16_t* muestras, size_t n) const {
  // Read once per block, so a volume change applies from the next block; sound already written
  // keeps its old level.
  const int g = ganancia_.load();
  if (g >= kGananciaPlena) return;
  for (size_t i = 0; i < n; ++i) muestras[i] = static_cast<int16_t>(muestras[i] * g / kGananciaPlena);
}
