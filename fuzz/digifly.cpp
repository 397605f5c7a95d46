// Digifly instrument bytes: the input as one flight (header and bit-packed
// records) and as a memory dump (the write address, then the ring image whose
// chained flights are walked and decoded). Refusals are errors thrown; nothing
// may read outside the bytes, and every flight of a walked chain lies inside the
// unrolled image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_pr.h"
#include "devices/graviter.h"
#include "fuzz/fuzz_util.h"
#include "tracks/vol_gps.h"

namespace {

// Exactly the bytes given, in pieces of varying size as a port would bring them.
class Piezas : public TFuenteGraviter {
 public:
  Piezas(const uint8_t* b, size_t n) : b_(b, b + n) {}
  int Lee(uint8_t* d, int maximo) override {
    const size_t pieza = 1 + (i_ * 7) % 23;
    const size_t k = std::min({b_.size() - i_, static_cast<size_t>(maximo), pieza});
    if (k > 0) std::memcpy(d, b_.data() + i_, k);
    i_ += k;
    return static_cast<int>(k);
  }

 private:
  std::vector<uint8_t> b_;  // its own copy, so a read past it is caught
  size_t i_ = 0;
};

void Vuelo(const uint8_t* b, size_t n) {
  TVolGPS t(nullptr);
  TCancelacion cancel{0};
  Piezas fuente(b, n);
  try {
    Decodifica_Vuelo_Graviter(fuente, static_cast<long>(n), t, nullptr, cancel);
  } catch (const TErrorPr&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  Vuelo(data, size);
  if (size < 3) return 0;
  // The write address anywhere near the image, so that the walk is reached.
  const uint32_t d = TMemoriaGraviter::kPrimeraDireccion + ((uint32_t{data[0]} << 8 | data[1]) % (size - 2 + 8));
  try {
    const TMemoriaGraviter m(data + 3, size - 3, d);
    for (const TVueloGraviter& v : m.Cadena()) {
      if (v.inicio + v.longitud > m.bytes.size()) std::abort();
      Vuelo(m.bytes.data() + v.inicio, v.longitud);
    }
  } catch (const TErrorPr&) {
  }
  return 0;
}
