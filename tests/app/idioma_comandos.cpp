/*
 * Writes a complete language file from two small tables and loads it, so that tests can compare
 * captions with known texts. Carga_Idioma answers the writer entry by entry through a callback,
 * and Configura runs only afterwards, because it has to load the file just written.
 */
#include "tests/app/idioma_comandos.h"

#include <gtest/gtest.h>

#include <map>
#include <cstdio>
#include <string>

#include "core/filenames.h"
#include "services/idioma.h"
#include "tests/common/language_file.h"

namespace comandos_prueba {

namespace {

struct Texto {
  const char* seccion;
  int n;
  const char* texto;
};
constexpr Texto kTextos[] = {
    {"Menu", 28, "Zoom &in"},
    {"Menu", 1, "Save && e&xit"},
    {"Menu", 5, "&open a map"},
    {"Menu", 40, "&About..."},
    {"Menu", 110, "Separator"},
    {"Vuelos", 78, "&Replay"},
    {"Vuelos", 79, "&Pause"},
    {"Vuelos", 80, "Play && stop"},
    {"DaviriRev", 58, "&Odometer"},
    {"DaviriRev", 37, "GPS &source"},
    {"DaviriRev", 138, "Second line's &fields..."},
    {"3D", 6, "Tilt"},
    {"Printer", 6, "&Print"},
    {"ZarerADE", 49, "newer than this program"},
    {"ZarerADE", 50, "Cannot open %s"},
};

// Key lines of the common buttons, as the program's file names them.
const std::map<int, std::pair<const char*, const char*>> kBotones = {
    {14, {"&Agregar", "&Add"}},
    {15, {"&Quitar", "&Remove"}},
};

// A failed ASSERT leaves only this function: the failure is recorded, but Carga_Idioma still
// returns normally to its caller.
void Configura() {
  std::remove(JoinPath(ProgramDir().Text(), "IDIOMA.FST").Text());
  DString error;
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
}

}  // namespace

void Carga_Idioma() {
  std::map<std::pair<std::string, int>, std::string> textos;
  // Of two rows with the same section and number, the later one wins.
  for (const Texto& t : kTextos) textos[{t.seccion, t.n}] = t.texto;
  testenv::WriteLanguageFile(JoinPath(ProgramDir().Text(), "idioma.def").Text(), 400,
                             [&](const std::string& s, int n) {
                               testenv::LanguageEntry e;
                               if (auto t = textos.find({s, n}); t != textos.end()) e.text = t->second;
                               // The table holds the key first and the translation second, and the
                               // entry takes them the other way round: ("Windows", 14) becomes
                               // "&Add" with "&Agregar".
                               if (auto b = kBotones.find(n); s == "Windows" && b != kBotones.end())
                                 e = {b->second.second, b->second.first};
                               return e;
                             });
  Configura();
}

}  // namespace comandos_prueba
