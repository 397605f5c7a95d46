#include "devices/lector_nmea.h"

#include <algorithm>
#include <cmath>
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

namespace {

// The time of day (seconds) of a sentence's time field; < 0 when it has none.
double HoraDelDia(const TTipoSentencia& tipo, const TSentenciaNMEA& s) {
  if (tipo.campo_hora <= 0 || s.Campo_Vacio(tipo.campo_hora)) return -1.0;
  TTemps t;
  if (!Lee_Hora_Fecha(s.Campo(tipo.campo_hora), nullptr, t)) return -1.0;
  return t.hour * 3600.0 + t.minute * 60.0 + static_cast<double>(t.seconds);
}

// The talker of a standard sentence ("GP", "GA"); "" for an address without one.
std::string_view Hablante(const TSentenciaNMEA& s) {
  const int n = s.address.Length() - s.type.Length();
  return n > 0 ? std::string_view(s.address.Text(), static_cast<size_t>(n)) : std::string_view();
}

}  // namespace

bool TLectorNMEA::Abre_Ciclo(const TTipoSentencia& tipo, const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  const uint32_t bit = Bit_Tipo_Sentencia(tipo);
  const double hora = HoraDelDia(tipo, s);
  const bool otra_hora = hora >= 0 && hora_ciclo_ >= 0 && std::fabs(hora - hora_ciclo_) > 1e-3;
  if (!otra_hora && !Visto(bit, Hablante(s))) {
    if (hora >= 0 && hora_ciclo_ < 0) hora_ciclo_ = hora;
    return false;
  }
  if (pendiente_ciclo_) {
    // The pending cycle is handed over first; the line comes again.
    pendiente_ciclo_ = false;
    entregado_ = true;
    return true;
  }
  // The cycle that ended is the one the next must match.
  esperados_ = vistos_;
  vistos_ = 0;
  hablantes_.clear();
  hora_ciclo_ = hora;
  entregado_ = false;
  fix.altitude.reset();
  return false;
}

bool TLectorNMEA::Ciclo_Completo() const { return esperados_ != 0 && (vistos_ & esperados_) == esperados_; }

void TLectorNMEA::Marca_Visto(const TTipoSentencia& tipo, const TSentenciaNMEA& s) {
  const uint32_t bit = Bit_Tipo_Sentencia(tipo);
  vistos_ |= bit;
  const std::string_view hablante = Hablante(s);
  if (!Visto(bit, hablante)) hablantes_.emplace_back(bit, hablante);
}

bool TLectorNMEA::Visto(uint32_t bit, std::string_view hablante) const {
  return std::any_of(hablantes_.begin(), hablantes_.end(),
                     [&](const auto& h) { return h.first == bit && h.second == hablante; });
}

bool TLectorNMEA::Cierra_Ciclo() {
  if (!pendiente_ciclo_) return false;
  pendiente_ciclo_ = false;
  entregado_ = true;
  leyendo_ = false;
  return true;
}

TLectorNMEA::Resultado TLectorNMEA::Interpreta_Sentencia(const char* linea, TDatosGPSActual& fix,
                                                          const TConfigPuerto& config) {
  tipo_.Clear();
  cambios_ = 0;
  tardia_ = false;
  TSentenciaNMEA s;
  TErrorPr error;
  if (!s.Lee(linea, error)) return kSigue;
  const bool usable = !s.Checksum_Erroneo() && (s.checksum_ok || !Config().Use_Checksum_NMEA.Value());
  const TTipoSentencia* tipo = Busca_Tipo_Sentencia(s);
  if (tipo != nullptr && s.Num_Campos() < tipo->min_campos) tipo = nullptr;
  // Whether the line opens a new cycle is asked before anything is merged or logged,
  // so that a line given again is logged once.
  const bool del_ciclo = tipo != nullptr && (tipo->papel == PapelSentencia::kParte ||
                                             (tipo->papel == PapelSentencia::kPosicion && Posicion_Elegida(tipo->tipo) &&
                                              (acepta_gll_ || std::strcmp(tipo->tipo, "GLL") != 0)));
  if (usable && del_ciclo && Abre_Ciclo(*tipo, s, fix)) return kCicloAnterior;
  if (registra && Config().Log_NMEA.load(std::memory_order_relaxed)) Registra_Linea(linea, s.checksum_ok != 0);
  if (!usable) return kSigue;
  tipo_ = s.type;
  const DString anterior = tipo_anterior_;
  // Every parsed sentence is the previous one of the next (a GSV series after a
  // position sentence starts afresh).
  tipo_anterior_ = s.type;
  const MascaraFix m =
      tipo == nullptr ? 0 : tipo->lee(s, fix, TContextoSentencia{config, anterior.Text(), modo_kenwood, acepta_gll_});
  cambios_ = m;
  if ((m & kCambioProfundidad) != 0) ultima_profundidad_ = fix.depth;
  if ((m & kCambioSentencia) != 0) {
    Regla_Profundidad(fix);
    fix.status = kEstadoRecibiendo;
  }
  const auto entrega = [this] {
    pendiente_ciclo_ = false;
    entregado_ = true;
    return kCompleto;
  };
  if (m != 0) {
    switch (tipo->papel) {
      case PapelSentencia::kPosicion:
        if ((m & kCambioSentencia) == 0) break;
        if (std::strcmp(tipo->tipo, "GLL") != 0) acepta_gll_ = false;
        Marca_Visto(*tipo, s);
        // A late part of a cycle handed over already is merged, never handed over twice.
        if (entregado_) {
          tardia_ = true;
          return kSigue;
        }
        pendiente_ciclo_ = true;
        return Ciclo_Completo() ? entrega() : kSigue;
      case PapelSentencia::kParte:
        Marca_Visto(*tipo, s);
        if (pendiente_ciclo_ && Ciclo_Completo()) return entrega();
        break;
      case PapelSentencia::kRegistro:
        fix.status = kEstadoRecibiendo;
        if (pendiente_ciclo_) entrega();
        return kCompleto;
      case PapelSentencia::kDato:
        // Satellites and no position for a while: a record of its own, so the
        // satellite view moves while the receiver searches. A valid fix is never cut
        // short by it (receivers of several systems send more than ten sentences per
        // cycle).
        if (s.type == "GSV" && contador_ > 10 && !fix.fix_valid) {
          fix.status = kEstadoRecibiendo;
          return kCompleto;
        }
        break;
    }
  }
  if (!pendiente_ciclo_) ++contador_;
  return kSigue;
}

int TLectorNMEA::Toma_Linea(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config,
                            const Entrega& entrega) {
  int completos = 0;
  for (;;) {
    const Resultado r = Interpreta_Sentencia(linea, fix, config);
    if (r != kSigue) {
      ++completos;
      if (entrega) entrega(fix);
    }
    if (r != kCicloAnterior) return completos;
  }
}

int TLectorNMEA::Siguiente(TDatosGPSActual& fix, const TConfigPuerto& config, int limite,
                           const CadaLinea& cada_linea) {
  if (!leyendo_) {
    Empieza_Lectura();
    leyendo_ = true;
  }
  std::string linea;
  for (;;) {
    if (!retenida_.empty()) {
      linea.swap(retenida_);
      retenida_.clear();
    } else if (!Extrae_Linea(linea)) {
      return -1;
    }
    const Resultado r = Interpreta_Sentencia(linea.c_str(), fix, config);
    if (r == kCicloAnterior) {
      retenida_ = std::move(linea);
      leyendo_ = false;
      return 1;
    }
    if (cada_linea) cada_linea(linea, r);
    if (r == kCompleto) {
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
}
