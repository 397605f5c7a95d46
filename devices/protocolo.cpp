/*
 * Supplies the behaviour a protocol has unless its class overrides it, and the help that worker
 * threads share. Connecting goes through the virtual Identifica, and the capability answers come
 * from `ficha_`, which is only read here. Long work polls the cancel byte instead of being
 * interrupted. A worker that needs the UI thread posts a request with Ejecuta_En_Hilo_UI and
 * sleeps until Atiende_Pregunta_Hilo_UI, called with that message, has run it; the request's mutex
 * and state settle which side wins when the wait runs out.
 */
#include "devices/protocolo.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/fatal.h"
#include "devices/evento_gps.h"
#include "devices/puerto_com.h"
#include "elements/balizas.h"
#include "geodesy/distancias.h"
#include "platform/clock.h"
#include "services/idioma.h"

TProtocolo::TProtocolo(const char* nombre, const char* codigo) : name(nombre), code(codigo ? codigo : "XXX") {}

void TProtocolo::Pon_Ultima_Linea(const char* linea, bool entendida) {
  // One lock covers both lines, so a reader never gets a half-written text. An understood line
  // leaves the last unread one in place.
  std::lock_guard<std::mutex> cerrojo(cerrojo_lineas_);
  last_line.Assign(linea);
  if (!entendida) last_unread_line.Assign(linea);
}

void TProtocolo::Ultimas_Lineas(DString& linea, DString& no_entendida) const {
  std::lock_guard<std::mutex> cerrojo(cerrojo_lineas_);
  linea = last_line;
  no_entendida = last_unread_line;
}

int TProtocolo::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
                         void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
                         TErrorPr& error) {
  // Identifica runs at least once, even if cancel is already set. With `persiste` 0 an empty
  // identification still returns 1, so the caller must look at the text as well.
  do {
    Identifica(evento, identificacion, puerto, contexto, cancel, persiste, texto2, texto3, texto4, orden);
  } while (identificacion.IsEmpty() && !cancel.load() && persiste);
  // Tested after the loop, so a cancel that arrives during a successful identification still
  // counts as cancelled.
  if (cancel.load()) {
    error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
    return 0;
  }
  return 1;
}

void TProtocolo::Identifica(TEventoGPS*, DString& identificacion, TPuertoCom&, void*, const TCancelacion&, int,
                            DString&, DString&, DString&, int) {
  // Any non-empty text ends the retry loop of ConectaP, so such a protocol connects at the first
  // attempt.
  identificacion = "!!!!";
}

void TProtocolo::Descarga_Tracks(TEventoGPS*, VectorI<TVolGPS>&, TPuertoCom&, const TCancelacion&) {
  RaiseFatalError("NOP");
}
void TProtocolo::Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                         const TCancelacion& cancel, uint8_t, int) {
  Descarga_Tracks(evento, tracks, puerto, cancel);
}

void TProtocolo::Orden_16(TEventoGPS*, TPuertoCom&, void*, const TCancelacion&) { RaiseFatalError("NOP"); }
void TProtocolo::Orden_17(TEventoGPS*, TPuertoCom&, void*, int) { RaiseFatalError("NOP"); }
void TProtocolo::Orden_18(TEventoGPS*, TPuertoCom&, void*, int) { RaiseFatalError("NOP"); }
void TProtocolo::Envia_Fecha_Hora(TPuertoCom&, void*) { RaiseFatalError("NOP"); }

int TProtocolo::Pregunta_Datos_Actual(LoteDatosGPSActual&, TPuertoCom&, const TCancelacion&, int, TErrorPr&) {
  return 0;
}

void TProtocolo::Lista_Tracks(TPuertoCom&, TVectorTracksDisp& lista) { lista.RemoveAll(); }

void TProtocolo::Opciones_Puerto(int& datum, int& geoide) const {
  datum = ficha_.opcion_datum;
  geoide = ficha_.opcion_geoide;
}

// Bit positions follow the enum: with `capacidades` 0x0014, bits 2 and 4 are set, so track
// download and waypoint sending are admitted. Reordering Capacidad changes the meaning of every
// row.
int TProtocolo::Admite(Capacidad c, const TPuertoCom*) const { return (ficha_.capacidades >> c) & 1; }

int TProtocolo::Admite_Prueba_Tiempo_Real(const TPuertoCom* puerto) const { return Admite_Tiempo_Real(puerto); }

void TProtocolo::Registro_Opciones(Vector<int>& baudios, int& defecto) const {
  // Without a table neither argument is touched, so the caller must give `defecto` a value
  // beforehand.
  if (ficha_.baudios == nullptr) return;
  for (const int* b = ficha_.baudios; *b; ++b) baudios.Add(*b);
  defecto = ficha_.baudio_defecto;
}

void TProtocolo::Verifica_Balizas_Enviadas(TEventoGPS* evento, const TBalizas& enviadas, TPuertoCom& puerto,
                                           const TCancelacion& cancel) {
  TBalizas leidas;
  // A class that keeps the empty default download leaves `leidas` empty, and the first sent
  // waypoint then fails. Extra waypoints in the device are ignored.
  Descarga_Balizas(evento, leidas, puerto, cancel);
  for (int i = 0; i < enviadas.Num_Balizas(); ++i) {
    const TBaliza& b = *enviadas.Retorna_Baliza(i);
    const int j = leidas.Busca_Baliza(b.nombre.Text());
    if (j < 0)
      LanzaError(TErrorPr::kNotOffered,
                 FormatLanguageText(LanguageText("Comunicaciones", 43).Text(), b.nombre.Text()).Text());
    const double d = Distancia(b.posicion, leidas.Retorna_Baliza(j)->posicion, 1);
    // Exactly 10 m still passes. The text rounds to one decimal, so an error of 10.04 m is
    // reported as 10.0.
    if (d > 10.0) {
      DString texto = LanguageText("Comunicaciones", 33);
      DString metros;
      metros.Format("%.1f", d);
      texto += "\r\n(";
      texto += b.nombre;
      texto += ":err=";
      texto += metros;
      texto += "m)";
      LanzaError(TErrorPr::kNotOffered, texto.Text());
    }
  }
}

bool Pausa_Cancelable(int ms, const TCancelacion& cancel) {
  constexpr int kRodaja = 100;
  // For 250 ms the slices are 100, 100 and 50, so a cancel is noticed after about one slice at
  // most.
  for (int hecho = 0; hecho < ms; hecho += kRodaja) {
    if (cancel.load() != 0) return false;
    platform::SleepMillis(static_cast<uint32_t>(std::min(kRodaja, ms - hecho)));
  }
  // Catches a cancel made during the last slice, and gives the answer when `ms` is zero or
  // negative.
  return cancel.load() == 0;
}

// ----------------------------------------------------------------------- UI thread

namespace {

// One request to the UI thread, shared by the worker and the message that carries
// it (as its payload): whichever is freed last frees it.
struct PeticionUI {
  // A request goes from kPendiente to kEmpezada to kHecha, or from kPendiente to kRetirada. Each
  // change is made under the mutex, so only one side can take a pending request.
  enum Estado { kPendiente, kEmpezada, kHecha, kRetirada };
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
  std::mutex mutex;
  std::condition_variable cambio;
  Estado estado = kPendiente;
};

using PeticionCompartida = std::shared_ptr<PeticionUI>;

}  // namespace

// For worker threads: called on the UI thread, it would block the very thread that has to serve
// the message.
bool TProtocolo::Ejecuta_En_Hilo_UI(TEventoGPS& evento, void (*fn)(void*), void* arg, uint32_t espera_ms) {
  auto peticion = std::make_shared<PeticionUI>();
  peticion->fn = fn;
  peticion->arg = arg;
  if (!evento.Envia(MSG_COMM_PREGUNTA, 0, 0, platform::MakePayload(PeticionCompartida(peticion)))) return false;
  std::unique_lock<std::mutex> lock(peticion->mutex);
  // The condition also covers a function that finished before this wait began, when the
  // notification has already passed.
  const bool hecha = peticion->cambio.wait_for(lock, std::chrono::milliseconds(espera_ms),
                                               [&] { return peticion->estado == PeticionUI::kHecha; });
  if (hecha) return true;
  // The mutex is held again here, so the UI thread cannot start the request between this test and
  // the withdrawal. After false, `fn` will not run, and `arg` may therefore live on the caller's
  // stack.
  if (peticion->estado == PeticionUI::kPendiente) {
    peticion->estado = PeticionUI::kRetirada;
    return false;
  }
  // Started in time: it runs to its end.
  peticion->cambio.wait(lock, [&] { return peticion->estado == PeticionUI::kHecha; });
  return true;
}

void Atiende_Pregunta_Hilo_UI(const platform::Message& mensaje) {
  const PeticionCompartida* compartida = mensaje.PayloadAs<PeticionCompartida>();
  if (compartida == nullptr || *compartida == nullptr) return;
  PeticionUI& p = **compartida;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.estado != PeticionUI::kPendiente) return;  // withdrawn by the worker
    p.estado = PeticionUI::kEmpezada;
  }
  // The requester is woken whatever the function does; its failure is the UI's.
  struct AlTerminar {
    PeticionUI& p;
    // Runs on an exception too, so the worker cannot wait forever; its true means that the
    // function ended, not that it succeeded.
    ~AlTerminar() {
      std::lock_guard<std::mutex> lock(p.mutex);
      p.estado = PeticionUI::kHecha;
      p.cambio.notify_all();
    }
  } al_terminar{p};
  // Called with the mutex free, because the destructor above locks it again and the worker needs
  // it to wake from its timed wait.
  p.fn(p.arg);
}
