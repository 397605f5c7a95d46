// The fast vector tile reader from memory: the first byte gives the version
// the map would give (its low 4 bits) and the storage mode (bit 4); the rest
// is the stored tile. A tile read whole answers its queries inside its arrays.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "services/fichero_datos.h"
#include "vector/dib_vect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(), static_cast<int64_t>(bytes.size()));
  TDibVect t;
  DString error;
  if (!t.Lee_Empaquetado(f, (data[0] >> 4) & 1, nullptr, data[0] & 0x0F, error)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  for (int i = 0; i < t.Num_Polilineas(); ++i) {
    const TPolilineaFast& p = t.Polilinea(i);
    if (p.primero < 0 || p.primero + p.Num_Puntos() > t.Num_Puntos()) std::abort();
    if (const char* n = t.Nombre(i)) (void)std::string(n);
  }
  int indice = -1;
  double vertice = 0;
  if (t.Num_Puntos() > 0) t.Polilinea_Cercana(vector2D(t.Punto(0).x, t.Punto(0).y), indice, vertice);
  (void)t.Memoria();
  return 0;
}
