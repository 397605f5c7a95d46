#pragma once
// The flight memory of the Digifly instruments: the 10-byte flight header, the
// bit-packed delta records that follow it, and the chain that links the flights of
// a memory dump. Every length is checked against the bytes that are there before a
// field is read: device bytes never make a read leave its buffer.
#include <cstdint>
#include <vector>

#include "devices/protocolo.h"

class TEventoGPS;
class TVolGPS;
class TPuntVol;

// Bytes of a flight header, and the most bytes one record can take.
inline constexpr int kCabeceraGraviter = 10;
inline constexpr int kRegistroMaximoGraviter = 19;

struct TCabeceraGraviter {
  int dia = 0, mes = 0, anyo = 0;  // anyo: the full year
  int hora = 0, minuto = 0;
  int tipo = 0;       // 3: records carry positions; 2: records give no point
  int registros = 0;
};
// Reads the header at `b` (kCabeceraGraviter bytes).
TCabeceraGraviter Lee_Cabecera_Graviter(const uint8_t* b);

// The running values of a flight, as the records leave them.
struct TValoresGraviter {
  int32_t altitud = 0;         // metres
  int32_t vario = 0;           // tenths of m/s
  int32_t velocidad_aire = 0;  // km/h
  int32_t rumbo = 0;
  int32_t tiempo = 0;          // seconds of the day (may pass 86400)
  int32_t velocidad = 0;       // ground speed, km/h
  double lat = 0.0, lon = 0.0; // radians
  // Of the last record: it carried a position; it stands for two points.
  bool posicion = false;
  bool dos_puntos = false;
};

// The length in bytes of the record that starts at `b`, given the `n` bytes there;
// 0 when they do not reach far enough to show its flags.
int Longitud_Registro_Graviter(const uint8_t* b, int n, int tipo);
// Applies the record at `b` (its whole length present) to the running values.
void Decodifica_Registro_Graviter(const uint8_t* b, int tipo, TValoresGraviter& v);

// Where the bytes of one flight come from: the port, or a memory image.
class TFuenteGraviter {
 public:
  virtual ~TFuenteGraviter() = default;
  // Up to `maximo` bytes into `destino`; their count, 0 when none came.
  virtual int Lee(uint8_t* destino, int maximo) = 0;
};

// Decodes one flight from `fuente` (at most `limite` bytes; negative: no limit)
// into `track`, whose points are appended under its lock. Throws TErrorPr with the
// reason when the bytes end inside the header or a record; a cancel stops it
// between records, keeping what was read.
void Decodifica_Vuelo_Graviter(TFuenteGraviter& fuente, long limite, TVolGPS& track, TEventoGPS* evento,
                               const TCancelacion& cancel);

// One flight of a memory image: its bytes (header and records) in the unrolled image.
struct TVueloGraviter {
  size_t inicio = 0;
  size_t longitud = 0;
};
// A memory dump's image, unrolled at the write address so that the flights that
// wrapped round the ring read in one piece.
struct TMemoriaGraviter {
  static constexpr uint32_t kPrimeraDireccion = 1700;  // address of image byte 0
  static constexpr uint32_t kFinCadena = 0xAAFFFF;     // a pointer at or above ends the chain
  static constexpr int kMaximoVuelos = 11000;          // more than the biggest memory can chain

  // `imagen`: the memory bytes (without the trailing '*', check byte and 2 bytes);
  // `d`: the instrument's write address. Throws "Error Graviter 18" when d lies
  // outside the image.
  TMemoriaGraviter(const uint8_t* imagen, size_t n, uint32_t d);
  // The flights from the write address on, in chain order. Throws "Error Graviter 15"
  // for a pointer that goes backwards, "Error Graviter 18" for one or a flight that
  // leaves the image, "Error Graviter 19" past kMaximoVuelos flights.
  std::vector<TVueloGraviter> Cadena() const;

  std::vector<uint8_t> bytes;  // the image, then its part before d once more
  size_t tamanyo = 0;          // the image's size
  uint32_t d = 0;
};
