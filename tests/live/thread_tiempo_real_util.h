#pragma once
// Pieces of the real-time thread tests: a protocol that answers from a script,
// an event sink that keeps every notice, and a pseudo-terminal pair.
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/report.h"
#include "devices/datos_gps_actual.h"
#include "devices/protocolo.h"
#include "platform/evento_gps.h"

namespace trtest {

// One answer of the scripted protocol.
struct Paso {
  enum Tipo { kOk, kFalla, kLanza, kPuerto, kOtro } tipo = kOk;
  int codigo = 0;
  std::string texto;
  std::vector<TDatosGPSActual> fixes;

  static Paso Ok(const TDatosGPSActual& fix) { return Lote({fix}); }
  static Paso Lote(std::vector<TDatosGPSActual> fixes) { return {kOk, 0, "", std::move(fixes)}; }
  // Answers 0 with an error record of that code.
  static Paso Falla(int codigo, const char* texto) { return {kFalla, codigo, texto, {}}; }
  // Throws an error record of that code.
  static Paso Lanza(int codigo, const char* texto) { return {kLanza, codigo, texto, {}}; }
  // Throws the serial port's error 3.
  static Paso Puerto() { return {kPuerto, 0, "", {}}; }
  // Throws something that is no error record.
  static Paso Otro() { return {kOtro, 0, "", {}}; }
};

// A protocol of the tests: no forced line rate, no track download.
class ProtocoloPrueba : public TProtocolo {
 public:
  using TProtocolo::TProtocolo;
  int Baudios_Forzados(const TPuertoCom*, int) const override { return -1; }
  int Descarga_Balizas_Con_Tracks() const override { return 0; }
};

// Answers each read with the next step; past the end, a failure of code 0.
// `continua`: a streaming source (its port is opened), else a polled one.
class Guion : public ProtocoloPrueba {
 public:
  Guion(bool continua, std::vector<Paso> pasos);
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  int Lecturas() const { return lecturas_.load(); }

 private:
  std::vector<Paso> pasos_;
  std::atomic<int> lecturas_{0};
};

// The script one read at a time: each read waits until the test allows it (or
// the stop, or 10 s, so that a failed test still ends).
class GuionPausado : public ProtocoloPrueba {
 public:
  explicit GuionPausado(Guion& guion);
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  void Permite();

 private:
  Guion& guion_;
  std::mutex m_;
  std::condition_variable cambio_;
  int permitidas_ = 0;
};

// A polled source that never runs dry: each read a batch of one fix for each
// name, a step further along a line from `inicio`, until the stop flag is set.
class Corriente : public ProtocoloPrueba {
 public:
  Corriente(std::vector<std::string> nombres, const TPuntoCoord& inicio, double t0);
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  int Lecturas() const { return lecturas_.load(); }

 private:
  std::vector<std::string> nombres_;
  TPuntoCoord inicio_;
  double t0_;
  std::atomic<int> lecturas_{0};
};

// One notice of message 5202 as the sink was asked to post it.
struct Aviso {
  uintptr_t tipo = 0;
  bool coalescible = false;  // posted unless one waits
  int fuente = -1;
  std::string texto;
};

class Sumidero : public TEventoGPS {
 public:
  using TEventoGPS::Envia;
  using TEventoGPS::Envia_Si_No_Pendiente;
  int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) override;
  void Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                             std::unique_ptr<platform::Payload> payload) override;
  std::vector<Aviso> Avisos() const;

 private:
  void Anota(uint32_t code, uintptr_t wparam, bool coalescible, const platform::Payload* payload);
  mutable std::mutex m_;
  std::vector<Aviso> avisos_;
};

// "$" + body + "*" + its checksum + CR LF.
std::string Sentencia(const std::string& cuerpo);
// A receiver's second at a UTC time (ms): an RMC (10 kn, course 186.5) and a GGA
// (quality 1, 8 satellites, geoid height 46.9 m) at a northern, eastern place, in
// the order asked; the RMC alone without an altitude. A time within a second is
// written with hundredths.
std::string Segundo_NMEA(int64_t utc_ms, double lat, double lon, std::optional<float> altitud, bool rmc_primero);

// A pseudo-terminal pair: the program opens `ruta`; the test writes to `master`.
struct Pty {
  Pty();
  ~Pty();
  void Cierra_Master();
  // Whether some program set its line up as a serial port (raw), as the program
  // does to every device it opens: the device was opened.
  bool Abierto() const;
  int master = -1;
  std::string ruta;
};

// The notices the user is shown, as the window's sink gets them (any thread),
// and the codes whose cause was said to be gone, each in its order.
class Notas {
 public:
  Notas() { ReportSink::Install(&Notas::Anota, this); }
  ~Notas() { ReportSink::Install(nullptr, nullptr); }
  std::vector<std::string> Textos() const {
    std::lock_guard<std::mutex> l(m_);
    return textos_;
  }
  std::vector<int> Resueltos() const {
    std::lock_guard<std::mutex> l(m_);
    return resueltos_;
  }

 private:
  static int Anota(void* contexto, int codigo, const char* texto, int tipo) {
    auto* self = static_cast<Notas*>(contexto);
    std::lock_guard<std::mutex> l(self->m_);
    if (tipo == kReportCauseGone) self->resueltos_.push_back(codigo);
    else self->textos_.emplace_back(texto);
    return codigo;
  }
  mutable std::mutex m_;
  std::vector<std::string> textos_;
  std::vector<int> resueltos_;
};

}  // namespace trtest
