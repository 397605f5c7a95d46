#pragma once
// TLectorNMEA: the one reader of a text receiver's byte stream into the current fix.
// Bytes are appended as they come (from a port, a capture, a fuzzer); complete lines
// are cut off the front and interpreted by the real-time rules: the sentences of a
// receiver's cycle (position, altitude, speed, course) make one fix, handed over once
// the cycle is complete; the sentences around them (depth, wind, water, instruments,
// satellites) are merged into the same record.
//
// One reader belongs to one link (it lives in the link's port object), so the
// state the rules keep between sentences - whether GLL still counts, the last
// depth, the previous type, the count of sentences without a position - is never
// shared between two receivers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dstring.h"

class TDatosGPSActual;
class TConfigPuerto;
class TSentenciaNMEA;
struct TTipoSentencia;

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
    retenida_.clear();
  }
  int Pendientes() const { return static_cast<int>(pendiente_.size() - inicio_); }
  // The pending input, valid until the next change of the reader.
  std::string_view Pendiente() const { return std::string_view(pendiente_).substr(inicio_); }
  // Whether the pending input holds a line end, and where (-1: none).
  int Fin_De_Linea() const;
  // Cuts the next line (up to and including its line end) off the pending input,
  // its zero bytes made blanks; false when there is no complete line.
  bool Extrae_Linea(std::string& linea);

  // What one line did to the fix.
  enum Resultado : int {
    kSigue = 0,          // merged (or refused): the fix is not complete yet
    kCompleto = 1,       // merged, and the fix is complete: use it now
    kCicloAnterior = 2,  // not merged: the line opens a new cycle, so the fix as it
                         // stands is the previous cycle, complete; use it, then give
                         // the same line again
  };

  // The one entry of a sentence into a fix, whatever its source: parses the line
  // and looks its type up in the sentence table (devices/lectores_nmea.h).
  //
  // A receiver sends several sentences per cycle (RMC, GGA, VTG, GSA ...), each with
  // a part of one fix. They are merged into the fix, and the fix is complete - handed
  // over to be recorded, sent or shown - only once its cycle is:
  //  - when a position sentence opens the next cycle: its time differs from the
  //    cycle's, or its type already came in this cycle from the same talker (a
  //    receiver repeating itself; another talker's copy of the time, as a receiver
  //    of several satellite systems sends one per system, belongs to the cycle);
  //  - as soon as every position sentence and timeless part (VTG) that the receiver
  //    sent in its last whole cycle has come again (so after the first cycle no fix
  //    waits for the next second); a position sentence of the handed-over time that
  //    comes later is merged and waited for from then on, never handed over twice;
  //  - a record of its own (the program's own GGA, another station's waypoint, an
  //    instrument's sentence) is complete at once;
  //  - or when the input ends or falls silent (`Cierra_Ciclo`).
  // The altitude belongs to the cycle: a new cycle starts without one, so a cycle
  // without GGA never shows the previous one's. Satellite texts and instruments are
  // merged as they come. A damaged sentence (checksum mismatch) is refused, and one
  // without a checksum too while the setting "Use_Checksum_NMEA" is on. `Tipo()`
  // then gives the sentence type, "" when refused.
  Resultado Interpreta_Sentencia(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config);
  // One line of a source that hands its lines over one by one (a file, another
  // program's request, an auxiliary port): `entrega` is called for every fix the
  // line completes (a line that opens a cycle may complete the previous one and
  // then, as a record of its own, itself). Answers how many.
  using Entrega = std::function<void(TDatosGPSActual& fix)>;
  int Toma_Linea(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config, const Entrega& entrega);
  // The input ended or fell silent: true when a cycle with a position was pending,
  // which the fix now holds complete.
  bool Cierra_Ciclo();
  // A cycle with a position is merged and not handed over yet.
  bool Ciclo_Pendiente() const { return pendiente_ciclo_; }
  // The source's cycle is known (a whole one was seen), so complete cycles are
  // told without waiting for the next.
  bool Ciclo_Conocido() const { return esperados_ != 0; }
  // The last line was a position sentence of a cycle handed over already, merged
  // into the fix (a source that hands a cycle over before its cycle is known gives
  // the completed fix again: a record of the same time only completes the first).
  bool Parte_Tardia() const { return tardia_; }

  // A real-time read starts: the count of sentences without a position restarts.
  void Empieza_Lectura() { contador_ = 0; }
  // A read ended without a position: GLL counts again.
  void Lectura_Sin_Posicion() { acepta_gll_ = true; }

  // The loop of a real-time read over what is pending: interprets complete lines
  // one by one (`cada_linea` is called after each line merged, with the line and the
  // result) until a fix is complete (1), the sentences without a position reach
  // `limite` (0; GLL counts again and the fix's status becomes "no data"), or no
  // complete line is left (-1). A read starts on the first call after 1 or 0.
  using CadaLinea = std::function<void(const std::string& linea, int resultado)>;
  int Siguiente(TDatosGPSActual& fix, const TConfigPuerto& config, int limite, const CadaLinea& cada_linea = {});

  const char* Tipo() const { return tipo_.Text(); }
  // What the last line changed in the fix (devices/lectores_nmea.h's CambioFix
  // bits; 0 when it was not merged).
  uint32_t Cambios() const { return cambios_; }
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
  // The cycle bookkeeping of a position sentence or a timeless part before it is
  // merged: true when it opens a new cycle while one is pending.
  bool Abre_Ciclo(const TTipoSentencia& tipo, const TSentenciaNMEA& s, TDatosGPSActual& fix);
  // Whether every part the last whole cycle had has come in this one.
  bool Ciclo_Completo() const;
  // A row's sentence was merged into the cycle: the row and its talker are seen.
  void Marca_Visto(const TTipoSentencia& tipo, const TSentenciaNMEA& s);
  // Whether the row (its bit) came from that talker in the cycle.
  bool Visto(uint32_t bit, std::string_view hablante) const;

  // The received bytes; those before inicio_ are consumed (cut lines are not moved
  // out one by one: the buffer is compacted when new bytes come).
  std::string pendiente_;
  size_t inicio_ = 0;
  DString tipo_;           // of the last line interpreted
  uint32_t cambios_ = 0;   // what it changed
  DString tipo_anterior_;  // of the sentence before it
  int contador_ = 0;
  bool acepta_gll_ = true;
  bool leyendo_ = false;
  double ultima_profundidad_ = -1.0;  // metres; >= 0: positions take it as altitude
  // The line given back by Siguiente (it opened a new cycle), taken first next time.
  std::string retenida_;
  // The cycle: its time of day (seconds; < 0 none yet), the table rows seen in it
  // (bits by row), those of the last whole cycle, and whether it holds a position
  // not handed over yet / was handed over already.
  double hora_ciclo_ = -1.0;
  uint32_t vistos_ = 0;
  uint32_t esperados_ = 0;
  // The talkers of each row seen in the cycle (row bit, talker).
  std::vector<std::pair<uint32_t, std::string>> hablantes_;
  bool pendiente_ciclo_ = false;
  bool entregado_ = false;
  bool tardia_ = false;  // the last line was a late part of a cycle handed over
};
