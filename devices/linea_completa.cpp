#include "devices/linea_completa.h"

#include <algorithm>

#include "devices/puerto_com.h"

namespace {

// Longer than any sentence of the protocols: bytes without a line end past this
// are not a dialogue line.
constexpr int kMaxLinea = 4096;

void Quita_Fin(std::string& linea) {
  while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.pop_back();
}

}  // namespace

bool Lee_Linea_Completa(TPuertoCom& puerto, std::string& linea, int espera_ms, int vacias) {
  TLectorNMEA& lector = puerto.lector_nmea;
  char buf[1024];
  for (int vacia = 0; lector.Fin_De_Linea() < 0 && lector.Pendientes() < kMaxLinea && vacia < std::max(vacias, 1);) {
    const int n = puerto.ReadAvailable(espera_ms, buf, static_cast<int>(sizeof buf), false);
    if (n > 0) {
      lector.Anyade(buf, static_cast<size_t>(n));
      vacia = 0;
    } else {
      ++vacia;
    }
  }
  const bool entera = lector.Extrae_Linea(linea);
  if (!entera) {
    linea.assign(lector.Pendiente());
    lector.Vacia();
  }
  Quita_Fin(linea);
  return entera;
}
