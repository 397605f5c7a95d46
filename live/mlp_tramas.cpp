#include "live/mlp_tramas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Names unique in the layer: its files are compiled a batch at a time.

constexpr int kBytesPosicionMLP = 14;  // time, latitude, longitude, altitude
constexpr int kBytesTextoMLP = 256;
constexpr uint8_t kInicioMLP = 0x01;
constexpr uint8_t kFinMLP = 0x0F;

// Bytes after the 14 of a position, by record type; -1 for a type no record has.
int ExtraMLP(int tipo) {
  switch (tipo) {
    case 2: case 4: case 5: case 10: return 0;
    case 3: return 1;
    case 8: return 3;
    case 9: return kBytesTextoMLP;
    default: return -1;
  }
}

bool TextoCabeMLP(const TMLP_data& r) { return ::memchr(r.texto, '\0', kBytesTextoMLP + 1) != nullptr; }

void PonBE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PonBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
uint32_t LeeBE16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t LeeBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Writes one record (its 14 bytes and the extra of `tipo`) at p; gives the end.
uint8_t* EscribeRegistroMLP(uint8_t* p, const TMLP_data& r, int tipo) {
  PonBE32(p, r.tiempo);
  PonBE32(p + 4, static_cast<uint32_t>(r.latitud));
  PonBE32(p + 8, static_cast<uint32_t>(r.longitud));
  PonBE16(p + 12, static_cast<uint16_t>(r.altitud));
  p += kBytesPosicionMLP;
  if (tipo == 3) {
    *p++ = r.estado;
  } else if (tipo == 8) {
    std::memcpy(p, r.entradas, 3);
    p += 3;
  } else if (tipo == 9) {
    const size_t n = std::strlen(r.texto);  // at most 256: checked before
    std::memcpy(p, r.texto, n);
    std::memset(p + n, 0, kBytesTextoMLP - n);
    p += kBytesTextoMLP;
  }
  return p;
}

// The body length L of the frame, computed in 64 bits so that no count cuts
// it; -1 (with the error) for a record the frame cannot carry.
long long LongitudCuerpoMLP(const TMLP_data* registros, int count, int tipo, DString& error) {
  long long l = 5;
  if (tipo == kTramaMLPMixta) {
    for (int i = 0; i < count; ++i) {
      const int extra = ExtraMLP(registros[i].tipo);
      if (extra < 0) {
        error = "Record type not valid in a mixed frame.";
        return -1;
      }
      l += 1 + kBytesPosicionMLP + extra;
    }
  } else {
    l += static_cast<long long>(count) * (kBytesPosicionMLP + ExtraMLP(tipo));
  }
  if (tipo == kTramaMLPTexto || tipo == kTramaMLPMixta) {
    for (int i = 0; i < count; ++i) {
      if ((tipo == kTramaMLPTexto || registros[i].tipo == kTramaMLPTexto) && !TextoCabeMLP(registros[i])) {
        error = "Text longer than 256 characters.";
        return -1;
      }
    }
  }
  return l;
}

}  // namespace

int genera_trama_MLP(const TMLP_data* registros, int count, uint32_t identificador, DString& trama,
                     int& longitud, int tipo, DString& error) {
  if (tipo != 2 && tipo != 3 && tipo != 8 && tipo != 9 && tipo != kTramaMLPMixta) {
    error = "Frame type not supported.";
    return 0;
  }
  if (count < 0 || (count > 0 && registros == nullptr)) {
    error = "No records.";
    return 0;
  }
  const long long l = LongitudCuerpoMLP(registros, count, tipo, error);
  if (l < 0) return 0;
  // The full size, before anything is cut to the 16-bit length field.
  const long long total = l + 5;
  longitud = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
  if (total > kMaximoTramaMLP) {
    error = "Maximum paquet size overflow.";
    return 0;
  }
  uint8_t b[kMaximoTramaMLP] = {0};
  b[0] = kInicioMLP;
  PonBE16(b + 1, static_cast<uint32_t>(l));
  b[3] = static_cast<uint8_t>(tipo);
  PonBE32(b + 4, identificador);
  uint8_t* p = b + 8;
  for (int i = 0; i < count; ++i) {
    const int t = tipo == kTramaMLPMixta ? registros[i].tipo : tipo;
    if (tipo == kTramaMLPMixta) *p++ = static_cast<uint8_t>(t);
    p = EscribeRegistroMLP(p, registros[i], t);
  }
  uint8_t x = 0;
  for (long long i = 1; i <= l + 2; ++i) x ^= b[i];
  b[l + 3] = x;
  b[l + 4] = kFinMLP;
  trama.Clear();
  trama.WriteAt(0, b, static_cast<int>(total));
  trama.At(static_cast<int>(total)) = '\0';
  return 1;
}

int genera_texto_MLP(const TMLP_data* registros, int count, uint32_t identificador, DString& texto, int tipo) {
  if (tipo != kTramaMLPPosiciones && tipo != kTramaMLPEntradas) return 0;
  DString t(tipo == kTramaMLPPosiciones ? "dtp=" : "dio=");
  t.Reserve(4 + count * 60);
  for (int i = 0; i < count; ++i) {
    const TMLP_data& r = registros[i];
    char campo[96];
    const long long lat = std::llabs(static_cast<long long>(r.latitud));
    const long long lon = std::llabs(static_cast<long long>(r.longitud));
    int n = std::snprintf(campo, sizeof campo, "%010u%010u%c%07lld%c%08lld%s%04d", identificador, r.tiempo,
                          r.latitud >= 0 ? 'N' : 'S', lat, r.longitud >= 0 ? 'E' : 'W', lon,
                          r.altitud >= 0 ? "+" : "", static_cast<int>(r.altitud));
    if (tipo == kTramaMLPEntradas)
      n += std::snprintf(campo + n, sizeof campo - static_cast<size_t>(n), "%06x",
                         static_cast<unsigned>(r.entradas[0]) << 16 | static_cast<unsigned>(r.entradas[1]) << 8 |
                             r.entradas[2]);
    if (count >= 2) campo[n++] = '|';
    campo[n] = '\0';
    t += campo;
  }
  texto = t;
  return 1;
}

int bytes_trama_MLP(const uint8_t* buffer, int longitud) {
  if (longitud <= 0) return 0;
  if (buffer[0] != kInicioMLP) return -1;
  if (longitud < 3) return 0;
  return static_cast<int>(LeeBE16(buffer + 1)) + 5;
}

int lee_registros_MLP(const uint8_t* cuerpo, int longitud, int tipo, uint32_t& identificador, DString& error,
                      std::vector<TMLP_data>& salida) {
  if (tipo == kTramaMLPAcuse) {
    salida.assign(1, TMLP_data());
    salida[0].tipo = kTramaMLPAcuse;
    return 1;
  }
  if (longitud < 5) {
    error = "error data size not correct.";
    return 0;
  }
  // First the sizes and types of every record, so that a refused frame leaves
  // the list untouched; then the records, into the list's own room.
  int cuenta = 0;
  for (int p = 5; p < longitud; ++cuenta) {
    int t = tipo;
    if (tipo == kTramaMLPMixta) {
      t = cuerpo[p++];
      if (ExtraMLP(t) < 0) {
        error = "CMP capsuled incorrect.";
        return 0;
      }
    }
    const char* falta = nullptr;
    if (p + 8 > longitud) falta = "error data size not correct (2).";
    else if (p + 12 > longitud) falta = "error data size not correct (3).";
    else if (p + kBytesPosicionMLP > longitud) falta = "error data size not correct (2).";
    else if (p + kBytesPosicionMLP + ExtraMLP(t) > longitud) falta = "error data size not correct.";
    if (falta != nullptr) {
      error = falta;
      return 0;
    }
    p += kBytesPosicionMLP + ExtraMLP(t);
  }
  identificador = LeeBE32(cuerpo + 1);
  salida.resize(static_cast<size_t>(cuenta));
  int p = 5;
  for (TMLP_data& r : salida) {
    const int t = tipo == kTramaMLPMixta ? cuerpo[p++] : tipo;
    r.nombre.Clear();
    r.tipo = static_cast<uint8_t>(t);
    r.tiempo = LeeBE32(cuerpo + p);
    r.latitud = static_cast<int32_t>(LeeBE32(cuerpo + p + 4));
    r.longitud = static_cast<int32_t>(LeeBE32(cuerpo + p + 8));
    r.altitud = static_cast<int16_t>(LeeBE16(cuerpo + p + 12));
    p += kBytesPosicionMLP;
    r.estado = t == 3 ? cuerpo[p] : 0;
    if (t == 8) std::memcpy(r.entradas, cuerpo + p, 3);
    else std::memset(r.entradas, 0, 3);
    if (t == 9) {
      std::memcpy(r.texto, cuerpo + p, kBytesTextoMLP);
      r.texto[kBytesTextoMLP] = '\0';
    } else {
      std::memset(r.texto, 0, sizeof r.texto);
    }
    p += ExtraMLP(t);
  }
  return 1;
}

int clasifica_respuesta_MLP(const uint8_t* buffer, int longitud, uint32_t& identificador, DString& error,
                            std::vector<TMLP_data>& salida, int& tipo_respuesta) {
  tipo_respuesta = kRespuestaNinguna;
  if (buffer == nullptr || longitud <= 0) {
    error = "NO BOM. no protocol";
    return 0;
  }
  if (buffer[0] != kInicioMLP) {
    const void* fin = buffer + longitud;
    const auto contiene = [&](const char* s, int desde) {
      const size_t n = std::strlen(s);
      for (const uint8_t* q = buffer + desde; q + n <= fin; ++q)
        if (std::memcmp(q, s, n) == 0) return true;
      return false;
    };
    if (buffer[0] >= '0' && buffer[0] <= '9' && contiene(",$", 0)) {
      tipo_respuesta = kRespuestaComas;
      error = "NO BOM. No NMEA";
    } else if (buffer[0] > '#' && contiene("AVRMC", 1)) {
      tipo_respuesta = kRespuestaLaipac;
      error = "NO BOM. No Laipac";
    } else if (buffer[longitud - 1] == '!') {
      tipo_respuesta = kRespuestaExclamacion;
      error = "NO BOM. No NMEA";
    } else {
      error = "NO BOM. no protocol";
    }
    return 0;
  }
  tipo_respuesta = kRespuestaBinaria;
  const int total = bytes_trama_MLP(buffer, longitud);
  if (total == 0 || longitud < total) {
    error = "Incomplete frame";
    return 0;
  }
  const int l = total - 5;
  if (buffer[l + 4] != kFinMLP) {
    error = "NO EOM";
    return 0;
  }
  uint8_t x = 0;
  for (int i = 1; i <= l + 2; ++i) x ^= buffer[i];
  if (x != buffer[l + 3]) {
    error = "NO CHK";
    return 0;
  }
  const int tipo = l >= 1 ? buffer[3] : -1;
  if (tipo != 2 && tipo != 3 && tipo != 8 && tipo != 9 && tipo != kTramaMLPAcuse && tipo != kTramaMLPMixta) {
    error = "NO TYPE MSG";
    return 0;
  }
  return lee_registros_MLP(buffer + 3, l, tipo, identificador, error, salida);
}
