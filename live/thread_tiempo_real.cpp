#include "live/thread_tiempo_real.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/abre_puerto.h"
#include "devices/evento_gps.h"
#include "devices/lista_puertos_serie.h"
#include "devices/lista_protocolos.h"
#include "graphics/beep.h"
#include "live/control_flota.h"
#include "live/sonido_estado_gps.h"
#include "core/report.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/numeros_puerto.h"
#include "services/registra.h"
#include "services/rscom.h"

namespace {

// Transfer order of a real-time connection.
constexpr int kOrdenTiempoReal = 14;

void Log(const char* texto) { ProgramLog().Write(texto, true); }

// Entries of "Comunicaciones": no device at the port, a receiver that sends
// nothing, a followed channel whose server stopped sending, no receiver found
// by the search, and a device that never sent since it was opened.
constexpr int kAvisoSinReceptor = 157;
constexpr int kAvisoSilencio = 158;
constexpr int kAvisoCanalCallado = 173;
constexpr int kAvisoNingunReceptor = 186;
constexpr int kAvisoMudo = 187;

DString Texto_RScom(const TXErrorRScom& e) {
  DString t;
  e.Texto(t);
  return t;
}

}  // namespace

TThreadTiempoReal::TThreadTiempoReal(int fuente, TControlFlota* flota)
    : TThreadTiempoReal(fuente, flota,
                        Config().Puertos.Existe(fuente) ? Config().Puertos.At(fuente) : TConfigPuerto(),
                        ListaProtocolos().Protocolo_Puerto(fuente)) {}

TThreadTiempoReal::TThreadTiempoReal(int fuente, TControlFlota* flota, const TConfigPuerto& config,
                                     TProtocolo* protocolo)
    : TThreadQJX("TThreadTiempoReal"), fuente_(fuente), flota_(flota), protocolo_(protocolo) {
  config_.Copia(config);
}

TThreadTiempoReal::~TThreadTiempoReal() {
  if (!Para()) Log("TThreadTiempoReal: waiting for the source's thread without a bound");
  if (handle.joinable() && handle.get_id() != std::this_thread::get_id()) handle.join();
}

void TThreadTiempoReal::Inicia(std::shared_ptr<TEventoGPS> evento) {
  Log("Orden DaviriRev thread Inicia");
  parada_.store(0);
  terminado_.store(false);
  evento_ = std::move(evento);
  if (Start() == 0) {
    Notifica_Fin(DString("The source's thread could not be started"));
    OnFinish();
  }
}

bool TThreadTiempoReal::Para() {
  Log("Orden DaviriRev thread Parate");
  parada_.store(1);
  if (!handle.joinable() && !Terminado()) return true;  // never started
  std::unique_lock<std::mutex> l(cerrojo_fin_);
  const bool fin = fin_.wait_for(l, std::chrono::milliseconds(kEsperaParada), [this] { return Terminado(); });
  if (!fin) {
    DString linea("TThreadTiempoReal: source ");
    linea.AppendInt(fuente_);
    linea += " did not end within the stop bound";
    Log(linea.Text());
  }
  return fin;
}

void TThreadTiempoReal::OnFinish() {
  {
    std::lock_guard<std::mutex> l(cerrojo_fin_);
    terminado_.store(true);
  }
  fin_.notify_all();
}

TDatosGPSActual TThreadTiempoReal::Actual() const {
  std::lock_guard<std::mutex> l(cerrojo_actual_);
  return actual_;
}

void TThreadTiempoReal::Pon_Actual(const TDatosGPSActual& fix) {
  {
    std::lock_guard<std::mutex> l(cerrojo_actual_);
    actual_ = fix;
  }
  if (flota_ != nullptr) flota_->Actualiza_GPS_Actual(fix);
}

void TThreadTiempoReal::Notifica_Cambio() {
  if (evento_ == nullptr) return;
  auto estado = std::make_unique<platform::PayloadOf<TEstadoFuente>>(TEstadoFuente{fuente_, DString()});
  evento_->Envia_Si_No_Pendiente(MSG_TIEMPO_REAL, kFuenteNuevoEstado, 0, std::move(estado));
}

void TThreadTiempoReal::Notifica_Fin(const DString& texto) {
  DString linea("DaviriRev thread ends: ");
  linea += texto;
  Log(linea.Text());
  if (evento_ == nullptr) return;
  auto estado = std::make_unique<platform::PayloadOf<TEstadoFuente>>(TEstadoFuente{fuente_, texto});
  evento_->Envia(MSG_TIEMPO_REAL, kFuenteTerminada, 0, std::move(estado));
}

void TThreadTiempoReal::Cierra() {
  try {
    if (protocolo_ != nullptr) protocolo_->Desconecta();
    puerto_.Cierra_Puerto();
  } catch (...) {
    // The port goes with the thread whatever closing it says.
  }
}

bool TThreadTiempoReal::Receptor_Sin_Elegir() const {
  // Only a protocol that talks through a serial port has a device to search for.
  return protocolo_->Es_Fuente_Continua() != 0 && config_.puerto >= 0 && !Lugar_Nombrado(config_.puerto);
}

bool TThreadTiempoReal::Conecta(TErrorPr& error) {
  DString identificacion, t2, t3, t4;
  const bool busca = Receptor_Sin_Elegir();
  // A device that stays silent while the protocol waits for it: its cell shows
  // no data, and once it has been silent as long as a receiver that fell
  // silent, the user hears of it in words (a search tries devices that need
  // not be receivers: it has its own notice).
  const int64_t abierto_ms = static_cast<int64_t>(platform::MonotonicMillis());
  const uint64_t bytes = puerto_.BytesReceived();
  bool dicho = busca;
  puerto_.estado = [this, abierto_ms, bytes, dicho](int estado) mutable {
    if (lote_.Actual().status != estado) {
      lote_.Actual().status = estado;
      Pon_Actual(lote_.Actual());
    }
    const int64_t callado = static_cast<int64_t>(platform::MonotonicMillis()) - abierto_ms;
    if (estado == kEstadoSinDatos && !dicho && puerto_.BytesReceived() == bytes &&
        callado >= Config().Comm_NNEA_Timeout.Value()) {
      dicho = true;
      Avisa(kAvisoMudo, Nombre_Dispositivo(config_), DString("nothing came since it was opened"));
    }
  };
  const int r = busca ? Busca_Receptor(evento_.get(), identificacion, parada_, kOrdenTiempoReal, config_,
                                         *protocolo_, puerto_, config_.puerto, error)
                      : AbrePuertoGPS(evento_.get(), identificacion, parada_, nullptr, kOrdenTiempoReal, config_,
                                      *protocolo_, puerto_, 1, t2, t3, t4, error);
  if (r == 0) return false;
  if (busca) Receptor_Hallado();
  TDatosGPSActual& conectado = lote_.Actual();
  protocolo_->Retorna_Codigo(conectado.protocol_code, &puerto_);
  conectado.speed.reset();
  conectado.course.reset();
  conectado.true_heading.reset();
  Log("Thread Connected");
  return true;
}

void TThreadTiempoReal::Receptor_Hallado() {
  Pon_Dispositivo(config_, puerto_.DevicePath().Text());
  DString linea("TThreadTiempoReal: source ");
  linea.AppendInt(fuente_);
  linea += " found its receiver at ";
  linea += config_.dispositivo;
  Log(linea.Text());
  if (evento_ == nullptr) return;
  auto hallado = std::make_unique<platform::PayloadOf<TEstadoFuente>>(TEstadoFuente{fuente_, config_.dispositivo});
  evento_->Envia(MSG_TIEMPO_REAL, kFuenteReceptorHallado, 0, std::move(hallado));
}

bool TThreadTiempoReal::Reconecta() {
  DString linea("TThreadTiempoReal: the device of source ");
  linea.AppendInt(fuente_);
  linea += " is gone (";
  linea += puerto_.DevicePath();
  linea += "); its port is opened again";
  Log(linea.Text());
  Cierra();
  // The last position is no longer the source's: the interface and the sounds hear
  // that the link is being made again.
  const TDatosGPSActual previo = Actual();
  lote_.Deja_Primero();
  TDatosGPSActual& perdido = lote_.Actual();
  perdido.status = kEstadoConectando;
  perdido.fix_valid = 0;
  Pon_Actual(perdido);
  Notifica_Cambio();
  if (perdido.mobile_name.IsEmpty() && Config().Voice_Message_GPS_Connect.Value()) Sonidos(previo.status, previo.fix_valid);
  return Conecta_Esperando();
}

bool TThreadTiempoReal::Conecta_Esperando() {
  for (bool primero = true;; primero = false) {
    if (!primero && !Espera_Reconexion()) return false;
    if (parada_.load() != 0) return false;
    TErrorPr error;
    try {
      if (Conecta(error)) {
        // The device is there: connecting again, until it sends.
        if (!primero) Pon_Estado_Enlace(kEstadoConectando);
        return true;
      }
    } catch (const TErrorPr& e) {
      // A port that opened but could not be set up: the next attempt tries it anew.
      error = e;
    }
    Cierra();
    if (parada_.load() != 0) return false;
    // The one failure that waiting cannot mend.
    if (config_.puerto == PUERTO_USB && protocolo_->Admite_USB() == 0) {
      Notifica_Fin(error.message);
      return false;
    }
    if (primero) {
      if (Receptor_Sin_Elegir()) Avisa(kAvisoNingunReceptor, Buscados(error), error.message);
      else Avisa(kAvisoSinReceptor, Nombre_Dispositivo(config_), error.message);
      // No device, no data: its cell shows it as one whose data stopped (red),
      // not as one being connected.
      Pon_Estado_Enlace(kEstadoSinDatos);
    }
  }
}

bool TThreadTiempoReal::Espera_Reconexion() {
  const int intervalo = Config().Tout_Reabrir_Puerto.Value();
  // What a new device shows as: the path kept coming into being, or, in a
  // search, the devices present changing.
  std::function<std::vector<std::string>()> presentes;
  if (config_.puerto == PUERTO_RUTA) {
    presentes = [this] {
      platform::FileStatus st;
      if (!platform::GetFileStatus(config_.dispositivo.Text(), &st)) return std::vector<std::string>{};
      return std::vector<std::string>{config_.dispositivo.Text()};
    };
  } else if (Receptor_Sin_Elegir()) {
    presentes = [] { return platform::SerialDevicePaths(); };
  } else {
    return Pausa_Cancelable(intervalo, parada_);
  }
  const std::vector<std::string> habia = presentes();
  for (int t = 0; t < intervalo; t += static_cast<int>(kMiradaDispositivo)) {
    if (!Pausa_Cancelable(std::min(static_cast<int>(kMiradaDispositivo), intervalo - t), parada_)) return false;
    const std::vector<std::string> hay = presentes();
    if (std::any_of(hay.begin(), hay.end(),
                    [&](const std::string& d) { return std::find(habia.begin(), habia.end(), d) == habia.end(); }))
      return true;
  }
  return true;
}

void TThreadTiempoReal::Pon_Estado_Enlace(int32_t estado) {
  lote_.Actual().status = estado;
  Pon_Actual(lote_.Actual());
  Notifica_Cambio();
}

void TThreadTiempoReal::Run() {
  // The thread keeps the normal priority: the UI thread is never starved on a
  // desktop, and no cycle needs a pause to let it run.
  Log("DaviriRev thread starts");
  try {
    if (protocolo_ == nullptr) {
      Notifica_Fin(DString("No protocol for the source's port"));
      return;
    }
    lote_.Deja_Primero();
    TDatosGPSActual& inicio = lote_.Actual();
    inicio.status = kEstadoConectando;
    protocolo_->Retorna_Nombre(inicio.protocol_code, &puerto_);
    Pon_Actual(inicio);
    Notifica_Cambio();

    // A receiver not plugged in yet is waited for as one that went.
    if (!Conecta_Esperando()) {
      Cierra();
      return;
    }
    for (;;) {
      if (parada_.load() != 0) {
        Log("Fin bucle ppal DaviriRev thread");
        Cierra();
        Log("EndThread3");
        return;
      }
      lote_.Deja_Primero();
      const Lectura leida = Lee();
      if (leida == Lectura::kPerdido && Reconecta()) continue;
      if (leida != Lectura::kDatos) {
        Cierra();
        return;
      }
      Ciclo();
    }
  } catch (const TErrorPr& e) {
    Notifica_Fin(e.message);
  } catch (...) {
    Notifica_Fin(DString("Undefined error 2 in TThreadTiempoReal::Run"));
  }
  Cierra();
}

DString TThreadTiempoReal::Buscados(const TErrorPr& error) {
  if (!error.detail.IsEmpty()) return error.detail;
  // Nothing present to try: the devices a search looks among.
  DString patrones = Config().Comm_Search_Ports.Get();
  patrones.Replace(";", ", ");
  return patrones;
}

void TThreadTiempoReal::Avisa(int entrada, const DString& dispositivo, const DString& detalle) {
  DString linea("TThreadTiempoReal: source ");
  linea.AppendInt(fuente_);
  linea += entrada == kAvisoSinReceptor      ? " waits for its device "
           : entrada == kAvisoNingunReceptor ? " finds no receiver among "
                                             : " hears nothing from ";
  linea += dispositivo;
  linea += " (";
  linea += detalle;
  linea += ")";
  Log(linea.Text());
  DString texto;
  if (fuente_ != 0) {
    texto = "GPS #";
    texto.AppendInt(fuente_ + 1);
    texto += " ";
  }
  texto += FormatLanguageText(LanguageText("Comunicaciones", entrada).Text(), dispositivo.Text());
  avisado_ = true;
  ReportProgress(Codigo_Aviso(fuente_), texto, kReportNotice);
}

void TThreadTiempoReal::Fallo_Reintentable(int& fallos, int limite) {
  // A receiver that sent and falls silent is told once (one silent from the
  // start is the one being set up: its cell says so).
  if (lote_.Actual().status == kEstadoSinDatos && avisar_silencio_) {
    avisar_silencio_ = false;
    // A followed channel is named by its server: it has no cable or speed to check.
    if (config_.puerto == PUERTO_INTERNET) Avisa(kAvisoCanalCallado, Config().GPRS_Web_Host.Get(), texto_error_);
    else Avisa(kAvisoSilencio, Nombre_Dispositivo(config_), texto_error_);
  }
  // The beeps stop after as many as the source once ended at: a receiver in a
  // tunnel is not beeped at for the whole tunnel.
  if (fallos > 1) {
    if (fallos < limite) MessageBeepIG(0, "TThreadTiempoReal: read failed again");
    Notifica_Cambio();
  }
  fallos = std::min(fallos + 1, limite);
}

// The receiver said nothing in the read begun at `inicio_ms`. A fix another
// program handed over meanwhile is the source's data: it stays the current fix
// (with its speed and altitude) and the failures in a row start again. Else the
// source is shown without data.
void TThreadTiempoReal::Sin_Datos(int64_t inicio_ms, int& fallos) {
  if (flota_ != nullptr && flota_->Fix_Externo_Desde(inicio_ms)) {
    fallos = 0;
    return;
  }
  lote_.Actual().status = kEstadoSinDatos;
  Pon_Actual(lote_.Actual());
}

void TThreadTiempoReal::Pausa_Tras_Fallo(uint32_t pausa, int64_t inicio_ms) {
  const int64_t duro = static_cast<int64_t>(platform::MonotonicMillis()) - inicio_ms;
  const int64_t resto = static_cast<int64_t>(kLecturaMinima) - duro;
  const int64_t espera = std::max<int64_t>(pausa, resto);
  if (espera > 0) Pausa_Cancelable(static_cast<int>(espera), parada_);
}

TThreadTiempoReal::Lectura TThreadTiempoReal::Lee() {
  texto_error_.Clear();
  int fallos = 0;
  const bool continua = protocolo_->Es_Fuente_Continua() != 0;
  const int limite = continua ? kFallosContinua : kFallosSondeo;
  // A failed read whose port lost its device is no failure of the source.
  const auto perdido = [this] { return parada_.load() == 0 && puerto_.DeviceGone(); };
  do {
    const auto inicio_ms = static_cast<int64_t>(platform::MonotonicMillis());
    int paso = 4;
    try {
      TErrorPr error;
      const int r = protocolo_->Pregunta_Datos_Actual(lote_, puerto_, parada_, 0, error);
      paso = 5;
      if (r != 0) {
        lote_.Actual().status = kEstadoRecibiendo;
        avisar_silencio_ = true;
        // Read again: what the notice said (absent, silent) is over.
        if (avisado_) {
          avisado_ = false;
          ReportCauseGone(Codigo_Aviso(fuente_));
        }
        return Lectura::kDatos;
      }
      if (perdido()) return Lectura::kPerdido;
      texto_error_ = error.message;
      Sin_Datos(inicio_ms, fallos);
      if (error.code == 0 && parada_.load() == 0) {
        Notifica_Fin(texto_error_);
        return Lectura::kFin;
      }
      Fallo_Reintentable(fallos, limite);
      Pausa_Tras_Fallo(continua ? 0 : kPausaFallo, inicio_ms);
    } catch (const TErrorPr& e) {
      if (perdido()) return Lectura::kPerdido;
      Sin_Datos(inicio_ms, fallos);
      if (e.code == 0 && parada_.load() == 0) {
        Notifica_Fin(e.message);
        return Lectura::kFin;
      }
      texto_error_ = e.message;
      Fallo_Reintentable(fallos, limite);
      Pausa_Tras_Fallo(continua ? 0 : kPausaExcepcion, inicio_ms);
    } catch (const TXErrorRScom& e) {
      if (perdido()) return Lectura::kPerdido;
      Notifica_Fin(Texto_RScom(e));
      return Lectura::kFin;
    } catch (...) {
      DString texto("Undefined error 1 in TThreadTiempoReal::Run tr=");
      texto.AppendInt(paso);
      Notifica_Fin(texto);
      return Lectura::kFin;
    }
  } while (parada_.load() == 0);
  return Lectura::kFin;
}

void TThreadTiempoReal::Marca_Ultimos(std::vector<bool>& ultimos) const {
  const int n = lote_.Count();
  ultimos.assign(static_cast<size_t>(n), false);
  std::map<std::string, int> ultimo;  // mobile name -> index of its latest fix
  for (int i = 0; i < n; ++i) {
    const TDatosGPSActual& f = lote_.At(i);
    if (!f.fix_valid) continue;
    const std::string nombre = f.mobile_name.Text() != nullptr ? f.mobile_name.Text() : "";
    auto it = ultimo.find(nombre);
    if (it == ultimo.end() || !(f.time < lote_.At(it->second).time)) ultimo[nombre] = i;
  }
  for (const auto& [nombre, i] : ultimo) ultimos[static_cast<size_t>(i)] = true;
}

void TThreadTiempoReal::Ciclo() {
  std::vector<bool> ultimos;
  Marca_Ultimos(ultimos);
  bool aceptado = false;
  for (int i = 0; i < lote_.Count(); ++i) {
    const TDatosGPSActual& f = lote_.At(i);
    if (f.fix_valid && flota_ != nullptr && flota_->Anyade_Punto(fuente_, f, ultimos[static_cast<size_t>(i)]))
      aceptado = true;
    if (parada_.load() != 0) break;
  }
  const TDatosGPSActual previo = Actual();
  const TDatosGPSActual& ultimo = lote_.Actual();
  Pon_Actual(ultimo);
  if (aceptado || !ultimo.fix_valid || ultimo.status != kEstadoRecibiendo) Notifica_Cambio();
  if (ultimo.mobile_name.IsEmpty() && Config().Voice_Message_GPS_Connect.Value()) Sonidos(previo.status, previo.fix_valid);
}

void TThreadTiempoReal::Sonidos(int enlace_previo, bool posicion_previa) {
  TSonidoEstadoGPS* sonido = TSonidoEstadoGPS::Instalado();
  if (sonido == nullptr) return;
  const TDatosGPSActual& u = lote_.Actual();
  const bool enlazado = u.status == kEstadoRecibiendo, posicion = u.fix_valid != 0;
  if (enlazado && enlace_previo != kEstadoRecibiendo)
    sonido->Sonido_Estado_GPS(kSonidoConectado);
  else if (posicion && !posicion_previa)
    sonido->Sonido_Estado_GPS(kSonidoPosicionOk);
  else if (!enlazado && enlace_previo == kEstadoRecibiendo)
    sonido->Sonido_Estado_GPS(kSonidoDesconectado);
  else if (!posicion && posicion_previa)
    sonido->Sonido_Estado_GPS(kSonidoSinPosicion);
}
