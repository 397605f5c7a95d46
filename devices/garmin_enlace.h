#pragma once
// The Garmin serial link: packets (an id and up to 255 data bytes) framed as
// DLE id length data checksum DLE ETX, every DLE inside the frame doubled, and the
// few exchanges every Garmin operation is made of. Every failure is a TErrorPr of
// code 1 (the port's own failures come from the port unchanged).
#include <cstdint>
#include <string>
#include <vector>

#include "core/dstring.h"
#include "core/error_pr.h"

class TRscombase;

// The data bytes of a packet.
using BufferGarmin = std::vector<uint8_t>;

inline constexpr uint8_t kGarminDLE = 0x10;
inline constexpr uint8_t kGarminETX = 0x03;
inline constexpr int kPidAck = 6;
inline constexpr int kPidNak = 21;
// The most data bytes a frame's length byte can announce.
inline constexpr int kMaxDatosGarmin = 255;

class TPaqueteRx {
 public:
  TPaqueteRx() = default;
  // `longitud` data bytes, the first two given (stored when the length reaches them).
  TPaqueteRx(int pid, int longitud, uint8_t b0, uint8_t b1);
  TPaqueteRx(int pid, int longitud, const void* bytes);
  TPaqueteRx(int pid, BufferGarmin bytes) : id(pid), datos(std::move(bytes)) {}

  int Longitud() const { return static_cast<int>(datos.size()); }
  // Equal ids (as 16-bit values) and equal data.
  bool operator==(const TPaqueteRx& o) const;
  bool operator!=(const TPaqueteRx& o) const { return !(*this == o); }

  int id = 0;  // only the low byte travels in a frame
  BufferGarmin datos;
};

// The acknowledgement (or refusal) of packet id `pid`: its id in two bytes.
TPaqueteRx Paquete_ACK(int pid);
TPaqueteRx Paquete_NAK(int pid);
// A command: packet 10 carrying the command number in two bytes.
TPaqueteRx Paquete_Comando(int comando);

// "Pid=<id> datos.len=<length>": the detail of every error that names a packet.
DString Descripcion_Paquete(const TPaqueteRx& p);

// ---- Frames in memory ----
// The bytes on the wire, DLEs doubled. More than kMaxDatosGarmin data bytes
// cannot be framed: TErrorPr code 1.
std::string Trama_Garmin(const TPaqueteRx& p);
// How many more bytes the frame begun in `b` needs (0: complete). Throws on a
// frame that cannot be one (a DLE followed by anything but DLE or ETX, bytes after
// the closing DLE ETX). `b` starts with the opening DLE.
int Faltan_Bytes(const std::string& b);
// The frame without its doubled DLEs.
std::string Quita_DLE_Dobles(const std::string& b);
// Checks an undoubled frame (length, DLE, ETX, checksum) and gives its packet.
TPaqueteRx Analiza_Trama(const std::string& trama);
// A complete frame as read from the wire: undoubled, checked, and a NAK of the
// device turned into its error (Comunicaciones 67).
TPaqueteRx Decodifica_Trama(const std::string& recibido);

// ---- Exchanges on a port ----
// Writes the packet's frame, purging both buffers first with `purga`.
void Envia_Paquete(TRscombase& puerto, const TPaqueteRx& p, bool purga);
// One frame within `timeout_ms` (below 1: the setting Comm_Timeout_Garmin) per read.
// False with `error` filled on a failure of the frame; nothing arriving is "No
// contesta" with the error's flag set to 1.
bool Recibe_Paquete(TRscombase& puerto, TPaqueteRx& p, int timeout_ms, TErrorPr& error);
// The same, throwing the error.
void Recibe_Paquete_O_Lanza(TRscombase& puerto, TPaqueteRx& p, int timeout_ms);
// Sends with purge, then receives one packet within the setting's time-out.
void Envia_Recibe(TRscombase& puerto, const TPaqueteRx& p, TPaqueteRx& respuesta);
// Sends and expects the ACK of the packet; with `segunda` one more packet is read
// when the first answer is something else. Never resends.
void Envia_Con_ACK(TRscombase& puerto, const TPaqueteRx& p, bool segunda);
// Sends `envio` (the ACK of the previous record) without purge and reads the next
// packet in the same step.
void Transrec_Rapido(TRscombase& puerto, TPaqueteRx& respuesta, const TPaqueteRx& envio);
// The host's ACK (or NAK) of packet id `pid`, sent with purge.
void Envia_ACK(TRscombase& puerto, int pid);
void Envia_NAK(TRscombase& puerto, int pid);
