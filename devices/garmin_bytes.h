#pragma once
// Little-endian fields of Garmin records, and the length check every decoder makes
// before it reads one.
#include <cstdint>
#include <cstring>

#include "core/dstring.h"
#include "core/error_pr.h"
#include "core/little_endian.h"
#include "devices/garmin_enlace.h"
#include "services/idioma.h"

namespace garmin_bytes {

inline uint16_t U16(const uint8_t* p) { return LeU16(p); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) { return LeU32(p); }
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
inline float F32(const uint8_t* p) {
  const uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline double F64(const uint8_t* p) {
  const uint64_t u = U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}
inline void PonU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PonI16(uint8_t* p, int16_t v) { PonU16(p, static_cast<uint16_t>(v)); }
inline void PonU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PonI32(uint8_t* p, int32_t v) { PonU32(p, static_cast<uint32_t>(v)); }
inline void PonF32(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PonU32(p, u);
}

// A record of number `numero` needs `minimo` bytes; a shorter packet is refused
// before any field is read.
inline void Exige(const BufferGarmin& d, int minimo, int numero) {
  if (static_cast<int>(d.size()) >= minimo) return;
  DString d_numero;
  d_numero.AppendInt(numero);
  const DString m = FormatLanguageText(LanguageText("Comunicaciones", 156).Text(), d_numero.Text());
  DString detalle = "datos.len=";
  detalle.AppendInt(static_cast<int>(d.size()));
  LanzaError(TErrorPr::kFailed, m.Text(), detalle.Text());
}

}  // namespace garmin_bytes
