// The command catalogue: captions from the test language file (idioma_comandos.cpp)
// against a table transcribed by hand, and the image indices.
#include <gtest/gtest.h>

#include <string>

#include "app/command_catalogue.h"
#include "services/idioma.h"
#include "tests/app/idioma_comandos.h"
#include "tests/common/test_env.h"

namespace {

struct Caso {
  int id;
  const char* caption;
  int icon;
};

// id, caption with the test language, icon.
const Caso kCasos[] = {
    {101, "Zoom in", 4},                   // Menu 28, its mark removed
    {506, "Save && e&xit", 39},            // Menu 1: "&&" keeps every mark
    {342, "Open a map", -1},               // Menu 5 capitalised past its mark
    {1504, "About...", -1},                // Menu 40
    {10, "Separator", 60},                 // Menu 110
    {2102, "Replay: Pause", -1},           // Vuelos 78 + ": " + Vuelos 79
    {2101, "&Replay: Play && stop", -1},   // the joined text holds "&&"
    {239, "Odometer (Total)", 178},        // DaviriRev 58 + " (Total)"
    {2509, "GPS source 2", -1},            // DaviriRev 37 + " 2"
    {2001, "Remove", -1},                  // the entry keyed "&Quitar" of Windows
    {2002, "Add...", -1},                  // the entry keyed "&Agregar" + "..."
    {455, "Tilt", -1},                     // 3D 6
    {504, "Print", 43},                    // Printer 6
    {115, "Horizontal - Vertical Views", 78},  // fixed texts
    {1701, "Abrir Zona", -1},
    {215, "Crear Marca SELECCIONABLE en la posici\xC3\xB3n del GPS", 54},
    {249, "!!!!A\xC3\xB1" "adir Contacto", -1},
    {102, "!!!!", 3},                      // Menu 29 is empty in the test file
    {307, "!!!!", 48},                     // no caption of its own
    {1358, "!!!!", 199},
    {3010, "!!!!", -1},                    // Menu 42, empty
    {0, "!!!!", -1},                       // not in the catalogue
    {118, "!!!!", -1},
    {99999, "!!!!", -1},
    {-1, "!!!!", -1},
};

TEST(CommandCatalogue, CaptionsAndIconsFromTheLanguageFile) {
  comandos_prueba::Carga_Idioma();
  for (const Caso& c : kCasos) {
    DString text;
    CommandCaption(c.id, text);
    EXPECT_STREQ(text.Text(), c.caption) << "id " << c.id;
    EXPECT_EQ(CommandIcon(c.id), c.icon) << "id " << c.id;
  }
}

TEST(CommandCatalogue, HoldsTheIdsOfEveryRangeAndNoOthers) {
  for (int id : {10, 11, 12, 101, 152, 201, 287, 301, 375, 401, 457, 501, 589, 601, 661, 701, 796, 801, 872, 901,
                 902, 1001, 1020, 1101, 1124, 1201, 1252, 1301, 1358, 1501, 1509, 1601, 1648, 1701, 1809, 1901,
                 1908, 2000, 2002, 2101, 2102, 2201, 2214, 2301, 2357, 2501, 2511, 3001, 3010})
    EXPECT_TRUE(CommandInCatalogue(id)) << id;
  for (int id : {-1, 0, 9, 13, 100, 118, 125, 148, 264, 308, 510, 519, 1004, 1102, 1211, 3011, 20000})
    EXPECT_FALSE(CommandInCatalogue(id)) << id;
}

// The language file the program ships holds every entry the catalogue names:
// no caption falls on a missing entry ("_???_").
TEST(CommandCatalogue, TheShippedLanguageFileHoldsEveryEntryItNames) {
  TIdiomaDefGPS language((testenv::SourceDir() + "/data/idioma.def").c_str(),
                         (testenv::ScratchDir() + "catalogue.fst").c_str());
  DString error;
  ASSERT_TRUE(language.Configure(0, error)) << error.Text();
  int ids = 0;
  for (int id = -1; id <= 20000; ++id) {
    if (!CommandInCatalogue(id)) continue;
    ++ids;
    DString text;
    CommandCaption(id, text, language);
    EXPECT_EQ(std::string(text.Text()).find("_???_"), std::string::npos) << id;
  }
  EXPECT_EQ(ids, 579);
}

}  // namespace
