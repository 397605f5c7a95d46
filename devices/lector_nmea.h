#pragma once
// TLectorNMEA: the one reader of a text receiver's byte stream into the current fix.
// Bytes are appended as they come (from a port, a capture, a fuzzer); complete lines
// are cut off the front and interpreted by the real-time rules: position sentences
// complete a fix, the sentences around them (speed, course, depth, wind, water,
// instruments, satellites) are merged into the same record.
//
// One reader belongs to one link (it lives in the link's port object), so the
// state the rules keep between sentences - whether GLL still counts, the last
// depth, the previous type, the count of sentences without a position - is never
// shared between two receivers.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/dstring.h"

class TDatosGPSActual;
class TConfigPuerto;

class TLectorNMEA {
 public:
  // Largest pending input kept: a stream without line ends never grows beyond it
  // (the oldest bytes are dropped).
  static constexpr int kMaxPendiente = 64 * 1024;

  // Appends received bytes (zero bytes included) to the pending input.
  void Anyade(const char* datos, size_t n);
  // Drops the pending input.
  void Vacia() {
    pendiente_.clear();
    inicio_ = 0;
  }
  int Pendientes() const { return static_cast<int>(pendiente_.size() - inicio_); }
  // The pending input, valid until the next change of the reader.
  std::string_view Pendiente() const { return std::string_view(pendiente_).substr(inicio_); }
  // Whether the pending input holds a line end, and where (-1: none).
  int Fin_De_Linea() const;
  // Cuts the next line (up to and including its line end) off the pending input,
  // its zero bytes made blanks; false when there is no complete line.
  bool Extrae_Linea(std::string& linea);

  // Parses one line and moves it into the fix: non-zero when the line completed a
  // position (or, with no valid fix, a satellites-only record after more than ten
  // other sentences). `Tipo()` then gives the sentence type, "" when refused.
  int Interpreta_Sentencia(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config);

  // A real-time read starts: the count of sentences without a position restarts.
  void Empieza_Lectura() { contador_ = 0; }
  // A read ended without a position: GLL counts again.
  void Lectura_Sin_Posicion() { acepta_gll_ = true; }

  // The loop of a real-time read over what is pending: interprets complete lines
  // one by one (`cada_linea` is called after each with the line and the result)
  // until one completes a position (1), the sentences without a position reach
  // `limite` (0; GLL counts again and the fix's status becomes "no data"), or no
  // complete line is left (-1). A read starts on the first call after 1 or 0.
  using CadaLinea = std::function<void(const std::string& linea, int resultado)>;
  int Siguiente(TDatosGPSActual& fix, const TConfigPuerto& config, int limite, const CadaLinea& cada_linea = {});

  const char* Tipo() const { return tipo_.Text(); }
  int Contador() const { return contador_; }
  bool Acepta_GLL() const { return acepta_gll_; }

  // Waypoint sentences carry the positions of other stations (radios in that mode).
  bool modo_kenwood = false;
  // The lines of a live link go to the program log while the NMEA-log setting is
  // on; a file read as a track is not a link and clears this.
  bool registra = true;

 private:
  void Regla_Profundidad(TDatosGPSActual& fix) const;
  static void Registra_Linea(const char* linea, bool checksum_ok);

  // The received bytes; those before inicio_ are consumed (cut lines are not moved
  // out one by one: the buffer is compacted when new bytes come).
  std::string pendiente_;
  size_t inicio_ = 0;
  DString tipo_;           // of the last line interpreted
  DString tipo_anterior_;  // of the sentence before it
  int contador_ = 0;
  bool acepta_gll_ = true;
  bool leyendo_ = false;
  double ultima_profundidad_ = -1.0;  // metres; >= 0: positions take it as altitude
};
