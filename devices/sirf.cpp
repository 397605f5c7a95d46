// SiRF binary frames and the two messages the program reads, and the protocol
// class that reads real-time fixes from them.
#include "devices/sirf.h"

#include <cmath>
#include <cstdlib>

#include "devices/datos_gps_actual.h"
#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/semana_gps.h"
#include "geodesy/datum.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/proyecciones_simples.h"
#include "graphics/beep.h"
#include "platform/clock.h"
#include "services/idioma.h"
#include "services/rscom.h"
#include "tracks/gps_utc.h"

namespace {

constexpr int kEsperaMs = 2000;
constexpr int kRuidoMaximo = 500;      // bytes without a start byte: not SiRF
constexpr int kRuidoCualquiera = 50;   // from here any byte after 0xA0 is taken as a start
constexpr int kFramesPorLectura = 50;
constexpr int kIntentosFrame = 3;
constexpr double kSegundosSemana = 604800.0;
constexpr double kEpocaGPS = 315964800.0;  // 1980-01-06 00:00:00 since 1970
constexpr size_t kLongitudRastreo = 8 + 15 * 12;  // tracker data: header and 12 channels

uint32_t B32(const std::string& d, int i) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(d[i])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d[i + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d[i + 2])) << 8) | static_cast<uint8_t>(d[i + 3]);
}
uint16_t B16(const std::string& d, int i) {
  return static_cast<uint16_t>((static_cast<uint8_t>(d[i]) << 8) | static_cast<uint8_t>(d[i + 1]));
}

// Reads exactly up to `n` bytes within the wait; what arrived.
std::string Lee(TRscombase& puerto, int n) {
  DString out;
  const int got = puerto.Read(kEsperaMs, out, n, true);
  return got > 0 ? std::string(out.Text(), static_cast<size_t>(got)) : std::string();
}

void Sin_Datos(TEventoGPS* evento, TPuertoCom& puerto) {
  if (!puerto.estado) return;
  puerto.estado(kEstadoSinDatos);
  if (evento != nullptr) evento->Envia(MSG_TIEMPO_REAL, kFuenteNuevoEstado, 0);
}

}  // namespace

uint16_t Checksum_Sirf(const std::string& payload) {
  unsigned suma = 0;
  for (unsigned char c : payload) suma += c;
  return static_cast<uint16_t>(suma & 0x7FFF);
}

std::string Trama_Sirf(const std::string& payload) {
  std::string t = "\xA0\xA2";
  const size_t n = payload.size();
  t += static_cast<char>((n >> 8) & 0x7F);
  t += static_cast<char>(n & 0xFF);
  t += payload;
  const uint16_t c = Checksum_Sirf(payload);
  t += static_cast<char>(c >> 8);
  t += static_cast<char>(c & 0xFF);
  t += "\xB0\xB3";
  return t;
}

bool Lee_Mensaje_Sirf(TRscombase& puerto, MensajeSirf& m, TErrorPr& error) {
  int ruido = 0;
  for (;;) {
    std::string b = Lee(puerto, 1);
    if (b.empty()) {
      error.code = TErrorPr::kFailed;
      error.message = "Timeout error in start byte";
      return false;
    }
    while (static_cast<uint8_t>(b[0]) != 0xA0) {
      if (++ruido >= kRuidoMaximo) {
        error.code = TErrorPr::kNotOffered;
        error.message = "Error, received data is not SIRF protocol!";
        return false;
      }
      b = Lee(puerto, 1);
      if (b.empty()) {
        error.code = TErrorPr::kFailed;
        error.message = "Timeout error in start byte";
        return false;
      }
    }
    const std::string segundo = Lee(puerto, 1);
    if (segundo.empty()) {
      error.message = "Timeout error in start byte 2";
      return false;
    }
    if (static_cast<uint8_t>(segundo[0]) == 0xA2 || ruido >= kRuidoCualquiera) break;
  }
  const std::string longitud = Lee(puerto, 2);
  if (longitud.size() < 2) {
    error.message = "Error tout in 2 len bytes";
    return false;
  }
  const int n = B16(longitud, 0);
  if (n > kMaxPayloadSirf) {
    error.message = "Error in packet size.";
    return false;
  }
  std::string datos = n > 0 ? Lee(puerto, n) : std::string();
  if (static_cast<int>(datos.size()) < n) datos += Lee(puerto, n - static_cast<int>(datos.size()));
  if (static_cast<int>(datos.size()) < n) {
    error.message = "Error in lendata.";
    return false;
  }
  const std::string cola = Lee(puerto, 4);
  if (cola.size() < 4) {
    error.message = "Error last bytes 1";
    return false;
  }
  if (static_cast<uint8_t>(cola[2]) != 0xB0 || static_cast<uint8_t>(cola[3]) != 0xB3) {
    error.message = "Error last bytes 2";
    return false;
  }
  // A corrupted frame must not become a fix.
  if (B16(cola, 0) != Checksum_Sirf(datos)) {
    error.message = LanguageText("Comunicaciones", 90);
    return false;
  }
  m.longitud = static_cast<uint16_t>(n);
  m.datos = std::move(datos);
  return true;
}

TTemps Tiempo_Sirf(int semana, uint32_t centesimas, int64_t ahora_ms) {
  double segundos = semana * kSegundosSemana + centesimas * 0.01 + kEpocaGPS;
  if (semana < 1024) segundos = Ciclo_GPS_Cercano(segundos, ahora_ms);
  TTemps gps;
  gps.FromSeconds(segundos);
  return Tiempo_GPS_A_UTC(gps);
}

bool Lee_Navegacion_Sirf(const std::string& d, TDatosGPSActual& fix, int64_t ahora_ms) {
  if (d.size() < 41) return false;
  const vector3D ecef(static_cast<int32_t>(B32(d, 1)), static_cast<int32_t>(B32(d, 5)),
                      static_cast<int32_t>(B32(d, 9)));
  TProyeccionECEF proyeccion(kProyECEF);
  TPuntoGrados g;
  DString error;
  bool ok = proyeccion.Proy_a_Grados(ecef, g, 0) && Transforma_Grados_Datum(g, 0, -1, error);
  if (ok) {
    fix.position.lon = g.x;
    fix.position.lat = g.y;
  }
  // Mode 1: the fix type is its low three bits (0 none, 1-3 degraded, 4 four or more
  // satellites, 5-6 least squares, 7 dead reckoning); the bits above are flags, and
  // bit 7 says corrections are applied: 0x84 is a 3-D fix with SBAS, 0x40 (DOP mask
  // exceeded, type 0) no fix.
  const uint8_t modo = static_cast<uint8_t>(d[19]);
  fix.fix_valid = ok && (modo & 0x07) != 0;
  fix.differential = fix.fix_valid && (modo & 0x80) != 0;
  fix.hdop = static_cast<uint8_t>(d[20]) * 0.2;  // unit 0.2
  static_cast<TTemps&>(fix.time) = Tiempo_Sirf(B16(d, 22), B32(d, 24), ahora_ms);
  return true;
}

bool Sentencia_Satelites_Sirf(const std::string& d, TDatosGPSActual& fix) {
  if (d.size() < kLongitudRastreo) return false;
  fix.gsa_text.Clear();
  DString s = "$QJXSIRFGSV,";
  s.AppendInt(static_cast<int>(static_cast<uint8_t>(d[7])));
  s += ",12,";
  for (int i = 0; i < 12; ++i) {
    // id, azimuth (1.5 degrees), elevation (0.5 degree), state, then the carrier to
    // noise density of the last ten 100 ms intervals (dB-Hz).
    const int e = 8 + 15 * i;
    int suma = 0;
    for (int k = 0; k < 10; ++k) suma += static_cast<uint8_t>(d[e + 5 + k]);
    s.AppendInt(static_cast<int>(static_cast<uint8_t>(d[e])));
    s += ",";
    s.AppendDouble(static_cast<uint8_t>(d[e + 2]) * 0.5);
    s += ",";
    s.AppendDouble(static_cast<uint8_t>(d[e + 1]) * 1.5);
    s += ",";
    s.AppendDouble(suma / 10.0);
    // Used: the state's acquisition bit, as gpsd reads it (the message does not say
    // which satellites the fix took).
    s += (B16(d, e + 3) & 0x0001) != 0 ? ",1," : ",0,";
  }
  fix.gsv_text = s;
  return true;
}

// ---------------------------------------------------------------- TProtocolo_Sirf

int TProtocolo_Sirf::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                              const TCancelacion& cancel, void*, int, DString&, DString&, DString&, int persiste,
                              TErrorPr& error) {
  for (;;) {
    MensajeSirf m;
    TErrorPr fallo;
    fallo.code = TErrorPr::kFailed;
    if (Lee_Mensaje_Sirf(puerto, m, fallo)) {
      identificacion = "Sirf";
      return 1;
    }
    error = fallo;
    if (fallo.code == TErrorPr::kNotOffered) return 0;
    Sin_Datos(evento, puerto);
    if (cancel.load()) {
      error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
      return 0;
    }
    if (!persiste) return 0;
  }
}

void TProtocolo_Sirf::Identifica(TEventoGPS*, DString& identificacion, TPuertoCom& puerto, void*,
                                 const TCancelacion&, int persiste, DString&, DString&, DString&, int) {
  if (persiste) {
    identificacion = "Sirf";
    return;
  }
  TErrorPr fallo;
  for (int i = 0; i < 4; ++i) {
    MensajeSirf m;
    fallo.code = TErrorPr::kFailed;
    if (Lee_Mensaje_Sirf(puerto, m, fallo)) {
      identificacion = "Sirf";
      return;
    }
  }
  MessageBeepIG(0, "SiRF receiver not identified");
  LanzaError(fallo.code, fallo.message.Text(), fallo.detail.Text());
}

int TProtocolo_Sirf::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto,
                                           const TCancelacion& cancel, int, TErrorPr& error) {
  TDatosGPSActual& fix = lote.Actual();
  for (int frame = 0; frame < kFramesPorLectura; ++frame) {
    MensajeSirf m;
    bool leido = false;
    for (int intento = 0; intento < kIntentosFrame && !leido; ++intento) {
      error.code = TErrorPr::kFailed;
      leido = Lee_Mensaje_Sirf(puerto, m, error);
    }
    if (!leido) return 0;
    if (cancel.load()) {
      error = TErrorPr(TErrorPr::kNotOffered, LanguageText("Comunicaciones", 8).Text());
      return 0;
    }
    if (m.datos.empty()) continue;
    const int id = static_cast<uint8_t>(m.datos[0]);
    if (id == 2 && Lee_Navegacion_Sirf(m.datos, fix, platform::NowUtcMillis())) return 1;
    if (id == 4) Sentencia_Satelites_Sirf(m.datos, fix);
  }
  error.code = TErrorPr::kFailed;
  error.message = "Sirf error: No position messages received!";
  return 0;
}
