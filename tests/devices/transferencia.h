#pragma once
// What the transfer tests share: a sink that records every message of a transfer
// (and answers, as the UI thread would, the requests that need an answer), and a
// scripted device on the far side of a pseudo-terminal.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/evento_gps.h"

namespace devtest {

class Grabador : public TEventoGPS {
 public:
  struct Mensaje {
    uint32_t codigo = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    bool con_texto = false;
    std::string texto;
  };

  using TEventoGPS::Envia;
  using TEventoGPS::Envia_Si_No_Pendiente;
  // Records the message; the payload stays with the recorder until it is destroyed.
  int Envia(uint32_t code, uintptr_t wparam, intptr_t lparam, std::unique_ptr<platform::Payload> payload) override;
  void Envia_Si_No_Pendiente(uint32_t code, uintptr_t wparam, intptr_t lparam,
                             std::unique_ptr<platform::Payload> payload) override {
    Envia(code, wparam, lparam, std::move(payload));
  }

  std::vector<Mensaje> Mensajes() const;
  std::vector<uint32_t> Codigos() const;
  // The messages of one code.
  std::vector<Mensaje> De(uint32_t codigo) const;
  bool Hay(uint32_t codigo) const { return !De(codigo).empty(); }

  // The answer given to a track choice (the user's), and the lists offered.
  std::atomic<int> respuesta_track{-2};
  std::vector<std::string> ofrecidos;

 private:
  mutable std::mutex mutex_;
  std::vector<Mensaje> mensajes_;
  std::vector<std::unique_ptr<platform::Payload>> cargas_;
};

// The device side of a pseudo-terminal pair: the port path that the program opens,
// and a script run on a thread of its own until the test ends.
class DispositivoPty {
 public:
  DispositivoPty();
  ~DispositivoPty();
  DispositivoPty(const DispositivoPty&) = delete;
  DispositivoPty& operator=(const DispositivoPty&) = delete;

  const std::string& Ruta() const { return ruta_; }
  // Runs `guion` on the device's thread; it should return once Fin() is true.
  void Ejecuta(std::function<void(DispositivoPty&)> guion);
  // Writes every line of `lineas` (CR LF added) every `periodo_ms`, until the end.
  void Repite(std::vector<std::string> lineas, int periodo_ms);
  bool Fin() const { return fin_.load(); }
  // Ends the script and waits for its thread; for scripts whose state dies before the device.
  void Para();
  // Writes all of it; false when the line is gone or the test has ended.
  bool Escribe(const std::string& bytes);
  // Reads one line (without its line end) within `ms`; false at the time-out.
  bool Lee_Linea(std::string& linea, int ms);

 private:
  int master_ = -1, slave_ = -1;
  std::string ruta_;
  std::string pendiente_;
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

// The text of the TErrorPr that `f` throws ("message|detail" with `con_detalle`),
// "" when it throws none.
std::string Texto_Error(const std::function<void()>& f, bool con_detalle = false);

// A capture's bytes without gpsd's '#' annotation lines at its head.
std::string Bytes_Captura(const std::string& ruta);

// "$" + body + "*" + its checksum, without the line end.
std::string Sentencia_Sin_Fin(const std::string& cuerpo);

// Text n of the language file's "Comunicaciones" section.
std::string Com(int n);

}  // namespace devtest
