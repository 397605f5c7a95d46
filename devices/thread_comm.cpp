/*
 * Carries out one order for a GPS device on a worker thread and tells the dialog how it went by
 * posting messages. Run connects, Ejecuta_Orden hands the order to the protocol, the link is
 * closed, and an end message then carries the result text and a success flag; a failed connection
 * ends with a message of its own instead. The connection test and the port scan leave that path:
 * the first works under a deadline, the second opens ports itself and recognises traffic by its
 * bytes. Failures travel as exceptions that Captura turns into text, and the steps share one port,
 * the connection's texts and a cancel flag.
 */
#include "devices/thread_comm.h"

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

#include "core/fatal.h"
#include "devices/abre_puerto.h"
#include "devices/datos_gps_actual.h"
#include "devices/eleccion_track.h"
#include "devices/evento_gps.h"
#include "devices/lista_puertos_serie.h"
#include "devices/lista_protocolos.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

namespace {

DString Comunicaciones(int n) { return LanguageText("Comunicaciones", n); }

// A copy of a port error's text.
DString Texto_RScom(const TXErrorRScom& e) {
  DString t;
  e.Texto(t);
  return t;
}

// The text of an exception that is not an error record, as the connection step (1)
// and the order (2) name it.
DString Texto_Excepcion(int paso, const TXErrorRScom* rscom, const TXErrorVectoresQM* vectores,
                        const char* texto) {
  // Captura sets at most one of the three pointers. With all of them null the exception was of an
  // unknown kind and gets the undefined-error text.
  DString t;
  if (rscom != nullptr) {
    t = paso == 1 ? "Error TXErrorRScom 1 in TThreadComm::Run ()" : "TXErrorRScom error:";
    t += Texto_RScom(*rscom);
  } else if (vectores != nullptr) {
    t = paso == 1 ? "Error vectores_qm 1, in TThreadComm::Run ()  id=" : "Error vectores_qm, id=";
    t.AppendInt(vectores->Id());
  } else if (texto != nullptr) {
    t = paso == 1 ? "TThreadComm::Run () (1),=" : "TThreadComm::Run () (2),=";
    t += texto;
  } else {
    t = paso == 1 ? "Undefined Error 1 (...) in TThreadComm::Run () " : "Error indeterminado 2 (...) ";
  }
  return t;
}

// Runs `f`; the text of whatever it throws, by kind, or false when it threw nothing.
template <class F>
bool Captura(int paso, F&& f, DString& texto) {
  // `texto` is written only when something was thrown. Run relies on this: it passes the same
  // string that Ejecuta_Orden fills, so a success keeps the order's own text and a failure
  // replaces whatever had been written so far.
  try {
    f();
    return false;
  } catch (const TErrorPr& e) {
    texto = e.message;
  } catch (const TXErrorRScom& e) {
    texto = Texto_Excepcion(paso, &e, nullptr, nullptr);
  } catch (const TXErrorVectoresQM& e) {
    texto = Texto_Excepcion(paso, nullptr, &e, nullptr);
  } catch (const char* e) {
    texto = Texto_Excepcion(paso, nullptr, nullptr, e);
  } catch (...) {
    texto = Texto_Excepcion(paso, nullptr, nullptr, nullptr);
  }
  return true;
}

// The clock offset of a fix: the receiver's UTC time less the system's, as a text
// for the user. The program never sets the clock itself.
DString Texto_Diferencia_Reloj(const TDatosGPSActual& fix) {
  // Without a usable time the text is empty, so the caller can append it unconditionally.
  if (!fix.time_valid || fix.time.IsUnset() || !fix.time.IsValid()) return DString();
  const double sistema = static_cast<double>(platform::NowUtcMillis()) / 1000.0;
  // Positive when the receiver is ahead: a fix at 1000.0 s against a system time of 998.5 s gives
  // +1.5 s.
  const double diferencia = fix.time.ToSeconds() - sistema;
  DString t;
  t.Format("\r\nGPS - system clock: %+.1f s", diferencia);
  return t;
}

// Sets the order's cancel flag once its time is up, unless the order ends
// first: a wait on a device that never answers then ends like a cancel.
class TPlazo : public TThreadQJX {
 public:
  // The thread starts in the constructor's body, when all the members that Run reads have been
  // initialised.
  TPlazo(TCancelacion& cancel, int ms) : TThreadQJX("TPlazo"), cancel_(cancel), ms_(static_cast<uint32_t>(ms)) {
    Start();
  }
  // Waking the wait first makes the join short when the order ends early. The join must come
  // before the members go, because Run still uses them.
  ~TPlazo() override {
    fin_.Set();
    if (handle.joinable()) handle.join();
  }
  void Run() override {
    if (fin_.Wait(ms_) != SyncEvent::kTimeout) return;
    // Set before the cancel flag, so whoever sees a cancel caused by the deadline also sees
    // Vencido() true. The other way round, Prueba_Conexion could take the time-out for the user's
    // cancel.
    vencido_ = true;
    cancel_.store(1);
  }
  bool Vencido() const { return vencido_.load(); }

 private:
  TCancelacion& cancel_;
  const uint32_t ms_;
  SyncEvent fin_;
  std::atomic<bool> vencido_{false};
};

// A language text with its "%s" replaced by each argument in turn.
DString Formato(int entrada, std::initializer_list<const char*> argumentos) {
  DString t = Comunicaciones(entrada);
  for (const char* a : argumentos) t = FormatLanguageText(t.Text(), a);
  return t;
}

}  // namespace

// An index with no saved configuration falls back to a default one. The index is stored in the
// body because a delegating constructor can't initialise members itself; the other constructor
// leaves it at -1.
TThreadComm::TThreadComm(OrdenGPS orden, void* datos, int indice_config, std::shared_ptr<TEventoGPS> evento)
    : TThreadComm(orden, datos,
                  Config().Puertos.Existe(indice_config) ? Config().Puertos.At(indice_config) : TConfigPuerto(),
                  ListaProtocolos().Protocolo_Puerto(indice_config), std::move(evento)) {
  indice_config_ = indice_config;
}

// The thread isn't started here, so the sink can still be bound with Pon_Evento. A null protocol
// is looked up from config_, which must therefore be filled first.
TThreadComm::TThreadComm(OrdenGPS orden, void* datos, const TConfigPuerto& config, TProtocolo* protocolo,
                         std::shared_ptr<TEventoGPS> evento)
    : TThreadQJX("TThreadComm"), orden_(orden), datos_(datos), evento_(std::move(evento)) {
  config_.Copia(config);
  protocolo_ = protocolo != nullptr ? protocolo : ListaProtocolos().Protocolo_Config(config_);
}

// The members the thread uses go before the base would join it.
TThreadComm::~TThreadComm() { Termina(); }

// The cancel comes before the join, or the wait would last until the order ended by itself. The id
// test keeps the thread from joining itself, and a thread that never started is not joinable.
void TThreadComm::Termina() {
  Cancela();
  if (handle.joinable() && handle.get_id() != std::this_thread::get_id()) handle.join();
}

template <class T>
T& TThreadComm::Datos() const {
  // The cast is unchecked: T must be the type that the creator of this order passed as `datos`. A
  // null pointer becomes an ordinary order failure with a text.
  if (datos_ == nullptr) LanzaError(TErrorPr::kNotOffered, "TThreadComm: the order has no data");
  return *static_cast<T*>(datos_);
}

void TThreadComm::Run() {
  // The test connects, closes and posts its end message itself, so nothing below may run after it.
  if (orden_ == kOrdenPruebaConexion) return Prueba_Conexion();
  // The scan opens ports on its own and needs no connection. When Conecta fails it has already
  // told the dialog and closed the link, so no MSG_COMM_FIN follows.
  if (orden_ != kOrdenAutodetecta && Conecta() == 0) return;
  DString resultado;
  bool fallo = false;
  // The check goes by the numeric order of the enum: values outside the range from
  // kOrdenEnviaBalizas to kOrdenAutodetecta are refused.
  if (orden_ < kOrdenEnviaBalizas || orden_ > kOrdenAutodetecta) {
    // Never a silent success: the dialog shows it as a failed order.
    resultado = LanguageText("Comunicaciones", 150);
    fallo = true;
  } else {
    fallo = Captura(2, [&] { Ejecuta_Orden(resultado); }, resultado);
  }
  // Has to happen while the link is still up, hence before Cierra_Enlace.
  if (apagar != 0 && protocolo_ != nullptr) {
    try {
      protocolo_->Apaga_Dispositivo(puerto_);
    } catch (...) {
      // Switching off is a courtesy; the order's result stands.
    }
  }
  // The link is closed before the end is posted, so the dialog hears of the end after the attempt
  // to release the port.
  Cierra_Enlace();
  Envia_Texto(evento_.get(), MSG_COMM_FIN, resultado.Text(), fallo ? 0 : 1);
}

void TThreadComm::Cierra_Enlace() {
  try {
    // The protocol can be null here, since Conecta_Puerto also comes this way after finding that
    // there is none.
    if (protocolo_ != nullptr) protocolo_->Desconecta();
    puerto_.Cierra_Puerto();
  } catch (...) {
    // The order's result stands whatever the closing does.
  }
}

bool TThreadComm::Conecta_Puerto(DString& texto) {
  TErrorPr error;
  int r = 0;
  // There are two ways to fail: an exception, whose text Captura puts in `texto`, or a zero return
  // with the reason in `error`. `r` stays 0 if the call throws.
  const bool excepcion = Captura(
      1,
      [&] {
        if (protocolo_ == nullptr) LanzaError(TErrorPr::kNotOffered, "No protocol to talk to the device");
        r = AbrePuertoGPS(evento_.get(), identificacion_, cancel_, nullptr, orden_, config_, *protocolo_, puerto_, 1,
                          numero_serie_, otro_, extra_, error);
      },
      texto);
  if (!excepcion && r != 0) {
    Envia_Texto(evento_.get(), MSG_COMM_CONECTADO, identificacion_.Text());
    return true;
  }
  // Only for the zero return; after an exception `error` need not hold the reason, and copying it
  // would lose the text Captura wrote.
  if (!excepcion) texto = error.message;
  // A failed attempt may have filled in the identification already; it must not pass for that of a
  // connected device.
  identificacion_.Clear();
  Cierra_Enlace();
  return false;
}

int TThreadComm::Conecta() {
  DString texto;
  if (Conecta_Puerto(texto)) return 1;
  Envia_Texto(evento_.get(), MSG_COMM_ERROR_CONEXION, texto.Text());
  return 0;
}

void TThreadComm::Prueba_Conexion() {
  DString resultado;
  bool exito = false;
  {
    // The deadline covers connecting and listening together. The enclosing block ends its life,
    // and so joins its thread, before the link is closed and the result posted.
    const TPlazo plazo(cancel_, kPlazoPruebaMs);
    DString segundos;
    // 6000 ms is shown to the user as 6 seconds.
    segundos.AppendInt(kPlazoPruebaMs / 1000);
    const DString dispositivo = Nombre_Dispositivo(config_);
    if (Conecta_Puerto(resultado)) {
      exito = Escucha_Prueba(resultado);
    } else if (config_.puerto == PUERTO_RUTA &&
               platform::GetPathKind(config_.dispositivo.Text(), true) == platform::PathKind::kNone) {
      // Tested ahead of the deadline, so a device path that doesn't exist is reported as such even
      // if the time has run out too.
      resultado = Formato(177, {dispositivo.Text()});
    } else if (plazo.Vencido()) {
      resultado = config_.puerto == PUERTO_POR_NOMBRE ? Formato(179, {segundos.Text()})
                                                       : Formato(178, {dispositivo.Text(), segundos.Text()});
    } else if (cancel_.load() == 0) {
      // Another reason, in the port's or the protocol's words, and what to check.
      if (!resultado.IsEmpty() && resultado.CharAt(resultado.Length() - 1) != '.') resultado += ".";
      resultado += " ";
      resultado += Comunicaciones(182);
    }
    // A cancel that is not the time running out is the user's: said so, whatever was found.
    if (cancel_.load() != 0 && !plazo.Vencido()) {
      // Overrides even a successful finding. When the deadline set the flag, Vencido() is true and
      // the result found above stands.
      resultado = Comunicaciones(8);
      exito = false;
    }
  }
  Cierra_Enlace();
  Envia_Texto(evento_.get(), MSG_COMM_FIN, resultado.Text(), exito ? 1 : 0);
}

bool TThreadComm::Escucha_Prueba(DString& resultado) {
  // The path the port really opened is preferred; the configured name serves when the port gives
  // none.
  const DString donde = puerto_.DevicePath().IsEmpty() ? Nombre_Dispositivo(config_) : puerto_.DevicePath();
  DString como = protocolo_->name;
  // The rate is mentioned only when the port has one; otherwise the protocol's name stands alone.
  if (puerto_.BaudRate() > 0) {
    DString baudios;
    baudios.AppendInt(puerto_.BaudRate());
    como = Formato(180, {protocolo_->name.Text(), baudios.Text()});
  }
  // For a protocol that doesn't offer this, having connected is already the success and no
  // position is awaited.
  if (protocolo_->Admite_Envio_Punto() == 0) {
    resultado = Formato(176, {donde.Text(), como.Text()});
    return true;
  }
  // Positions until one has a fix, or the time is up: the receiver answered either way.
  bool fijo = false;
  // An answer without a fix, or an error that has a message and a code other than kNotOffered,
  // leads to another try. The cancel flag, set by the user or by TPlazo, bounds the loop.
  while (!fijo && cancel_.load() == 0) {
    LoteDatosGPSActual lote;
    TErrorPr error;
    int r = 0;
    DString lanzado;
    if (Captura(2, [&] { r = protocolo_->Pregunta_Datos_Actual(lote, puerto_, cancel_, 0, error); }, lanzado))
      error = TErrorPr(TErrorPr::kNotOffered, lanzado.Text());
    if (r != 0) {
      fijo = lote.Actual().fix_valid != 0;
    } else if (cancel_.load() != 0) {
      // A read that failed under a cancel says nothing about the device, so its error is ignored.
      // The text chosen below then says there was no fix, and the caller replaces it if the user
      // cancelled.
      break;
    } else if (error.message.IsEmpty()) {
      // A protocol that reads no positions: its answer is all there is.
      resultado = Formato(176, {donde.Text(), como.Text()});
      return true;
    } else if (error.code == TErrorPr::kNotOffered) {
      // Bytes that are not this protocol's, or the device gone.
      resultado = Formato(181, {donde.Text(), protocolo_->name.Text(), error.message.Text()});
      return false;
    }
  }
  resultado = Formato(fijo ? 174 : 175, {donde.Text(), como.Text()});
  return true;
}

void TThreadComm::Ejecuta_Orden(DString& resultado) {
  // The scan talks to no protocol.
  if (orden_ == kOrdenAutodetecta) return Autodetecta();
  // Only the scan gets here without a connection, and it has returned above; Conecta_Puerto fails
  // on a null protocol, so the pointer is set.
  TProtocolo& p = *protocolo_;
  TEventoGPS* ev = evento_.get();
  switch (orden_) {
    case kOrdenEnviaBalizas: p.Envia_Balizas(ev, Datos<TBalizas>(), puerto_, cancel_); break;
    case kOrdenDescargaTracks:
    case kOrdenDescargaTracks2: Descarga_Tracks(); break;
    case kOrdenEnviaTracks: p.Envia_Tracks(ev, Datos<VectorI<TVolGPS>>(), puerto_, cancel_); break;
    case kOrdenIdentifica: {
      // Connecting normally yields the identification, and the device is asked again only if that
      // left it empty.
      if (identificacion_.IsEmpty())
        p.Identifica(ev, identificacion_, puerto_, nullptr, cancel_, 0, numero_serie_, otro_, extra_, orden_);
      DatosIdentificacion& d = Datos<DatosIdentificacion>();
      d.identificacion = identificacion_;
      d.numero_serie = numero_serie_;
      d.otro = otro_;
      d.extra = extra_;
      break;
    }
    case kOrdenDescargaBalizas: p.Descarga_Balizas(ev, Datos<TBalizas>(), puerto_, cancel_); break;
    case kOrdenEnviaRutas: p.Envia_Rutas(ev, Datos<TRuta>(), puerto_, cancel_); break;
    case kOrdenDescargaRutas: p.Descarga_Rutas(ev, Datos<VectorI<TRuta>>(), puerto_, cancel_); break;
    case kOrdenDescargaBalizasYTracks: Descarga_Balizas_Y_Tracks(); break;
    case kOrdenPruebaTiempoReal: Prueba_Tiempo_Real(resultado); break;
    case kOrdenNombreDispositivo: p.Pon_Nombre_Dispositivo(Datos<DString>(), puerto_); break;
    case kOrdenBorraTracks: p.Borra_Tracks(puerto_); break;
    case kOrdenApaga: p.Apaga_Dispositivo(puerto_); break;
    case kOrden13: p.Orden_13(puerto_, datos_); break;
    case kOrdenEsperaPosicion: Espera_Posicion(); break;
    case kOrdenNada: break;
    case kOrden16: p.Orden_16(ev, puerto_, datos_, cancel_); break;
    // This order and the next receive the flag's value at the time of the call, not the flag, so a
    // later cancel doesn't reach them through this argument.
    case kOrden17: p.Orden_17(ev, puerto_, datos_, cancel_.load()); break;
    case kOrden18: p.Orden_18(ev, puerto_, datos_, cancel_.load()); break;
    case kOrdenFechaHora: p.Envia_Fecha_Hora(puerto_, datos_); break;
    case kOrdenBorraBalizas: p.Borra_Balizas(puerto_); break;
    case kOrdenBorraRutas: p.Borra_Rutas(puerto_); break;
    case kOrden23: p.Orden_23(puerto_, datos_, ev, cancel_); break;
    case kOrden24: p.Orden_24(puerto_, datos_, ev, cancel_); break;
    default: break;
  }
}

void TThreadComm::Sella(TVolGPS& track) const {
  DString nombre, codigo;
  protocolo_->Retorna_Nombre(nombre, &puerto_);
  protocolo_->Retorna_Codigo(codigo, &puerto_);
  track.Pon_Datos_GPS(nombre.Text(), identificacion_.Text(), numero_serie_.Text(), otro_.Text(), codigo.Text());
}

void TThreadComm::Descarga_Tracks() {
  TDescargaTracks& d = Datos<TDescargaTracks>();
  if (d.tracks == nullptr) LanzaError(TErrorPr::kNotOffered, "TThreadComm: the order has no data");
  // The user chooses before the list is touched: a refusal throws and leaves the order's tracks as
  // they were.
  const int eleccion = Elige_Track();
  VectorI<TVolGPS>& tracks = *d.tracks;
  // An empty list gets one blank track, because the stamping below needs an element 0.
  if (tracks.Count() == 0) tracks.Insert(new TVolGPS(nullptr));
  Sella(*tracks.At(0));
  protocolo_->Descarga_Tracks_Elegido(evento_.get(), tracks, puerto_, cancel_, d.flag, eleccion);
  // A track the protocol stamped itself (an instrument's version and number) keeps its
  // texts; the others take the link's.
  for (int i = 0; i < tracks.Count(); ++i)
    if (tracks.Get(i) != nullptr && tracks.At(i)->serie_dispositivo.IsEmpty()) Sella(*tracks.At(i));
}

void TThreadComm::Descarga_Balizas_Y_Tracks() {
  TDescargaBalizasTracks& d = Datos<TDescargaBalizasTracks>();
  // Asked before the waypoints are transferred, so a refusal ends the order with nothing
  // downloaded.
  const int eleccion = Elige_Track();
  if (d.balizas != nullptr && protocolo_->Descarga_Balizas_Con_Tracks() != 0 &&
      protocolo_->Admite_Descarga_Balizas(&puerto_) != 0)
    protocolo_->Descarga_Balizas(evento_.get(), *d.balizas, puerto_, cancel_);
  if (cancel_.load() != 0) return;
  // Without a track to fill, the order is finished after the waypoints.
  if (d.track == nullptr) return;
  if (evento_) evento_->Envia(MSG_COMM_TRACKS, 0, 0);
  // The protocol takes a list, so the order's single track is wrapped in one.
  VectorI<TVolGPS> lista(1, 1, false);
  lista.Insert(d.track);
  Sella(*d.track);
  protocolo_->Descarga_Tracks_Elegido(evento_.get(), lista, puerto_, cancel_, 0, eleccion);
}

void TThreadComm::Prueba_Tiempo_Real(DString& resultado) {
  LoteDatosGPSActual lote;
  TErrorPr error;
  int r = 0;
  try {
    r = protocolo_->Pregunta_Datos_Actual(lote, puerto_, cancel_, 0, error);
  } catch (...) {
    // `r` is still 0 after an exception, so a failed read and an answer without a fix both end in
    // the same error text below.
    lote.Actual().fix_valid = 0;
  }
  const TDatosGPSActual& fix = lote.Actual();
  if (r == 0 || !fix.fix_valid) LanzaError(TErrorPr::kNotOffered, Comunicaciones(49).Text());
  resultado = Comunicaciones(48);
  resultado += Texto_Diferencia_Reloj(fix);
}

void TThreadComm::Espera_Posicion() {
  DString ultimo_error = "GPS Error!";
  bool anuncia = true;
  bool valido = false;
  while (!valido && cancel_.load() == 0) {
    LoteDatosGPSActual lote;
    // The waiting text appears on the first pass and after each answer; after a failed read its
    // error is shown instead.
    Envia_Texto(evento_.get(), MSG_COMM_TEXTO, anuncia ? Comunicaciones(50).Text() : ultimo_error.Text());
    TErrorPr error;
    if (protocolo_->Pregunta_Datos_Actual(lote, puerto_, cancel_, 1, error) == 0) {
      ultimo_error = error.message;
      anuncia = false;
      // A failure that no retry mends (the port is gone, the device speaks
      // another protocol) ends the wait instead of spinning on it.
      if (error.code == TErrorPr::kNotOffered && cancel_.load() == 0) LanzaError(error);
      continue;
    }
    anuncia = true;
    const TDatosGPSActual& fix = lote.Actual();
    valido = fix.fix_valid != 0;
    // No fix yet, but satellite data came: it is posted so the user can follow the reception while
    // waiting.
    if (!valido && !(fix.gsv_text.IsEmpty() && fix.gsa_text.IsEmpty())) {
      DString satelites = fix.gsv_text;
      satelites += fix.gsa_text;
      Envia_Texto(evento_.get(), MSG_COMM_ERROR_GPS, satelites.Text());
    }
  }
  // Cierra_Enlace disconnects once more when Run finishes, so a protocol's Desconecta must bear a
  // second call.
  protocolo_->Desconecta();
  // The loop ends without a fix only through the cancel flag, hence the same text as for a user's
  // cancel.
  if (!valido) LanzaError(TErrorPr::kNotOffered, Comunicaciones(8).Text());
}

int TThreadComm::Elige_Track() {
  Envia_Texto(evento_.get(), MSG_COMM_AUTODETECCION, Comunicaciones(68).Text());
  // Shared with the message's payload, so the request lives on for whichever side, this thread or
  // the dialog, lets go of it last.
  auto peticion = std::make_shared<TPeticionTrack>();
  protocolo_->Lista_Tracks(puerto_, peticion->lista);
  if (peticion->lista.Count() == 0) return -1;
  // Without a dialog to ask, the list is refused rather than waited on.
  int respuesta = TPeticionTrack::kRechazo;
  if (evento_ && evento_->Envia(MSG_COMM_ELEGIR_TRACK, 0, 0, platform::MakePayload(peticion)) != 0) {
    // Waits in slices of kPausaEleccionMs: a cancel is noticed within about 100 ms even if the
    // dialog doesn't answer.
    do {
      respuesta = peticion->Espera(kPausaEleccionMs);
    } while (respuesta == TPeticionTrack::kPendiente && cancel_.load() == 0);
  }
  // A cancel wins over a choice that arrived at the same moment.
  if (cancel_.load() != 0 || respuesta == TPeticionTrack::kRechazo || respuesta == TPeticionTrack::kPendiente)
    LanzaError(TErrorPr::kNotOffered, Comunicaciones(8).Text());
  return respuesta;
}

// ---------------------------------------------------------------- port scan

bool Es_Trafico_NMEA(const char* datos, int n) {
  // A heuristic on raw bytes, not a parse: a '$', a comma and a line end must occur somewhere, in
  // any order. Up to 10 bytes above 0x7F are tolerated, so a block may include some noise; with 11
  // it is refused.
  if (n < 40) return false;
  int altos = 0;
  bool dolar = false, coma = false, fin = false;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(datos[i]);
    if (c > 0x7F) ++altos;
    dolar |= c == '$';
    coma |= c == ',';
    fin |= c == '\r' || c == '\n';
  }
  return altos <= 10 && dolar && coma && fin;
}

// A0 and A2 may stand anywhere in the block. They count among the high bytes themselves, so a
// block with one of each needs at least two more bytes above 0x7F to reach 4.
bool Es_Trafico_SiRF(const char* datos, int n) {
  if (n < 20) return false;
  int altos = 0;
  bool a0 = false, a2 = false;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(datos[i]);
    if (c > 0x7F) ++altos;
    a0 |= c == 0xA0;
    a2 |= c == 0xA2;
  }
  return altos >= 4 && a0 && a2;
}

void TThreadComm::Anuncia_Puerto(const DString& nombre, int baudios) {
  DString com = nombre;
  com += "  ";
  com.AppendInt(baudios);
  Envia_Texto(evento_.get(), MSG_COMM_AUTODETECCION,
              FormatLanguageText(Comunicaciones(12).Text(), com.Text()).Text());
}

namespace {
// Tried in this order: the port is opened at the first rate and reopened at each of the others.
constexpr int kBaudiosEscaneo[] = {4800, 9600, 19200};
}  // namespace

bool TThreadComm::Escucha_Puerto(const TConfigPuerto& config, int numero, int espera, ResultadoAutodetect& r) {
  const DString nombre = numero == PUERTO_RUTA ? config.dispositivo : Nombre_Puerto_Serie(numero);
  Anuncia_Puerto(nombre, kBaudiosEscaneo[0]);
  TErrorPr error;
  try {
    // A port that can't be opened is no error for the scan, which just moves on to the next one.
    if (AbrePuertoCOM(kBaudiosEscaneo[0], numero, puerto_, kBaudiosEscaneo[0], error, config) == 0) return false;
  } catch (const TErrorPr&) {
    return false;
  }
  // With three rates, b = 0 listens at 4800 and reopens at 9600, b = 1 listens there and reopens
  // at 19200, and b = 2 listens and leaves before an index 3 would be read.
  for (size_t b = 0; b < std::size(kBaudiosEscaneo) && cancel_.load() == 0; ++b) {
    DString bloque;
    int n = 0;
    try {
      n = puerto_.Read(espera, bloque, 1000, true);
    } catch (const TXErrorRScom&) {
      // Leaves the loop rather than the method, so the port is still closed below.
      break;
    } catch (const TErrorPr&) {
      break;
    }
    if (n > 0) {
      const char* protocolo = nullptr;
      if (Es_Trafico_NMEA(bloque.Text(), n)) protocolo = "NMEA";
      else if (Es_Trafico_SiRF(bloque.Text(), n)) protocolo = "Sirf";
      if (protocolo != nullptr) {
        r.encontrado = 1;
        r.puerto = numero;
        // The path and the rate are read while the port is open, before it is closed for the
        // caller.
        r.ruta = puerto_.DevicePath();
        r.protocolo = protocolo;
        r.baudios = puerto_.BaudRate();
        puerto_.Cierra_Puerto();
        return true;
      }
    }
    if (b + 1 == std::size(kBaudiosEscaneo)) break;
    Anuncia_Puerto(nombre, kBaudiosEscaneo[b + 1]);
    if (puerto_.Reabre_Puerto(kBaudiosEscaneo[b + 1], 0) == 0) break;
  }
  puerto_.Cierra_Puerto();
  return false;
}

void TThreadComm::Autodetecta() {
  ResultadoAutodetect& r = Datos<ResultadoAutodetect>();
  // Cleared first, so a scan that is cancelled or finds nothing leaves 0 whatever the caller's
  // record held.
  r.encontrado = 0;
  // The device the user named by its path is listened to first, wherever it
  // is (the device patterns need not give it), unless another program has it.
  TConfigPuerto nombrado;
  if (config_.puerto == PUERTO_RUTA && !config_.dispositivo.IsEmpty() &&
      !platform::SerialDeviceHeldElsewhere(config_.dispositivo.Text()))
    Pon_Dispositivo(nombrado, config_.dispositivo.Text());
  // Two rounds over all the candidates: the short wait finds devices that talk constantly without
  // delay, and the long one gives those that send rarely a chance. A silent port costs three waits
  // a round, one for each rate.
  static constexpr int kEsperas[] = {500, 4000};
  for (const int espera : kEsperas) {
    if (nombrado.puerto == PUERTO_RUTA && cancel_.load() == 0 && Escucha_Puerto(nombrado, PUERTO_RUTA, espera, r))
      return;
    for (int numero = -1; numero <= 9 && cancel_.load() == 0; ++numero) {
      // Reading only, but only where a search may look: only that is told.
      if (!Puerto_Buscable(numero)) continue;
      if (Escucha_Puerto(TConfigPuerto(), numero, espera, r)) return;
    }
  }
  // Reached when nothing was found and also after a cancel. This is a normal return, so Run posts
  // success either way; whoever ordered the scan must look at `encontrado`.
  r.mensaje = Comunicaciones(62);
}
