#include "devices/lector_nmea.h"

#include <cstring>

#include "core/error_pr.h"
#include "devices/datos_gps_actual.h"
#include "devices/lectores_nmea.h"
#include "devices/sentencia_nmea.h"
#include "services/config.h"
#include "services/registra.h"

void TLectorNMEA::Anyade(const char* datos, size_t n) {
  if (inicio_ > 0) {
    pendiente_.erase(0, inicio_);
    inicio_ = 0;
  }
  pendiente_.append(datos, n);
  // A stream without line ends keeps only its newest bytes.
  if (pendiente_.size() > static_cast<size_t>(kMaxPendiente))
    pendiente_.erase(0, pendiente_.size() - static_cast<size_t>(kMaxPendiente));
}

int TLectorNMEA::Fin_De_Linea() const {
  const size_t fin = pendiente_.find('\n', inicio_);
  return fin == std::string::npos ? -1 : static_cast<int>(fin - inicio_);
}

bool TLectorNMEA::Extrae_Linea(std::string& linea) {
  const int fin = Fin_De_Linea();
  if (fin < 0) return false;
  linea.assign(pendiente_, inicio_, static_cast<size_t>(fin) + 1);
  inicio_ += static_cast<size_t>(fin) + 1;
  if (inicio_ == pendiente_.size()) Vacia();
  for (char& c : linea)
    if (c == '\0') c = ' ';
  return true;
}

// The runtime switch "Log NMEA on": every sentence read goes to the log.
void TLectorNMEA::Registra_Linea(const char* linea, bool checksum_ok) {
  ProgramLog().Write(linea, true);
  if (!checksum_ok) ProgramLog().Write("ChecksumError!", false);
}

void TLectorNMEA::Regla_Profundidad(TDatosGPSActual& fix) const {
  // An echo sounder's depth stands for the altitude of every later position.
  if (ultima_profundidad_ < 0) return;
  fix.altitude = static_cast<float>(ultima_profundidad_);
  fix.depth = ultima_profundidad_;
  fix.depth_ok = 1;
}

int TLectorNMEA::Interpreta_Sentencia(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config) {
  tipo_.Clear();
  TSentenciaNMEA s;
  TErrorPr error;
  if (!s.Lee(linea, error)) return 0;
  if (registra && Config().Log_NMEA.load(std::memory_order_relaxed)) Registra_Linea(linea, s.checksum_ok != 0);
  if (!s.checksum_ok && Config().Use_Checksum_NMEA.Value()) return 0;
  tipo_ = s.type;
  const DString anterior = tipo_anterior_;
  // Every parsed sentence is the previous one of the next (a GSV series after a
  // position sentence starts afresh).
  tipo_anterior_ = s.type;
  const char* t = s.type.Text();
  const auto es = [t](const char* tipo) { return std::strcmp(t, tipo) == 0; };
  const auto posicion = [&](bool deja_gll) {
    Regla_Profundidad(fix);
    if (deja_gll) acepta_gll_ = false;
    fix.status = kEstadoRecibiendo;
    return 1;
  };

  if (es("GGA") || es("RMC")) return s.Despacha(fix, config, anterior.Text()) != 0 ? posicion(true) : 0;
  if (es("GGAM")) return Lee_GGAM(s, fix, config) != 0 ? posicion(true) : 0;
  if (es("GLL") && acepta_gll_) {
    const TstringConfig& solo = Config().Comanda_NMEA_MovingMap;
    if ((solo.Equals("") || solo.Equals("GLL")) && Lee_GLL(s, fix, config) != 0) return posicion(false);
  }

  if (es("VTG")) {
    Lee_VTG(s, fix);
  } else if (es("VWR")) {
    Lee_VWR(s, fix);
  } else if (es("VWT")) {
    Lee_VWT(s, fix);
  } else if (es("MTW")) {
    Lee_MTW(s, fix);
  } else if (es("VHW")) {
    Lee_VHW(s, fix);
  } else if (es("DBT")) {
    double profundidad = 0;
    if (Lee_DBT(s, fix, profundidad) != 0) ultima_profundidad_ = profundidad;
  } else if (es("HDT")) {
    Lee_HDT(s, fix);
  } else if (es("WPL") && modo_kenwood) {
    if (Lee_WPL_Movil(s, fix, config) != 0) {
      fix.status = kEstadoRecibiendo;
      return 1;
    }
  } else if (es("GSV")) {
    Guarda_GSV(s, fix, anterior.Text());
    // Satellites and no position for a while: a record of its own, so the satellite
    // view moves while the receiver searches. A valid fix is never cut short by it
    // (receivers of several systems send more than ten sentences per cycle).
    if (contador_ > 10 && !fix.fix_valid) {
      fix.status = kEstadoRecibiendo;
      return 1;
    }
  } else if (es("GSA")) {
    Guarda_GSA(s, fix, anterior.Text());
  } else if (es("D")) {
    if (Lee_D(s, fix) != 0) {
      fix.status = kEstadoRecibiendo;
      return 1;
    }
  } else if (es("d") || es("VABD")) {
    if ((es("d") ? Lee_d(s, fix) : Lee_VABD(s, fix)) != 0) {
      fix.status = kEstadoRecibiendo;
      return 1;
    }
  }
  ++contador_;
  return 0;
}

int TLectorNMEA::Siguiente(TDatosGPSActual& fix, const TConfigPuerto& config, int limite,
                           const CadaLinea& cada_linea) {
  if (!leyendo_) {
    Empieza_Lectura();
    leyendo_ = true;
  }
  std::string linea;
  while (Extrae_Linea(linea)) {
    const int r = Interpreta_Sentencia(linea.c_str(), fix, config);
    if (cada_linea) cada_linea(linea, r);
    if (r != 0) {
      leyendo_ = false;
      return 1;
    }
    if (contador_ >= limite) {
      leyendo_ = false;
      Lectura_Sin_Posicion();
      fix.status = kEstadoSinDatos;
      return 0;
    }
  }
  return -1;
}
