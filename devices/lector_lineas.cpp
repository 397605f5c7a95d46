/*
 * Collects port reads in the port's own lector_nmea until a line end is pending, then takes one
 * line out. Bytes that came after that end stay there for the next call, so successive calls lose
 * nothing between lines. If the wait runs out, the unfinished text is returned as the line.
 */
#include "devices/lector_lineas.h"

#include <algorithm>
#include <vector>

#include "core/error_pr.h"
#include "devices/puerto_com.h"
#include "services/idioma.h"

namespace {

// Longer than any line of the protocols: bytes without a line end past this are
// not a dialogue line, and waiting on would only grow them.
constexpr int kMaxLinea = 4096;

}  // namespace

int Lee_Linea_Completa(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias, int espera_ms, int trozo,
                       TCuentaLecturas* cuenta) {
  TLectorNMEA& lector = puerto.lector_nmea;
  if (trozo <= 0) trozo = kTrozoLinea;
  // Noted before the loop, whose reads change both conditions; a line already pending is not
  // counted as a read.
  const bool espera = lector.Fin_De_Linea() < 0 && lector.Pendientes() < kMaxLinea;
  std::vector<char> buf;
  for (int vacia = 0; lector.Fin_De_Linea() < 0 && lector.Pendientes() < kMaxLinea && vacia < std::max(vacias, 1);) {
    if (buf.empty()) buf.resize(static_cast<size_t>(trozo));
    const int n = puerto.ReadAvailable(espera_ms, buf.data(), trozo, true);
    if (n > 0) {
      lector.Anyade(buf.data(), static_cast<size_t>(n));
      vacia = 0;
    } else {
      ++vacia;
    }
  }
  const bool con_fin = lector.Fin_De_Linea() >= 0;
  if (espera && cuenta != nullptr && (con_fin || lector.Pendientes() > 0 || !lanza)) {
    ++cuenta->reads;
    if (con_fin) ++cuenta->lines;
  }
  if (lector.Extrae_Linea(linea)) {
    linea.pop_back();
    return static_cast<int>(linea.size());
  }
  if (lector.Pendientes() == 0) {
    linea.clear();
    if (lanza)
      LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 1).Text(), LanguageText("Comunicaciones", 125).Text());
    return -1;
  }
  linea.assign(lector.Pendiente());
  // Emptied so that this partial text is not returned again at the head of the next line.
  lector.Vacia();
  return static_cast<int>(linea.size());
}
