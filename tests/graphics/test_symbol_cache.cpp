// The symbol cache: names to files (letter case ignored, data-file names kept
// inside their folders), one load per file, the symbol list, the shortcut
// symbol, and a loader thread filling the cache while another reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "graphics/dib_girable.h"
#include "graphics/symbol_cache.h"
#include "services/config.h"
#include "tests/common/wait.h"
#include "tests/graphics/image_fixtures.h"

namespace {

namespace fs = std::filesystem;

class SymbolCache : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testenv::ScratchDir() + "symbols_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(root_);
    fs::create_directories(root_ + "symbols/sub");
    fs::create_directories(root_ + "data");
    fs::create_directories(root_ + "elsewhere");
    for (const char* name : {"symbols/Flag.bmp", "symbols/camp.BMP", "symbols/Pin.Bmp", "symbols/sub/Deep.bmp",
                             "data/Beside.bmp", "elsewhere/secret.bmp"})
      fs::copy_file(imagetest::ImagePath("symbol_magenta.bmp"), root_ + name);
    imagetest::WriteBytes(root_ + "symbols/notes.txt", "not a symbol");
    imagetest::WriteBytes(root_ + "symbols/Broken.bmp", "BM broken");
    fs::create_directories(root_ + "symbols/folder.bmp");
    saved_ = Config().IconosBalizas_Combo_2.Get();
    Config().IconosBalizas_Combo_2.Set((root_ + "symbols").c_str());
  }
  void TearDown() override { Config().IconosBalizas_Combo_2.Set(saved_); }
  std::string root_;
  DString saved_;
};

TEST_F(SymbolCache, NamesToFiles) {
  const std::string s = root_ + "symbols/";
  const struct {
    std::string name;
    OrigenSimbolo origin;
    std::string alternative;
    bool found;
    std::string path;
  } cases[] = {
      // Another extension and another letter case: the BMP of the symbols folder.
      {"flag.ico", OrigenSimbolo::kFicheroDatos, "", true, s + "Flag.bmp"},
      {"CAMP", OrigenSimbolo::kFicheroDatos, "", true, s + "camp.BMP"},
      // A missing absolute file: its name in the symbols folder.
      {"/nowhere/at/all/camp.gif", OrigenSimbolo::kFicheroDatos, "", true, s + "camp.BMP"},
      {"C:\\Garmin\\Pin.ico", OrigenSimbolo::kFicheroDatos, "", true, s + "Pin.Bmp"},
      // From a data file, an existing absolute path or a relative path with
      // folders is reduced to its name; the user may name any file.
      {root_ + "elsewhere/secret.bmp", OrigenSimbolo::kFicheroDatos, "", false, s + "secret.BMP"},
      {root_ + "elsewhere/secret.bmp", OrigenSimbolo::kUsuario, "", true,
       root_ + "elsewhere/secret.bmp"},
      {"../elsewhere/secret", OrigenSimbolo::kFicheroDatos, "", false, s + "secret.BMP"},
      {"sub/deep", OrigenSimbolo::kFicheroDatos, "", false, s + "deep.BMP"},
      {"sub/deep", OrigenSimbolo::kUsuario, "", true, s + "sub/Deep.bmp"},
      {"..", OrigenSimbolo::kFicheroDatos, "", false, s + "..BMP"},
      // Beside the data file that named it.
      {"beside", OrigenSimbolo::kFicheroDatos, root_ + "data/points.wpt", true, root_ + "data/Beside.bmp"},
      {"beside", OrigenSimbolo::kFicheroDatos, "", false, s + "beside.BMP"},
      // A folder is no file.
      {"folder", OrigenSimbolo::kFicheroDatos, "", false, s + "folder.BMP"},
  };
  for (const auto& c : cases) {
    DString path;
    EXPECT_EQ(Fichero_Simbolo(c.name.c_str(), path, c.alternative.c_str(), c.origin), c.found) << c.name;
    EXPECT_EQ(path, c.path.c_str()) << c.name;
  }
  DString path("unchanged");
  EXPECT_FALSE(Fichero_Simbolo("", path));
}

// Names are looked up in a listing of the folder kept between calls: a symbol
// added, renamed away or removed afterwards is seen once the listing is renewed.
TEST_F(SymbolCache, ASymbolAddedOrRemovedLaterIsSeen) {
  DString path;
  EXPECT_FALSE(Fichero_Simbolo("later", path));
  EXPECT_TRUE(Fichero_Simbolo("flag", path));
  fs::copy_file(imagetest::ImagePath("symbol_magenta.bmp"), root_ + "symbols/Later.bmp");
  EXPECT_TRUE(testenv::WaitUntil([&] { return Fichero_Simbolo("later", path); }));
  EXPECT_EQ(path, (root_ + "symbols/Later.bmp").c_str());
  fs::rename(root_ + "symbols/Flag.bmp", root_ + "symbols/Gone.txt");
  EXPECT_TRUE(testenv::WaitUntil([&] { return !Fichero_Simbolo("flag", path); }));
}

TEST_F(SymbolCache, EachFileLoadsOnce) {
  const std::string flag = root_ + "symbols/Flag.bmp";
  TDibIGGirable* a = Busca_o_Carga_Simbolo(flag.c_str());
  ASSERT_NE(a, nullptr);
  std::string upper = flag;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(Busca_o_Carga_Simbolo(upper.c_str()), a);
  EXPECT_EQ(Simbolo_Por_Nombre("FLAG.ico"), a);
  EXPECT_EQ(a->GetWidth(), 9);
  // Titles: exact letter case.
  EXPECT_EQ(Busca_Simbolo("Flag"), a);
  EXPECT_EQ(Busca_Simbolo("flag"), nullptr);
  // Failures are not cached: the file is tried again once it is good.
  const std::string broken = root_ + "symbols/Broken.bmp";
  EXPECT_EQ(Busca_o_Carga_Simbolo(broken.c_str()), nullptr);
  EXPECT_EQ(Busca_Simbolo("Broken"), nullptr);
  fs::copy_file(imagetest::ImagePath("symbol_magenta.bmp"), broken, fs::copy_options::overwrite_existing);
  EXPECT_NE(Busca_o_Carga_Simbolo(broken.c_str()), nullptr);
  EXPECT_EQ(Busca_o_Carga_Simbolo((root_ + "symbols/notes.txt").c_str()), nullptr);
  EXPECT_EQ(Simbolo_Por_Nombre("nothing"), nullptr);
}

TEST_F(SymbolCache, ListHoldsExactlyTheBmpFiles) {
  std::vector<TOpcionSimbolo> list;
  Lista_Simbolos(list);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].numero, 0);
  const char* titles[] = {"Broken", "camp", "Flag", "Pin"};
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(list[i].numero, i);
    EXPECT_EQ(list[i].texto, titles[i - 1]);
  }
  Config().IconosBalizas_Combo_2.Set((root_ + "elsewhere/none").c_str());
  list.clear();
  Lista_Simbolos(list);
  EXPECT_EQ(list.size(), 1u);
  fs::create_directories(root_ + "empty");
  Config().IconosBalizas_Combo_2.Set((root_ + "empty").c_str());
  list.clear();
  Lista_Simbolos(list);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(SymbolCache, ShortcutSymbolShipsWithTheProgram) {
  TDibIGGirable* shortcut = Simbolo_Acceso_Directo();
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->GetWidth(), 16);
  EXPECT_EQ(shortcut->Key(), TColorIG(255, 0, 255));
  EXPECT_EQ(Simbolo_Acceso_Directo(), shortcut);
}

// A loader thread fills the cache while the drawing thread looks symbols up:
// every thread gets the one image of each file.
TEST_F(SymbolCache, LoaderAndReaderThreadsShareTheCache) {
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    paths.push_back(root_ + "symbols/t" + std::to_string(i) + ".bmp");
    fs::copy_file(imagetest::ImagePath("symbol_magenta.bmp"), paths.back());
  }
  std::vector<TDibIGGirable*> seen[3];
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 24; ++i) {
        const int k = t == 1 ? 23 - i : i;
        seen[t].push_back(Busca_o_Carga_Simbolo(paths[k].c_str()));
        Busca_Simbolo(("t" + std::to_string(i)).c_str());
      }
      if (t == 1) std::reverse(seen[t].begin(), seen[t].end());
    });
  for (auto& th : threads) th.join();
  for (int i = 0; i < 24; ++i) {
    ASSERT_NE(seen[0][i], nullptr);
    EXPECT_EQ(seen[1][i], seen[0][i]);
    EXPECT_EQ(seen[2][i], seen[0][i]);
    EXPECT_EQ(Busca_Simbolo(("t" + std::to_string(i)).c_str()), seen[0][i]);
  }
}

}  // namespace
