// The file-kind table, the dialog kind of an element and the recent lists.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "elements/elemento_gps.h"
#include "tests/common/test_env.h"
#include "tests/services/config_test_util.h"
#include "ui/tipo_fichero_elemento.h"
#include "vector/lista_plugins.h"

namespace {

// Checks how a file name or an element turns into the numeric kinds the program uses, and how
// opened files are filed in the recent lists. The first two tests run tables through plain
// lookups, one read from a fixture and one written in the code. The last drives the configuration,
// so its calls depend on order: start the stores, add files, read the lists, then start again to
// see what was kept.
TEST(TipoFichero, EveryExtensionOfTheTableGivesItsKind) {
  // The program's own formats: no plug-in an earlier test loaded takes part.
  ListaPlugIns().Vacia();
  std::ifstream in(testenv::FixtureDir() + "ui/file_kinds.tsv");
  ASSERT_TRUE(in) << "tests/data/ui/file_kinds.tsv";
  std::string linea;
  int filas = 0;
  while (std::getline(in, linea)) {
    if (linea.empty() || linea[0] == '#') continue;
    const size_t tab = linea.find('\t');
    ASSERT_NE(tab, std::string::npos) << linea;
    const std::string path = linea.substr(0, tab);
    EXPECT_EQ(FileKindFromExtension(path.c_str()), std::stoi(linea.substr(tab + 1))) << path;
    ++filas;
  }
  // Without this floor, a table holding only blank and '#' lines would pass with nothing compared.
  EXPECT_GT(filas, 100);
}

TEST(TipoFichero, DialogKindOfEachElementKind) {
  struct Caso {
    uint8_t tipo;
    const char* fichero;
    int dialogo;
  };
  // The type alone does not settle the dialog: type 6 gives 15 for "a.3DR" but 16 for "a.hdr", and
  // type 8 gives 25 or 2. Types 12, 21 and 255 give -1.
  const Caso casos[] = {
      {0, "a.trk", 0},   {1, "a.rte", 5},   {2, "", 50},      {4, "", 50},       {7, "", 50},
      {9, "", 50},       {39, "", 50},      {3, "a.wpt", 4},  {5, "", 20},       {6, "a.3DR", 15},
      {6, "a.hdr", 16},  {8, "a.MPV", 25},  {8, "a.map", 2},  {10, "a.zna", 21}, {11, "", 7},
      {13, "a.pol", 34}, {15, "", 37},      {20, "", 25},     {23, "a.dem", 16}, {31, "", 54},
      {36, "a.jpg", 51}, {12, "", -1},      {21, "", -1},     {255, "", -1},
  };
  for (const Caso& c : casos) {
    TElementoGPS e(c.tipo, nullptr);
    e.Pon_Nombre(c.fichero);
    // The cast prints the type as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(Tipo_Dialogo_Elemento(&e), c.dialogo) << int(c.tipo) << " " << c.fichero;
  }
  EXPECT_EQ(Tipo_Dialogo_Elemento(nullptr), -1);
}

TEST(TipoFichero, ARecentFileGoesToTheMenuListAndToTheListOfItsKind) {
  configtest::Stores stores("recientes");
  TConfig& config = stores.Start();
  Anyade_Fichero_Reciente("/data/one.trk");
  Anyade_Fichero_Reciente("/data/r.rte");
  Anyade_Fichero_Reciente("/data/w.wpt");
  Anyade_Fichero_Reciente("/data/d.hdr");
  Anyade_Fichero_Reciente("/data/m.map");
  Anyade_Fichero_Reciente("/data/two.igc");
  // Matches "/data/one.trk" despite the case: the tracks go from two, one to one, two, keeping the
  // first spelling and adding no third entry.
  Anyade_Fichero_Reciente("/data/ONE.TRK");
  Anyade_Fichero_Reciente("/data/doc.kml");
  EXPECT_STREQ(config.Recent_Tracks.Entrada(0).Text(), "/data/one.trk") << "an equal name moves to the front";
  EXPECT_STREQ(config.Recent_Tracks.Entrada(1).Text(), "/data/two.igc");
  EXPECT_FALSE(config.Recent_Tracks.Tiene_Entrada(2));
  EXPECT_STREQ(config.Recent_Rtes.Entrada(0).Text(), "/data/r.rte");
  EXPECT_STREQ(config.Recent_Wpts.Entrada(0).Text(), "/data/w.wpt");
  EXPECT_STREQ(config.Recent_Dems.Entrada(0).Text(), "/data/d.hdr");
  EXPECT_STREQ(config.Recent_Maps.Entrada(0).Text(), "/data/m.map");
  EXPECT_FALSE(config.Recent_Maps.Tiene_Entrada(1)) << "a mixed file goes to no list of a kind";
  EXPECT_STREQ(config.Ficheros_Recientes.Entrada(0).Text(), "/data/doc.kml");
  // Stored at once: the next start reads the lists back.
  TConfig& again = stores.Start();
  EXPECT_STREQ(again.Recent_Tracks.Entrada(1).Text(), "/data/two.igc");
}

}  // namespace
