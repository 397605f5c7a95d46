// The command catalogue: captions from the test language file (idioma_comandos.cpp)
// against a table transcribed by hand, and the image indices.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "app/command_catalogue.h"
#include "app/command_ids.h"
#include "app/estado_comandos.h"
#include "app/visor_pocket.h"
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
    {2509, "Second line's fields...", -1},  // DaviriRev 138, its mark removed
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

// The command table is the catalogue's rows: one row per id holds the
// operation, and each id it runs has its name, its caption (or a range's,
// made at run time), a place where it is offered and, when it has one, its
// state rule in the same row. The rows that say they have no operation have
// none, and the rule of an id is always read from a named row.
TEST(CommandCatalogue, EveryCommandIsOneRowHoldingItsNameCaptionOperationStateAndPlace) {
  std::set<int> con_operacion;
  int anterior = INT_MIN;
  for (const TVisor_TarvolinPocket::TComando& c : TVisor_TarvolinPocket::Filas_Comandos()) {
    EXPECT_GT(c.id, anterior) << "the rows of " << c.id << " are out of order or repeated";
    anterior = c.id;
    con_operacion.insert(c.id);
    EXPECT_EQ(TVisor_TarvolinPocket::Busca_Comando(c.id), &c) << c.id;
    EXPECT_NE(CommandName(c.id), nullptr) << c.id << " runs an operation and its row names it not";
    EXPECT_TRUE(CommandInCatalogue(c.id) || CommandInRange(c.id)) << c.id << " has no caption";
    EXPECT_NE(CommandPlaceOf(c.id), CommandPlace::kWithoutOperation) << c.id << "'s row says it has no operation";
    EXPECT_EQ(std::string(c.operacion).rfind(std::string(c.modulo) + ".", 0), 0u) << c.operacion;
    EXPECT_NE(c.corre, nullptr) << c.id;
  }
  std::vector<int> ids = CatalogueIds();
  for (int id = kCmdFicheroReciente; id <= kCmdFicheroRecienteUltimo; ++id) {
    EXPECT_TRUE(CommandInRange(id)) << id;
    ids.push_back(id);
  }
  int reglas = 0;
  for (int id : ids) {
    if (CommandStateRule(id) != nullptr) {
      ++reglas;
      EXPECT_NE(CommandName(id), nullptr) << id << " has a state rule and its row names it not";
    }
    if (CommandPlaceOf(id) == CommandPlace::kWithoutOperation)
      EXPECT_EQ(con_operacion.count(id), 0u) << id << " has an operation, yet its row says it has none";
  }
  // Every rule belongs to a row: no id outside the catalogue has one.
  for (int id = -1; id <= 20000; ++id)
    if (!CommandInCatalogue(id) && !CommandInRange(id)) EXPECT_EQ(CommandStateRule(id), nullptr) << id;
  EXPECT_GT(reglas, 0);
  // The recent files run one operation, each entry its own place in the list.
  EXPECT_STREQ(TVisor_TarvolinPocket::Busca_Comando(kCmdFicheroReciente)->operacion, "handheld.AbreReciente");
  EXPECT_STREQ(CommandName(kCmdFicheroRecienteUltimo), "kCmdFicheroReciente");
  EXPECT_STREQ(CommandStateRule(kCmdFicheroRecienteUltimo), "Reciente");
}

}  // namespace
