#include "devices/lector_lineas.h"

#include <algorithm>

#include "core/error_pr.h"
#include "devices/puerto_com.h"
#include "services/idioma.h"

int Lee_Linea_Completa(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias, int espera_ms) {
  TLectorNMEA& lector = puerto.lector_nmea;
  char buf[4096];
  for (int vacia = 0; lector.Fin_De_Linea() < 0 && vacia < std::max(vacias, 1);) {
    const int n = puerto.ReadAvailable(espera_ms, buf, static_cast<int>(sizeof buf), true);
    if (n > 0) {
      lector.Anyade(buf, static_cast<size_t>(n));
      vacia = 0;
    } else {
      ++vacia;
    }
  }
  if (lector.Extrae_Linea(linea)) {
    linea.pop_back();
    return static_cast<int>(linea.size());
  }
  if (lector.Pendientes() == 0) {
    if (lanza)
      LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 1).Text(), " Se han dejado de recibir paquetes");
    linea.clear();
    return -1;
  }
  linea.assign(lector.Pendiente());
  lector.Vacia();
  return static_cast<int>(linea.size());
}
