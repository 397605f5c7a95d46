#include "tests/live/thread_tiempo_real_util.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "core/error_pr.h"
#include "devices/evento_gps.h"
#include "devices/sentencia_nmea.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "services/rscom.h"
#include "tests/common/wait.h"

namespace trtest {

Guion::Guion(bool continua, std::vector<Paso> pasos) : ProtocoloPrueba("Guion", "GUI"), pasos_(std::move(pasos)) {
  ficha_.fuente_continua = continua ? 1 : 0;
}

int Guion::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom&, const TCancelacion&, int, TErrorPr& error) {
  const size_t i = static_cast<size_t>(lecturas_.fetch_add(1));
  if (i >= pasos_.size()) {
    error = TErrorPr(TErrorPr::kNotOffered, "end of the script");
    return 0;
  }
  const Paso& p = pasos_[i];
  switch (p.tipo) {
    case Paso::kOk:
      lote.Actual() = p.fixes.front();
      for (size_t k = 1; k < p.fixes.size(); ++k) lote.Anyade(new TDatosGPSActual(p.fixes[k]));
      return 1;
    case Paso::kFalla:
      error = TErrorPr(p.codigo, p.texto.c_str());
      return 0;
    case Paso::kLanza:
      throw TErrorPr(p.codigo, p.texto.c_str());
    case Paso::kPuerto:
      throw TXErrorRScom(3);
    case Paso::kOtro:
      throw 7;
  }
  return 0;
}

GuionPausado::GuionPausado(Guion& guion) : ProtocoloPrueba("Guion", "GUI"), guion_(guion) { ficha_.fuente_continua = 0; }

int GuionPausado::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel,
                                        int flag, TErrorPr& error) {
  {
    std::unique_lock<std::mutex> l(m_);
    const auto limite = std::chrono::steady_clock::now() + testenv::kWaitBound;
    while (permitidas_ <= guion_.Lecturas() && cancel.load() == 0 && std::chrono::steady_clock::now() < limite)
      cambio_.wait_for(l, std::chrono::milliseconds(20));
  }
  return guion_.Pregunta_Datos_Actual(lote, puerto, cancel, flag, error);
}

void GuionPausado::Permite() {
  std::lock_guard<std::mutex> l(m_);
  ++permitidas_;
  cambio_.notify_all();
}

Corriente::Corriente(std::vector<std::string> nombres, const TPuntoCoord& inicio, double t0)
    : ProtocoloPrueba("Corriente", "COR"), nombres_(std::move(nombres)), inicio_(inicio), t0_(t0) {
  ficha_.fuente_continua = 0;
}

int Corriente::Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom&, const TCancelacion& cancel, int,
                                     TErrorPr& error) {
  if (cancel.load() != 0) {
    error = TErrorPr(TErrorPr::kFailed, "stopped");
    return 0;
  }
  const int i = lecturas_.fetch_add(1);
  for (size_t k = 0; k < nombres_.size(); ++k) {
    TDatosGPSActual f;
    f.position = inicio_;
    f.position.lat += 1e-6 * i;
    f.position.lon += 1e-5 * static_cast<double>(k);
    f.altitude = 300.0f;
    f.time.FromSeconds(t0_ + i);
    f.fix_valid = 1;
    f.status = kEstadoRecibiendo;
    f.satellites = 8;
    f.mobile_name = nombres_[k].c_str();
    f.status_text = i % 2 ? "a" : "un texto de estado algo largo";
    if (k == 0) {
      lote.Actual() = f;
    } else {
      lote.Anyade(new TDatosGPSActual(f));
    }
  }
  return 1;
}

void Sumidero::Anota(uint32_t code, uintptr_t wparam, bool coalescible, const platform::Payload* payload) {
  if (code != MSG_TIEMPO_REAL) return;
  Aviso a;
  a.tipo = wparam;
  a.coalescible = coalescible;
  if (const auto* e = dynamic_cast<const platform::PayloadOf<TEstadoFuente>*>(payload)) {
    a.fuente = e->value.fuente;
    a.texto = e->value.texto.Text() != nullptr ? e->value.texto.Text() : "";
  }
  std::lock_guard<std::mutex> l(m_);
  avisos_.push_back(a);
}

int Sumidero::Envia(uint32_t code, uintptr_t wparam, intptr_t, std::unique_ptr<platform::Payload> payload) {
  Anota(code, wparam, false, payload.get());
  return 1;
}

void Sumidero::Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t,
                                     std::unique_ptr<platform::Payload> payload) {
  Anota(code, wparam, true, payload.get());
}

std::vector<Aviso> Sumidero::Avisos() const {
  std::lock_guard<std::mutex> l(m_);
  return avisos_;
}

std::string Sentencia(const std::string& cuerpo) {
  char cs[8];
  std::snprintf(cs, sizeof cs, "*%02X\r\n", Checksum_NMEA(cuerpo.data(), cuerpo.data() + cuerpo.size()));
  return "$" + cuerpo + cs;
}

std::string Segundo_NMEA(int64_t utc_ms, double lat, double lon, std::optional<float> altitud, bool rmc_primero) {
  const platform::CivilTime c = platform::CivilFromUtcMillis(utc_ms);
  char hora[16], fecha[16], pos[64], alt[16];
  // Hundredths only for a fix within a second, as a 10 Hz receiver writes them.
  if (utc_ms % 1000 == 0)
    std::snprintf(hora, sizeof hora, "%02d%02d%02d", c.hour, c.minute, c.second);
  else
    std::snprintf(hora, sizeof hora, "%02d%02d%02d.%02d", c.hour, c.minute, c.second, static_cast<int>(utc_ms % 1000) / 10);
  std::snprintf(fecha, sizeof fecha, "%02d%02d%02d", c.day, c.month, c.year % 100);
  const int glat = static_cast<int>(lat), glon = static_cast<int>(lon);
  std::snprintf(pos, sizeof pos, "%02d%07.4f,N,%03d%07.4f,E", glat, (lat - glat) * 60.0, glon, (lon - glon) * 60.0);
  const std::string rmc = Sentencia(std::string("GPRMC,") + hora + ",A," + pos + ",010.0,186.5," + fecha + ",,");
  if (!altitud) return rmc;  // a receiver that sends RMC alone
  std::snprintf(alt, sizeof alt, "%.1f", static_cast<double>(*altitud));
  const std::string gga = Sentencia(std::string("GPGGA,") + hora + "," + pos + ",1,08,0.9," + alt + ",M,46.9,M,,");
  return rmc_primero ? rmc + gga : gga + rmc;
}

Pty::Pty() {
  int esclavo = -1;
  char nombre[256];
  if (::openpty(&master, &esclavo, nombre, nullptr, nullptr) == 0) {
    ruta = nombre;
    // Only the device's side stays open here: the program opens the port itself.
    ::close(esclavo);
  }
}

Pty::~Pty() { Cierra_Master(); }

bool Pty::Abierto() const {
  termios t{};
  return master >= 0 && ::tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0;
}

void Pty::Cierra_Master() {
  if (master >= 0) ::close(master);
  master = -1;
}

}  // namespace trtest
