// The APRS protocol's real-time read: monitor lines of a terminal node controller.
#include <string>

#include "devices/aprs.h"
#include "devices/datos_gps_actual.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/idioma.h"

namespace {

constexpr int kEsperaMs = 500;
constexpr size_t kMinLinea = 7;  // shorter lines are controller chatter

}  // namespace

int TProtocolo_APRS::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel,
                                           int, TErrorPr& error) {
  TDatosGPSActual& fix = lote.Actual();
  fix.protocol_code = code;
  TLectorNMEA& lector = puerto.lector_nmea;
  std::string linea;
  char buf[256];
  for (;;) {
    // The line being read stays in this call: two controllers may be read at
    // once. Only the last lines shown in the fields are kept, under their lock.
    while (lector.Extrae_Linea(linea)) {
      while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.pop_back();
      if (linea.size() < kMinLinea) continue;
      const bool leida = Lee_Paquete_APRS(linea.c_str(), fix, puerto.config);
      Pon_Ultima_Linea(linea.c_str(), leida);
      if (leida) return 1;
    }
    if (cancel.load() != 0) {
      error = TErrorPr(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text());
      return 0;
    }
    const int n = puerto.ReadAvailable(kEsperaMs, buf, static_cast<int>(sizeof buf), false);
    if (n < 0) {
      DString texto;
      TXErrorRScom(3).Texto(texto);
      error = TErrorPr(TErrorPr::kNotOffered, texto.Text());
      return 0;
    }
    lector.Anyade(buf, static_cast<size_t>(n));
  }
}

int TProtocolo_APRS::ConectaP(TEventoGPS*, TPuertoCom& puerto, DString&, const TCancelacion&, void*, int, DString&,
                              DString&, DString&, int, TErrorPr&) {
  puerto.SetReadInterval(300);
  puerto.Escape(5);
  puerto.Escape(3);
  return 1;
}
