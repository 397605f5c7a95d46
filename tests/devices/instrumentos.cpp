/*
 * Plays two serial instruments on pseudo-terminals, answering a host from a script of sentences
 * given at construction. Each constructor hands its terminal a loop that reads a line, drops it
 * unless the checksum fits, records the body and passes it to Atiende, which picks the answer.
 * Answers go out through Ritmo, which spaces the bytes as a real line would. The loop runs on the
 * terminal's thread while tests read the results from their own, hence the mutex around recibidas_
 * and the atomic counters.
 */
#include "tests/devices/instrumentos.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace devtest {

namespace {

int64_t Ahora_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The mask keeps the text at two digits, which is all the buffer holds: 10 gives "0A".
std::string Hex2(unsigned v) {
  char t[3];
  std::snprintf(t, sizeof t, "%02X", v & 0xFF);
  return t;
}

// Exclusive or of the bytes between '$' and '*': "AB" gives 0x41 ^ 0x42 = 3, sent as "$AB*03".
unsigned Suma(const std::string& cuerpo) {
  unsigned c = 0;
  for (unsigned char ch : cuerpo) c ^= ch;
  return c;
}

// The body of a received sentence, or "" when it is not one or its checksum is wrong.
std::string Cuerpo(const std::string& linea) {
  // The a + 3 test makes sure two digits follow the '*'. They are compared as text with Hex2's
  // output, so lower-case digits are refused.
  const size_t d = linea.find('$'), a = linea.rfind('*');
  if (d == std::string::npos || a == std::string::npos || a < d || a + 3 > linea.size()) return "";
  const std::string cuerpo = linea.substr(d + 1, a - d - 1);
  return linea.compare(a + 1, 2, Hex2(Suma(cuerpo))) == 0 ? cuerpo : "";
}

// Starting rfind at 0 allows a match only at the beginning, without scanning the rest.
bool Empieza(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

std::string Sentencia(const std::string& cuerpo) { return "$" + cuerpo + "*" + Hex2(Suma(cuerpo)) + "\r\n"; }

bool Ritmo::Escribe(DispositivoPty& d, const std::string& bytes) {
  if (baudios_ <= 0) return d.Escribe(bytes);
  if (inicio_us_ < 0) inicio_us_ = Ahora_us();
  // In slices of a few milliseconds of line time, so the host sees a steady stream.
  const size_t rodaja = static_cast<size_t>(baudios_ / 10 / 200 + 1);
  // At 4800 baud a slice is 480 / 200 + 1 = 3 bytes, about 6 ms of line time. The + 1 keeps the
  // step above zero at low speeds.
  for (size_t a = 0; a < bytes.size() && !d.Fin(); a += rodaja) {
    const std::string trozo = bytes.substr(a, rodaja);
    if (!d.Escribe(trozo)) return false;
    enviados_ += static_cast<int64_t>(trozo.size());
    // The due time is counted from the first write, not from the previous slice, so a sleep that
    // runs long is made up by the next ones. At 4800 baud, byte 480 is due one second after the
    // start.
    const int64_t cuando = inicio_us_ + enviados_ * 10 * 1000000 / baudios_;
    const int64_t resta = cuando - Ahora_us();
    if (resta > 0) std::this_thread::sleep_for(std::chrono::microseconds(resta));
  }
  return true;
}

// ---------------------------------------------------------------- Magellan

MagellanPty::MagellanPty(GuionMagellan guion) : guion_(std::move(guion)), ritmo_(guion_.baudios) {
  pty_.Ejecuta([this](DispositivoPty& d) {
    while (!d.Fin()) {
      std::string linea;
      // Lines that Envia set aside while waiting are handled before new ones are read, which keeps
      // the host's requests in order.
      if (!diferidas_.empty()) {
        linea = diferidas_.front();
        diferidas_.erase(diferidas_.begin());
      } else if (!d.Lee_Linea(linea, 100)) {
        continue;
      }
      const std::string cuerpo = Cuerpo(linea);
      // Late acknowledgements end here, neither recorded nor acknowledged in turn.
      if (cuerpo.empty() || Empieza(cuerpo, "PMGNCSM")) continue;
      {
        // Held just for the push: Atiende can wait seconds for the host, and Recibidas() would be
        // stuck meanwhile.
        std::lock_guard<std::mutex> lock(mutex_);
        recibidas_.push_back(cuerpo);
      }
      // Acknowledging before Atiende changes the flag means that HANDON itself gets no
      // acknowledgement, while HANDOFF still does.
      if (handshake_) ritmo_.Escribe(pty_, Sentencia("PMGNCSM," + Hex2(Suma(cuerpo))));
      Atiende(cuerpo);
    }
  });
}

std::vector<std::string> MagellanPty::Recibidas() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recibidas_;
}

void MagellanPty::Envia(const std::string& cuerpo) {
  ritmo_.Escribe(pty_, Sentencia(cuerpo));
  // Hosts do not acknowledge the end of a transfer.
  if (!handshake_ || cuerpo == "PMGNCMD,END") return;
  // The host owes the checksum of this sentence before the next one goes.
  const std::string esperado = "PMGNCSM," + Hex2(Suma(cuerpo));
  // Waits up to two seconds for the acknowledgement. Nothing is sent again: on a timeout the
  // sentence is counted in sin_acuse_ and the transfer goes on.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < limite && !pty_.Fin()) {
    std::string linea;
    if (!pty_.Lee_Linea(linea, 100)) continue;
    if (Cuerpo(linea) == esperado) return;
    // Kept as the raw line, since the constructor's loop checks and unwraps it later.
    diferidas_.push_back(linea);
  }
  ++sin_acuse_;
}

void MagellanPty::Sirve(const std::vector<std::string>& cuerpos, const std::vector<std::string>* ruido) {
  for (const std::string& c : cuerpos) {
    // Noise bypasses Envia, so no acknowledgement is awaited for it.
    if (ruido != nullptr)
      for (const std::string& r : *ruido) ritmo_.Escribe(pty_, r[0] == '$' ? r + "\r\n" : Sentencia(r));
    Envia(c);
  }
  if (!guion_.sin_fin) Envia("PMGNCMD,END");
}

void MagellanPty::Atiende(const std::string& cuerpo) {
  // The refusal has to be tested before the plain waypoint request, which matches the same body.
  // TRACK and DELETE are compared by prefix, so arguments may follow; an unknown body gets no
  // answer.
  if (cuerpo == "PMGNCMD,HANDON") handshake_ = true;
  else if (cuerpo == "PMGNCMD,HANDOFF") handshake_ = false;
  else if (cuerpo == "PMGNCMD,VERSION") Envia(guion_.version);
  else if (cuerpo == "PMGNCMD,WAYPOINT" && guion_.rehusa_balizas) Envia("PMGNCMD,UNABLE");
  else if (cuerpo == "PMGNCMD,WAYPOINT") Sirve(guion_.balizas, &guion_.ruido_balizas);
  else if (cuerpo == "PMGNCMD,ROUTE") Sirve(guion_.rutas, nullptr);
  else if (Empieza(cuerpo, "PMGNCMD,TRACK")) Sirve(guion_.track, nullptr);
  else if (Empieza(cuerpo, "PMGNCMD,DELETE")) Envia("PMGNCMD,END");
}

// ---------------------------------------------------------------- Brauniger / Flytec

GalileoPty::GalileoPty(GuionGalileo guion) : guion_(std::move(guion)), ritmo_(guion_.baudios) {
  pty_.Ejecuta([this](DispositivoPty& d) {
    while (!d.Fin()) {
      std::string linea;
      if (!d.Lee_Linea(linea, 100)) continue;
      const std::string cuerpo = Cuerpo(linea);
      if (cuerpo.empty()) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        recibidas_.push_back(cuerpo);
      }
      Atiende(cuerpo);
    }
  });
}

std::vector<std::string> GalileoPty::Recibidas() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recibidas_;
}

void GalileoPty::Retiene() {
  // Written straight to the terminal, as are the closing XON and the lines' reception in between,
  // so Ritmo adds no delay to the hold.
  pty_.Escribe(std::string(1, '\x13'));
  // Whatever the host sends before the XON is a sentence the instrument would lose.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(guion_.xoff_ms);
  while (std::chrono::steady_clock::now() < limite) {
    std::string linea;
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
    // Under a millisecond `resta` rounds down to 0, and the loop just turns until the limit.
    if (resta > 0 && pty_.Lee_Linea(linea, static_cast<int>(resta))) {
      ++durante_xoff_;
      std::lock_guard<std::mutex> lock(mutex_);
      // Lines caught here are recorded but not passed to Atiende, so they get no answer; one with
      // a bad checksum is recorded as "". Taking the mutex is possible because the caller released
      // it before Atiende.
      recibidas_.push_back(Cuerpo(linea));
    }
  }
  pty_.Escribe(std::string(1, '\x11'));
}

void GalileoPty::Sirve_Vuelo(const std::string& texto) {
  std::string salida;
  salida.reserve(texto.size() + texto.size() / 16);
  for (size_t i = 0; i < texto.size(); ++i) {
    // Control bytes go in before bytes 0, n, 2n and so on, XOFF first and then alternating: with n
    // = 4, "ABCDEFGH" goes out as XOFF ABCD XON EFGH.
    if (guion_.xonxoff_cada > 0 && i % static_cast<size_t>(guion_.xonxoff_cada) == 0)
      salida += (i / static_cast<size_t>(guion_.xonxoff_cada)) % 2 ? '\x11' : '\x13';
    salida += texto[i];
  }
  // `trozo` must be above zero, or the loop would not advance.
  for (size_t a = 0; a < salida.size() && !pty_.Fin(); a += guion_.trozo)
    if (!ritmo_.Escribe(pty_, salida.substr(a, guion_.trozo))) return;
}

void GalileoPty::Atiende(const std::string& cuerpo) {
  if (Empieza(cuerpo, "PBRSNP,")) {
    for (const std::string& l : guion_.snp) ritmo_.Escribe(pty_, Sentencia(l));
  } else if (Empieza(cuerpo, "PBRWPS,")) {
    for (const std::string& b : guion_.balizas) ritmo_.Escribe(pty_, b[0] == '$' ? b + "\r\n" : Sentencia(b));
  } else if (Empieza(cuerpo, "PBRRTS,")) {
    for (const std::string& r : guion_.rutas) ritmo_.Escribe(pty_, Sentencia(r));
  } else if (Empieza(cuerpo, "PBRIGC,")) {
    // Counts down the requests to be ignored; once it reaches 0, each one is served the first
    // flight.
    if (guion_.pedidos_sin_vuelo > 0) --guion_.pedidos_sin_vuelo;
    else if (!guion_.vuelos.empty()) Sirve_Vuelo(guion_.vuelos[0]);
  } else if (Empieza(cuerpo, "PBRTR,")) {
    // The number starts after the six characters of "PBRTR,", counted from 0. A negative one turns
    // into a huge size_t and fails the range test, so it gets no answer.
    const size_t n = static_cast<size_t>(std::atoi(cuerpo.c_str() + 6));
    if (n < guion_.vuelos.size()) Sirve_Vuelo(guion_.vuelos[n]);
  } else if (Empieza(cuerpo, "PBRWPR,") || Empieza(cuerpo, "PBRRTR,")) {
    Retiene();
  } else if (Empieza(cuerpo, "PBRWPX,") || Empieza(cuerpo, "PBRRTX,")) {
    // The first six characters are the sentence's own name, so a "PBRWPX,..." is answered with
    // "PBRWPX,OK".
    ritmo_.Escribe(pty_, Sentencia(cuerpo.substr(0, 6) + ",OK"));
  }
}

}  // namespace devtest
