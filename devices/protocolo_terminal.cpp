// The text protocols' real-time read and line reception.
#include <algorithm>
#include <cstring>

#include "devices/datos_gps_actual.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

constexpr int kTrozo = 100;  // bytes per read while waiting for a line
constexpr const char* kNoNMEA = "Error: Receiving no-nmea bytes. Perhaps the GPS is using an other protocol.";
constexpr const char* kSinMensaje = " Error receiving NMEA, no message received! ";
constexpr const char* kSinPosicion = "No se reciben mensajes NMEA de posicion";
// The pending text given as an error's detail, cut: it is device noise.
constexpr int kMaxDetalle = 200;

}  // namespace

int TProtocolo_Terminal::Espera_Linea_NMEA(TPuertoCom& puerto, bool espera, uint32_t& marca, TErrorPr& error) const {
  TLectorNMEA& lector = puerto.lector_nmea;
  marca = 0;
  const int presupuesto = Config().Comm_NNEA_Timeout.Value();
  const int plazo = espera ? kTrozo : 1;
  int usado = 0;
  char buf[kTrozo];
  const auto completa = [&] { return lector.Fin_De_Linea() >= 0 && lector.Pendiente().find('$') != std::string::npos; };
  while (!completa() && usado < presupuesto) {
    const uint64_t t0 = platform::MonotonicMillis();
    const int n = puerto.ReadAvailable(plazo, buf, kTrozo, false);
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
    error = TErrorPr(TErrorPr::kFailed, kSinMensaje);
  } else {
    const std::string& p = lector.Pendiente();
    DString detalle;
    detalle.Assign(p.c_str(), std::min(static_cast<int>(p.size()), kMaxDetalle));
    error = TErrorPr(TErrorPr::kNotOffered, kNoNMEA, detalle.Text());
  }
  return -1;
}

int TProtocolo_Terminal::Recibe_Linea_NMEA(TPuertoCom& puerto, std::string& linea, bool espera, uint32_t& marca,
                                           TErrorPr& error) const {
  const int fin = Espera_Linea_NMEA(puerto, espera, marca, error);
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
  // Every line received goes on to the auxiliary output port unchanged.
  const auto cada_linea = [&](const std::string& linea, int) {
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
      error = TErrorPr(TErrorPr::kFailed, kSinPosicion);
      return 0;
    }
    if (cancel.load() != 0) {
      error = TErrorPr(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text());
      return 0;
    }
    uint32_t marca = 0;
    if (Espera_Linea_NMEA(puerto, true, marca, error) < 0) return 0;
    fix.reception_mark = marca;
  }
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
