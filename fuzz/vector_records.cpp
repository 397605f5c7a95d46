// The binary readers of vector maps from memory: the first byte picks the
// reader (a polyline record of a version, geographic or UTM points, or a
// binary layer block) and the rest is its input. A record read whole is
// written back and reads again the same; a refused one leaves an error text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "services/fichero_datos.h"
#include "vector/capa_polilineas.h"
#include "vector/polilinea.h"

namespace {

void Polilinea(const std::string& bytes, int version, bool geograficas) {
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(), static_cast<int64_t>(bytes.size()));
  f.SetLeadingValue(version);
  TPolilineaVectorial p;
  DString error;
  if (!p.Lee_Binario(f, geograficas, version, error)) {
    if (error.IsEmpty()) std::abort();
    return;
  }
  TFicheroQJXdatos w(TFicheroQJX::kWrite | TFicheroQJX::kBinary, 1000);
  w.SetLeadingValue(version);
  if (!p.Guarda_Binario(w, geograficas, version)) std::abort();
  int64_t n = 0;
  char* copia = w.DetachBuffer(n);
  TFicheroQJXdatos r(TFicheroQJX::kRead | TFicheroQJX::kBinary, copia, n);
  r.SetLeadingValue(version);
  TPolilineaVectorial q;
  if (!q.Lee_Binario(r, geograficas, version, error) || q.Num_Puntos() != p.Num_Puntos()) std::abort();
  std::free(copia);
  p.Detecta_Partes();
  p.Area();
}

void Capas(const std::string& bytes) {
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(), static_cast<int64_t>(bytes.size()));
  TCapasPolilineas capas;
  DString error;
  if (!capas.Lee_Binario(f, error, nullptr) && error.IsEmpty()) std::abort();
  TFicheroQJXdatos w(TFicheroQJX::kWrite | TFicheroQJX::kBinary, 1000);
  capas.Guarda_Binario(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int que = data[0];
  if (que >= 0xF0) Capas(bytes);
  else Polilinea(bytes, que % 30, (que & 0x80) == 0);
  return 0;
}
