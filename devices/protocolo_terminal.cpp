// The text protocols' real-time read and line reception.
#include <algorithm>
#include <cstring>

#include "devices/datos_gps_actual.h"
#include "devices/descarga_util.h"
#include "devices/evento_gps.h"
#include "devices/lectores_nmea.h"
#include "devices/lector_lineas.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "elements/balizas.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kTrozo = 100;  // a line's worth of bytes: less pending is a receiver still talking
// Bytes taken per read: whatever has arrived, so a fast stream costs one wake-up per
// block rather than one per line.
constexpr int kLectura = 4096;
// The errors' language entries (Comunicaciones).
constexpr int kNoNMEA = 77, kSinMensaje = 78, kSinPosicion = 76;
DString Texto_Error(int entrada) { return LanguageText("Comunicaciones", entrada); }
// The pending text given as an error's detail, cut: it is device noise.
constexpr int kMaxDetalle = 200;
// Silence (ms) after which a merged cycle is taken as complete: longer than any pause
// inside a receiver's burst of sentences, shorter than a second.
constexpr int kSilencioCiclo = 400;

// The orders that only send: their connection waits for nothing.
bool Solo_Envia(int orden) { return orden == 1 || orden == 3 || orden == 6 || orden == 15; }

void Traza(const char* texto) { ProgramLog().Write(texto, true); }

}  // namespace

int TProtocolo_Terminal::Espera_Linea_NMEA(TPuertoCom& puerto, bool espera, uint32_t& marca, TErrorPr& error,
                                           int plazo_ms, const TCancelacion* cancel) const {
  TLectorNMEA& lector = puerto.lector_nmea;
  marca = 0;
  const int ajuste = Config().Comm_NNEA_Timeout.Value();
  const int presupuesto = plazo_ms >= 0 && plazo_ms < ajuste ? plazo_ms : ajuste;
  const int plazo = espera ? kTrozo : 1;
  int usado = 0;
  char buf[kLectura];
  const auto completa = [&] { return lector.Fin_De_Linea() >= 0 && lector.Pendiente().find('$') != std::string_view::npos; };
  while (!completa() && usado < presupuesto) {
    if (cancel != nullptr && cancel->load() != 0) {
      error = TErrorPr(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text());
      return -1;
    }
    const uint64_t t0 = platform::MonotonicMillis();
    const int n = puerto.ReadAvailable(plazo, buf, kLectura, false);
    if (n < 0) {
      // The device is gone: the reading stops.
      DString texto;
      TXErrorRScom(3).Texto(texto);
      error = TErrorPr(TErrorPr::kNotOffered, texto.Text());
      return -1;
    }
    const int transcurrido = static_cast<int>(platform::MonotonicMillis() - t0);
    marca += static_cast<uint32_t>(transcurrido);
    usado += std::max(transcurrido, plazo);
    if (n > 0) lector.Anyade(buf, static_cast<size_t>(n));
    if (!espera) break;
    if (n > 0 && lector.Pendientes() < kTrozo) usado = 0;
  }
  const int fin = lector.Fin_De_Linea();
  if (fin >= 0) return fin;
  if (!espera) return -1;
  if (lector.Pendientes() <= kTrozo) {
    error = TErrorPr(TErrorPr::kFailed, Texto_Error(kSinMensaje).Text());
  } else {
    const std::string_view p = lector.Pendiente();
    DString detalle;
    detalle.AssignPrefix(p.data(), kMaxDetalle);  // the pending text ends in its string's NUL
    error = TErrorPr(TErrorPr::kNotOffered, Texto_Error(kNoNMEA).Text(), detalle.Text());
  }
  return -1;
}

int TProtocolo_Terminal::Recibe_Linea_NMEA(TPuertoCom& puerto, std::string& linea, bool espera, uint32_t& marca,
                                           TErrorPr& error, const TCancelacion* cancel) const {
  const int fin = Espera_Linea_NMEA(puerto, espera, marca, error, -1, cancel);
  if (fin < 0) return -1;
  puerto.lector_nmea.Extrae_Linea(linea);
  return fin;
}

int TProtocolo_Terminal::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto,
                                               const TCancelacion& cancel, int, TErrorPr& error) {
  TDatosGPSActual& fix = lote.Actual();
  fix.protocol_code = code;
  TLectorNMEA& lector = puerto.lector_nmea;
  lector.modo_kenwood = kenwood_mode != 0;
  const int limite = Config().Num_Mensajes_NMEA_Error.Value();
  // After every line, one line of the auxiliary input port (an instrument beside
  // the receiver) is taken into the same fix without waiting; its errors are its own.
  // Every line received goes on to the auxiliary output port unchanged.
  const auto cada_linea = [&](const std::string& linea, int) {
    if (puerto.aux_entrada && puerto.aux_entrada->IsOpen()) {
      char buf[kTrozo];
      const int n = puerto.aux_entrada->ReadAvailable(1, buf, kTrozo, false);
      if (n > 0) puerto.lector_aux.Anyade(buf, static_cast<size_t>(n));
      // The instrument's own records merge into the receiver's fix.
      std::string aux;
      if (puerto.lector_aux.Extrae_Linea(aux)) puerto.lector_aux.Toma_Linea(aux.c_str(), fix, puerto.config, {});
    }
    if (puerto.aux_salida && puerto.aux_salida->IsOpen()) {
      try {
        puerto.aux_salida->Write(linea.data(), static_cast<int>(linea.size()));
      } catch (const TXErrorRScom&) {
        // A failing repeater never stops the reading.
      }
    }
  };
  for (;;) {
    const int r = lector.Siguiente(fix, puerto.config, limite, cada_linea);
    if (r == 1) return 1;
    if (r == 0) {
      error = TErrorPr(TErrorPr::kFailed, Texto_Error(kSinPosicion).Text());
      return 0;
    }
    if (cancel.load() != 0) {
      error = TErrorPr(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text());
      return 0;
    }
    // A cycle that is merged but not known complete is complete once the receiver
    // falls silent (its first cycle, a source that sends when it likes).
    const bool pendiente = lector.Ciclo_Pendiente();
    uint32_t marca = 0;
    if (Espera_Linea_NMEA(puerto, true, marca, error, pendiente ? kSilencioCiclo : -1) < 0) {
      if (pendiente && lector.Cierra_Ciclo()) {
        error = TErrorPr();
        return 1;
      }
      return 0;
    }
    fix.reception_mark = marca;
  }
}

int TProtocolo_Terminal::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString&, const TCancelacion& cancel,
                                  void*, int orden, DString&, DString&, DString&, int persiste, TErrorPr& error) {
  TLectorNMEA& lector = puerto.lector_nmea;
  lector.Vacia();
  if (Solo_Envia(orden)) return 1;
  Traza("TerminalProtocol: Waiting for bytes");
  int esperado = 0;  // ms of silence so far
  char buf[kTrozo * 10];
  try {
    do {
      lector.Vacia();
      puerto.Escape(5);  // DTR: wakes some receivers; a pseudo-terminal refuses it
      const int n = puerto.ReadAvailable(300, buf, static_cast<int>(sizeof buf), true);
      if (Config().Log_NMEA.load()) {
        if (n <= 0) Traza("No bytes received!");
        else ProgramLog().Write(DString(std::string(buf, static_cast<size_t>(n)).c_str()), false);
      }
      if (n <= 0) {
        // Silent for about a second: the source shows "no data" while the wait
        // goes on (the window hears of it once); its owner hears of every silent
        // read after that, to tell the user once the silence has lasted.
        if (esperado > 700 && puerto.estado) {
          puerto.estado(kEstadoSinDatos);
          if (esperado < 1700 && evento != nullptr) evento->Envia(MSG_TIEMPO_REAL, kFuenteNuevoEstado, 0);
        }
        esperado += 300;
        continue;
      }
      const std::string recibido(buf, static_cast<size_t>(n));
      const size_t inicio = recibido.find('$');
      if (inicio != std::string::npos) {
        lector.Anyade(recibido.data() + inicio, recibido.size() - inicio);
      } else if (n >= kTrozo) {
        DString detalle;
        detalle.AssignPrefix(recibido.c_str(), kMaxDetalle);
        error = TErrorPr(TErrorPr::kNotOffered, Texto_Error(kNoNMEA).Text(), detalle.Text());
        return 0;
      }
    } while (lector.Pendientes() == 0 && cancel.load() == 0 && persiste != 0);
  } catch (const TXErrorRScom& e) {
    DString texto;
    e.Texto(texto);
    error = TErrorPr(TErrorPr::kNotOffered, texto.Text());
    return 0;
  }
  if (cancel.load() != 0) {
    error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
    return 0;
  }
  Traza("Terminal Protocol: Bytes received!");
  return 1;
}

int TProtocoloNMEA::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                             const TCancelacion& cancel, void* contexto, int orden, DString& texto2, DString& texto3,
                             DString& texto4, int persiste, TErrorPr& error) {
  if (TProtocolo_Terminal::ConectaP(evento, puerto, identificacion, cancel, contexto, orden, texto2, texto3, texto4,
                                    persiste, error) == 0)
    return 0;
  // Where a connection must be answered, the sentences that come within the
  // read time-out identify the device: a receiver that sends once a second may
  // be between its sentences when the wait's one pass ends.
  if (persiste != 0 || Solo_Envia(orden)) return 1;
  try {
    Identifica(evento, identificacion, puerto, contexto, cancel, 0, texto2, texto3, texto4, orden);
  } catch (const TErrorPr& e) {
    error = e;
    return 0;
  }
  return 1;
}

void TProtocoloNMEA::Identifica(TEventoGPS*, DString& identificacion, TPuertoCom& puerto, void*,
                                const TCancelacion& cancel, int persiste, DString&, DString&, DString&, int) {
  if (persiste != 0) {
    Traza("Not Trying NMEA protocol... ");
    identificacion = "NMEA";
    return;
  }
  Traza("Trying NMEA protocol...");
  puerto.Purge(false);
  for (int malas = 0;;) {
    std::string linea;
    uint32_t marca = 0;
    TErrorPr error;
    // A search that waits here on a silent device hears its cancel between reads.
    if (Recibe_Linea_NMEA(puerto, linea, true, marca, error, &cancel) < 0 || linea.empty()) LanzaError(error);
    TSentenciaNMEA s;
    if (!s.Lee(linea.c_str(), error)) LanzaError(error);
    const TTipoSentencia* tipo = Busca_Tipo_Sentencia(s);
    if (!s.Checksum_Erroneo() && tipo != nullptr && s.Num_Campos() >= tipo->min_campos) {
      Traza("NMEA protocol detected!");
      identificacion = "NMEA";
      return;
    }
    if (++malas >= 5) LanzaError(TErrorPr::kFailed, "Error in NMEA sentence received");
    if (cancel.load() != 0) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text());
  }
}

int TProtocoloNMEA::Envia_Punto(TPuertoCom& puerto, const TDatosGPSActual& fix) {
  TSentenciaNMEA s;
  s.Genera_GGA(fix.mobile_name.IsEmpty() ? "GGA" : "GGAM", fix);
  DString texto;
  s.Genera(texto);
  puerto.Write(texto.Text(), texto.Length());
  return 1;
}

void TProtocoloNMEA::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                   const TCancelacion& cancel) {
  // Receivers store a waypoint sentence at a time.
  const auto wpl = [&](int i, DString& texto) { Genera_WPL(*balizas.Retorna_Baliza(i), texto); };
  if (!Envia_Sentencias(evento, puerto, balizas.Num_Balizas(), 500, cancel, wpl)) Lanza_Cancelado();
}

void TProtocoloNMEA::Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                  const TCancelacion& cancel) {
  // The device follows the track as a simulated position, one fix every 2 s.
  Envia_Puntos_Tracks(evento, tracks, puerto, 2000, cancel, [](const TPuntVol& punto, DString& texto) {
    TDatosGPSActual fix;
    fix.position = punto.posicion;
    fix.time = punto.Tiempo();
    fix.fix_valid = 1;
    TSentenciaNMEA s;
    s.Genera_GGA("GGA", fix);
    s.Genera(texto);
  });
}

void TProtocoloNMEA::Envia_Rutas(TEventoGPS*, TRuta&, TPuertoCom&, const TCancelacion&) {
  LanzaError(TErrorPr::kNotOffered, "NOP");
}

int TProtocolo_Terminal::Lee_Linea_Contada(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias,
                                           int trozo) const {
  return Lee_Linea_Completa(puerto, linea, lanza, vacias, read_timeout, trozo, &cuenta_);
}

int TProtocolo_Terminal::Lee_Linea(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias, int trozo) const {
  return std::max(Lee_Linea_Contada(puerto, linea, lanza, vacias, trozo), 0);
}

int TProtocolo_Terminal::Lee_Linea_NMEA(TPuertoCom& puerto, std::string& linea, bool reintenta, bool lanza,
                                        int vacias) const {
  int r = Lee_Linea_Contada(puerto, linea, lanza, vacias);
  if (reintenta && linea.find('$') == std::string::npos) r = Lee_Linea_Contada(puerto, linea, lanza, vacias);
  if (Config().Comm_Register_All.Value()) ProgramLog().Write(DString(linea.c_str()), true);
  return r;
}

int32_t Texto_Hex_A_Entero(const char* texto) {
  uint32_t v = 0;
  int digitos = 0;
  int primero = 0;
  for (const char* p = texto; digitos < 8; ++p, ++digitos) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else break;
    if (digitos == 0) primero = d;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  if (digitos > 0 && digitos < 8 && primero >= 8) v |= ~((1u << (4 * digitos)) - 1u);
  return static_cast<int32_t>(v);
}

int Busca_Bytes(const char* buffer, int longitud, const char* patron, int longitud_patron) {
  if (longitud_patron < 0) longitud_patron = static_cast<int>(std::strlen(patron));
  // A match that ends at the last byte counts.
  for (int i = 0; i + longitud_patron <= longitud; ++i)
    if (std::memcmp(buffer + i, patron, static_cast<size_t>(longitud_patron)) == 0) return i;
  return -1;
}
