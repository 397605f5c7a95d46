// A stand-in for the external waypoint dialog library: its edit entry renames
// the waypoint in the text it gets, its delete entry keeps the text. Built as
// "dlldlg.so"; with SIN_ENTRADAS it has neither entry.
#include <cstdint>
#include <cstring>
#include <string>

#define EXPORTA extern "C" __attribute__((visibility("default")))

namespace {
int respuesta = 1;
int llamadas_edicion = 0;
std::string ultima_borrada;
}  // namespace

// Controls and records for the test, reached through the library's own symbols.
EXPORTA void Prueba_Pon_Respuesta(int r) { respuesta = r; }
EXPORTA int Prueba_Llamadas_Edicion() { return llamadas_edicion; }
EXPORTA const char* Prueba_Ultima_Borrada() { return ultima_borrada.c_str(); }

#ifndef SIN_ENTRADAS
EXPORTA int Func_Edit_Waypoint(void*, uint32_t, char* buffer) {
  ++llamadas_edicion;
  // "W  <name> <rest>": the name becomes NUEVO.
  std::string linea(buffer);
  if (linea.rfind("W  ", 0) != 0) return 0;
  const size_t fin = linea.find(' ', 3);
  if (fin == std::string::npos) return 0;
  linea.replace(3, fin - 3, "NUEVO");
  if (respuesta != 0) std::memcpy(buffer, linea.c_str(), linea.size() + 1);
  return respuesta;
}

EXPORTA void Func_Del_Waypoint(const char* buffer) { ultima_borrada = buffer; }
#endif
