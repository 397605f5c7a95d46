/*
 * Plays both ends of a transfer for the tests: a recorder that stores each message under a mutex,
 * and a device thread that talks through the master side of a pseudo-terminal whose slave the
 * program opens by path. Readers of the recorder work on copies taken by Mensajes(), so the lock
 * is never held while they look. The device's reads and writes wait in slices of at most 100 ms,
 * because Para() sets a flag and then joins the thread. The free functions prepare captures,
 * sentences and error texts for comparison.
 */
#include "transferencia.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/error_pr.h"
#include "devices/eleccion_track.h"
#include "devices/evento_gps.h"
#include "devices/sentencia_nmea.h"
#include "services/idioma.h"

namespace devtest {

int Grabador::Envia(uint32_t code, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) {
  Mensaje m;
  m.codigo = code;
  m.wparam = wparam;
  m.lparam = lparam;
  if (const auto* t = dynamic_cast<const platform::PayloadOf<DString>*>(payload.get())) {
    m.con_texto = true;
    m.texto = t->value.Text();
  }
  // A track choice is answered as the user would, after the list is noted.
  std::shared_ptr<TPeticionTrack> peticion;
  // The shared pointer is copied out because the payload itself is moved into cargas_ below.
  if (const auto* p = dynamic_cast<const platform::PayloadOf<std::shared_ptr<TPeticionTrack>>*>(payload.get()))
    peticion = p->value;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (peticion)
      for (int i = 0; i < peticion->lista.Count(); ++i) ofrecidos.emplace_back(peticion->lista.At(i)->texto.Text());
    mensajes_.push_back(m);
    cargas_.push_back(std::move(payload));
  }
  // Answered after the lock is released, with the message already stored, so whatever the answer
  // sets going can use the recorder at once.
  if (peticion) peticion->Responde(respuesta_track.load());
  return 1;
}

std::vector<Grabador::Mensaje> Grabador::Mensajes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mensajes_;
}

std::vector<uint32_t> Grabador::Codigos() const {
  std::vector<uint32_t> c;
  for (const Mensaje& m : Mensajes()) c.push_back(m.codigo);
  return c;
}

std::vector<Grabador::Mensaje> Grabador::De(uint32_t codigo) const {
  std::vector<Mensaje> r;
  for (const Mensaje& m : Mensajes())
    if (m.codigo == codigo) r.push_back(m);
  return r;
}

DispositivoPty::DispositivoPty() {
  char nombre[256];
  // Raw from the start, as a serial line: bytes the device sends before the program
  // sets the port up are not cooked by the terminal (CR made LF).
  termios crudo{};
  ::cfmakeraw(&crudo);
  // The slave stays open here too: on Linux, reading the master fails once no slave descriptor is
  // left, as when the program closes its port.
  if (::openpty(&master_, &slave_, nombre, &crudo, nullptr) == 0) ruta_ = nombre;
}

DispositivoPty::~DispositivoPty() {
  // The thread must be joined before the descriptors it uses are closed.
  Para();
  ::close(master_);
  ::close(slave_);
}

void DispositivoPty::Para() {
  // The flag is never cleared, so a script started after this sees Fin() true at once. A second
  // call finds nothing to join.
  fin_ = true;
  if (hilo_.joinable()) hilo_.join();
}

void DispositivoPty::Ejecuta(std::function<void(DispositivoPty&)> guion) {
  // The script is copied into the thread. Starting another while this one is joinable would
  // terminate the program, so Para() comes first.
  hilo_ = std::thread([this, guion] { guion(*this); });
}

void DispositivoPty::Repite(std::vector<std::string> lineas, int periodo_ms) {
  Ejecuta([lineas, periodo_ms](DispositivoPty& d) {
    while (!d.Fin()) {
      for (const std::string& l : lineas)
        if (!d.Escribe(l + "\r\n")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(periodo_ms));
    }
  });
}

bool DispositivoPty::Escribe(const std::string& bytes) {
  for (size_t hecho = 0; hecho < bytes.size();) {
    // A host that stops reading leaves the line full: the test's end still stops the device.
    pollfd p{master_, POLLOUT, 0};
    if (::poll(&p, 1, 100) <= 0) {
      if (fin_) return false;
      continue;
    }
    const ssize_t n = ::write(master_, bytes.data() + hecho, bytes.size() - hecho);
    if (n <= 0) return false;
    hecho += static_cast<size_t>(n);
  }
  return true;
}

bool DispositivoPty::Lee_Linea(std::string& linea, int ms) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Looked for before the clock, so a buffered line is given even with `ms` 0. From "ab\r\ncd"
    // the caller gets "ab" and "cd" waits in pendiente_.
    const size_t fin = pendiente_.find('\n');
    if (fin != std::string::npos) {
      linea = pendiente_.substr(0, fin);
      if (!linea.empty() && linea.back() == '\r') linea.pop_back();
      pendiente_.erase(0, fin + 1);
      return true;
    }
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (resta.count() <= 0 || fin_) return false;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(resta.count(), 100))) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    pendiente_.append(buf, static_cast<size_t>(n));
  }
}

std::string Bytes_Captura(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  size_t i = 0;
  while (i < s.size() && s[i] == '#') {
    const size_t fin = s.find('\n', i);
    i = fin == std::string::npos ? s.size() : fin + 1;
  }
  return s.substr(i);
}

std::string Texto_Error(const std::function<void()>& f, bool con_detalle) {
  try {
    f();
  } catch (const TErrorPr& e) {
    return con_detalle ? std::string(e.message.Text()) + "|" + e.detail.Text() : e.message.Text();
  }
  return "";
}

std::string Sentencia_Sin_Fin(const std::string& cuerpo) {
  char suma[4];
  // The checksum covers the body only, without "$" and "*".
  std::snprintf(suma, sizeof suma, "%02X", Checksum_NMEA(cuerpo.data(), cuerpo.data() + cuerpo.size()));
  return "$" + cuerpo + "*" + suma;
}

std::string Com(int n) { return LanguageText("Comunicaciones", n).Text(); }

}  // namespace devtest
