#include "tests/elements/idioma_prueba.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>

#include "core/filenames.h"
#include "services/idioma.h"

namespace prueba {

namespace {

// The sections of the program's file, in its order.
constexpr const char* kSecciones[] = {
    "Windows", "Printer", "Macros",    "ZarerADE", "Competicion", "Opciones",        "Menu",   "Vuelos",
    "Rutas",   "Mapas",   "Balizas",   "Comunicaciones", "Relieves", "Race",         "OLC",    "TrackServer",
    "DaviriRev", "Graphs", "TarvoPocketComm", "Layers", "3D", "Fotos", "Video",
};
constexpr int kEntradas = 400;

std::string Texto(const std::string& seccion, int n) {
  if (seccion == "Windows" && n == 7) return "&Yes";
  if (seccion == "Windows" && n == 8) return "&No";
  return seccion + " " + std::to_string(n);
}

}  // namespace

void Carga_Idioma() {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    std::ofstream f(JoinPath(ProgramDir().Text(), "idioma.def").Text(), std::ios::binary | std::ios::trunc);
    f << "[Idiomas]\n\"English|eng\"\nFINIDIOMA\n";
    for (const char* s : kSecciones) {
      f << "\n[" << s << "]\nnumero=" << kEntradas << "\n";
      for (int n = 0; n < kEntradas; ++n) f << "\"" << Texto(s, n) << "\"\nFINIDIOMA\n";
    }
    f.close();
    DString error;
    ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
  });
}

}  // namespace prueba
