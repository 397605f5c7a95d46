#pragma once
// The binary packets of MLR receivers and loggers in transfer mode, and the
// "$PMLR" command sentences that start and steer them.
//
// A packet: 0x8B, packet number, kind ('T' track, 'W' waypoints, 'R' routes),
// sub-kind (1 or 2), then a mark ("DE" + "BUT" starts a transfer, "FI" + "N" ends
// it) or 0 and the number of records that follow, each of fixed size, with 4
// trailing bytes. Records are big-endian.
//
// Every length is checked before a byte is taken: a packet is decoded only from
// the bytes it announced and that arrived.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TPuntVol;
class TBaliza;

// One record's bytes as received.
struct TDatoMLR {
  static constexpr int kTamTrack = 18;
  static constexpr int kTamBaliza = 22;
  uint8_t bytes[kTamBaliza] = {};
  int longitud = 0;
};

class TPaqueteMLR {
 public:
  static constexpr int kInicio = 1, kDatos = 2, kFin = 3;

  int numero = 0;     // kept, not checked
  char tipo = 0;      // 'T', 'W' or 'R'
  int sub_tipo = 0;   // 1 or 2
  int papel = 0;      // kInicio, kDatos, kFin (0 before the first)
  // Emptied at every data packet.
  VectorP<TDatoMLR> datos{30, 30, true};

  // "npaq=.. TX=.. tipoMsg=.. numdatos=..", for error details.
  DString Descripcion() const;
  // The size of one record of a packet of this kind.
  int Tam_Registro() const { return tipo == 'T' ? TDatoMLR::kTamTrack : TDatoMLR::kTamBaliza; }
};

// Where packet bytes come from (the port at the transfer baud, or memory).
class TFuenteMLR {
 public:
  virtual ~TFuenteMLR() = default;
  // Up to n bytes within the read time-out; the count that came.
  virtual int Lee(uint8_t* destino, int n) = 0;
  // The user cancelled the transfer.
  virtual bool Cancelado() const = 0;
};

// Reads one packet into `p`. With `primero` a header that starts late is found
// again inside the 6 bytes read; otherwise a first byte other than 0x8B is an
// error. A short or foreign header is waited past (until cancelled: the
// cancel error). Throws a damaged packet's TErrorPr for a damaged packet.
void Lee_Paquete_MLR(TFuenteMLR& fuente, bool primero, TPaqueteMLR& p);
// Throws the language's "damaged packet" error; the detail is `codigo` (which
// check failed, for support) and `detalle` (the packet's bytes or description).
[[noreturn]] void Paquete_MLR_Danyado(const char* codigo, const char* detalle = nullptr);
// Reads packets until the start packet of `tipo`, then its trailing bytes.
void Espera_Inicio_MLR(TFuenteMLR& fuente, char tipo, TPaqueteMLR& p);

// A track record into a point: time, position (moved from datum 0 to the current
// one), altitude to the position and to the GPS altitude, or with `barometrica`
// to the barometric one, validity (low four bits) and the status value (high four
// bits) from the status byte.
void Lee_Punto_MLR(const TDatoMLR& d, TPuntVol& punto, bool barometrica);
// A waypoint record: name (0x19 is a space; trimmed), position, altitude.
void Lee_Baliza_MLR(const TDatoMLR& d, TBaliza& baliza);

// The "$PMLR" sentence checksum: the sum of the character codes of `texto`, which
// ends at the last ',' before the checksum, as four upper-case hex digits.
DString Checksum_PMLR(const char* texto);
// `texto` + its checksum + CR LF.
DString Sentencia_PMLR(const char* texto);
