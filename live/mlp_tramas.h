#pragma once
// MLP frames: the binary frame of a batch of positions, its one-line text form,
// and the reader of received frames with its checks and messages.
//
// Frame (every number big-endian): 0x01, body length L (2 bytes), frame type,
// identifier (4 bytes), the records, the XOR of bytes 1 .. L + 2, 0x0F. A frame
// is L + 5 bytes, at most 1023. Records on the wire: time (4), latitude (4),
// longitude (4), altitude (2), then the extra of the type (status byte for 3,
// three input bytes for 8, a zero-filled 256-byte text for 9); inside a mixed
// frame (type 12) each record opens with its own type byte.
#include <cstdint>
#include <vector>

#include "core/dstring.h"
#include "live/mlp_data.h"

// The largest frame, start and end bytes included.
constexpr int kMaximoTramaMLP = 1023;
// Frame types.
constexpr int kTramaMLPPosiciones = 2;
constexpr int kTramaMLPEstado = 3;
constexpr int kTramaMLPEntradas = 8;
constexpr int kTramaMLPTexto = 9;
constexpr int kTramaMLPAcuse = 10;
constexpr int kTramaMLPMixta = 12;
// Kinds of a received buffer (clasifica_respuesta_MLP).
constexpr int kRespuestaNinguna = -1;
constexpr int kRespuestaBinaria = 0;
constexpr int kRespuestaComas = 1;
constexpr int kRespuestaLaipac = 2;
constexpr int kRespuestaExclamacion = 3;

// Builds the frame of `count` records of frame type `tipo` (2, 3, 8, 9 or 12)
// into `trama` (bytes, not a text: it holds zeros). `longitud` gets the frame's
// full size L + 5 whenever the type and records are valid, also when it is too
// large. 1 when built; 0 with `error` set (and `trama` untouched) for another
// frame type, a record type outside 2, 3, 4, 5, 8, 9, 10 in a mixed frame, a
// text of more than 256 characters, or a frame of 1024 bytes or more
// ("Maximum paquet size overflow.").
int genera_trama_MLP(const TMLP_data* registros, int count, uint32_t identificador, DString& trama,
                     int& longitud, int tipo, DString& error);

// The text form for frame types 2 ("dtp=") and 8 ("dio="): per record the
// identifier and time as "%010u", N/S and the absolute latitude "%07d", E/W and
// the absolute longitude "%08d", the altitude "%04d" after a "+" when not
// negative, for type 8 the input bytes "%06x"; a "|" after each record when
// there are two or more. 1 with the text; 0 (text untouched) for another type.
int genera_texto_MLP(const TMLP_data* registros, int count, uint32_t identificador, DString& texto, int tipo);

// Total bytes of the binary frame that `buffer` begins: 0 while fewer than the
// three bytes that give it have come, -1 when the buffer does not start a
// binary frame. A receiver waits until it holds this many bytes.
int bytes_trama_MLP(const uint8_t* buffer, int longitud);

// Classifies a received buffer (`tipo_respuesta` gets one of the kinds above)
// and decodes a binary frame's records into `salida`. 1 when it was a whole,
// sound binary frame of a known type; 0 with `error` set otherwise: "NO BOM"
// (followed by the kind's message) when it is no binary frame, "NO EOM",
// "NO CHK", "NO TYPE MSG", a record message of lee_registros_MLP, or
// "Incomplete frame" for a buffer shorter than the frame it starts. Reads no
// byte at or past `longitud`.
int clasifica_respuesta_MLP(const uint8_t* buffer, int longitud, uint32_t& identificador, DString& error,
                            std::vector<TMLP_data>& salida, int& tipo_respuesta);

// Decodes the records of one frame: `cuerpo` holds its L bytes from the type
// byte on, `tipo` is that type. An acknowledgement (10) gives one record of type
// 10. 1 with `salida` replaced by the records and `identificador` set; 0 with
// `error` set and `salida` untouched when a record is cut short or a mixed
// frame holds an unknown record type.
int lee_registros_MLP(const uint8_t* cuerpo, int longitud, int tipo, uint32_t& identificador, DString& error,
                      std::vector<TMLP_data>& salida);
