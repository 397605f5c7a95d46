// Answers of the live-tracking service through the item reader: every record
// it adds carries the source's code, a "B" report that reads back lies on the
// globe, and an answer without its server time is refused.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/datos_gps_actual.h"
#include "devices/respuesta_vtr.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool listo = (fuzz::LoadEnvironment(), true);
  (void)listo;
  if (size > 8192) return 0;
  const std::string texto(reinterpret_cast<const char*>(data), size);
  const auto items = Divide_Items(texto, true);
  for (const std::string& i : items)
    if (i.empty() || i.find('&') != std::string::npos) std::abort();
  for (bool nombres : {false, true}) {
    LoteDatosGPSActual lote;
    TLecturaVTR l;
    DString error;
    const bool ok = Lee_Respuesta(items, lote, "Brod", nombres, l, error);
    if (ok != l.hay_f || (!ok && error.IsEmpty())) std::abort();
    for (int k = 0; k < lote.Count(); ++k) {
      const TDatosGPSActual& r = lote.At(k);
      if (lote.Count() > l.registros + 1) std::abort();
      if (k + l.registros >= lote.Count() && r.protocol_code.Compare("Brod") != 0) std::abort();
      if (r.altitude && (std::fabs(r.position.lat) > 90.0001 || std::fabs(r.position.lon) > 180.0001)) std::abort();
    }
  }
  for (const std::string& i : items) {
    TInformeB b;
    if (Lee_Informe_B(i, b) && (i.size() < 41 || std::fabs(b.lat) > 90 || std::fabs(b.lon) > 180)) std::abort();
  }
  return 0;
}
