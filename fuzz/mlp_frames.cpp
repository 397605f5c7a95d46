// Received MLP answers through the reader, as every prefix a receiver may hold
// while bytes arrive: no read past the bytes given, a refused buffer leaves the
// records and the identifier as they were, and a frame that reads back builds
// again into a frame of the same size when its type is one the builder makes:
// the same bytes, unless a text held bytes after its end (the builder zero-fills).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "live/mlp_tramas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // A buffer of exactly the input's length, so that a read past it is caught.
  for (size_t n : {size, size / 2, size > 0 ? size - 1 : 0}) {
    std::vector<uint8_t> b(data, data + n);
    std::vector<TMLP_data> out(2);
    uint32_t id = 0xABCDEF01u;
    int kind = -7;
    DString error;
    const int ok = clasifica_respuesta_MLP(b.data(), static_cast<int>(n), id, error, out, kind);
    if (ok == 0) {
      if (out.size() != 2 || id != 0xABCDEF01u || error.IsEmpty()) std::abort();
      continue;
    }
    if (kind != kRespuestaBinaria || b.empty()) std::abort();
    const int tipo = b[3];
    const int total = bytes_trama_MLP(b.data(), static_cast<int>(n));
    if (tipo == kTramaMLPAcuse || total > kMaximoTramaMLP) continue;
    DString trama;
    int len = 0;
    if (genera_trama_MLP(out.data(), static_cast<int>(out.size()), id, trama, len, tipo, error) != 1) std::abort();
    if (len != total) std::abort();
    bool textos = false;
    for (const TMLP_data& r : out) textos = textos || r.tipo == kTramaMLPTexto;
    if (!textos && std::memcmp(trama.Text(), b.data(), static_cast<size_t>(len)) != 0) std::abort();
  }
  return 0;
}
