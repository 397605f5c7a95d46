// Pide_Fichero in front of the scripted file browser (dialog 156): the name it
// is shown, the filter it preselects, and what it makes of the answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "elements/tipos_fichero.h"
#include "graphics/gui_look.h"
#include "platform/combo_box.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/file_browser_script.h"
#include "ui/pide_fichero.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDialogoNavegador = 156;
constexpr int kEditNombreNavegador = 1053;

class PideFichero : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGuiLook();
    windows_ = std::make_unique<platform::WindowSystem>(platform::ScreenModel{}, display_);
    carpeta_ = testenv::ScratchDir() + "pide/";
    fs::create_directories(carpeta_);
  }
  uitest::IdiomaCargado idioma_;
  platform::HeadlessDisplay display_;
  std::unique_ptr<platform::WindowSystem> windows_;
  std::string carpeta_;
};

TEST_F(PideFichero, ASaveShowsTheNameWithoutItsKindsExtensionAndAddsItBack) {
  DString nombre((carpeta_ + "lake tour.rte").c_str());
  std::string mostrado;
  guitest::DialogScript script;
  script.Act(kDialogoNavegador, [&](platform::Dialog& d) {
    mostrado = d.ItemText(kEditNombreNavegador);
    d.Press(platform::kIdOk);
  });
  int id = -1;
  ASSERT_TRUE(Pide_Fichero(kFicherosRutas, nombre, kPideGuardar, "&Save route", nullptr, nullptr, &id, nullptr,
                           nullptr));
  EXPECT_EQ(mostrado, "lake tour");
  // The file keeps its own extension as written (never a second file "lake tour.RTE").
  EXPECT_STREQ(nombre.Text(), (carpeta_ + "lake tour.rte").c_str());
  EXPECT_NE(id, -1) << "the chosen kind comes back";
  // The folder is remembered for the kind, and the file is a recent one.
  EXPECT_STREQ(Ultima_Ruta_Tipo(kFicherosRutas).Text(), carpeta_.substr(0, carpeta_.size() - 1).c_str());
  EXPECT_STREQ(Config().Recent_Rtes.Entrada(0).Text(), nombre.Text());
}

TEST_F(PideFichero, NamesTheBrowserCannotShowAreCleanedOrDropped) {
  struct Caso {
    const char* nombre;
    const char* mostrado;
  };
  const Caso casos[] = {
      {"http://example.org/a.trk", ""},  // a web address is no file name
      {"C:a.trk", "C_a"},                // ':' cannot be part of a name
      {"a|b.trk", ""},                   // '|' would cut the filter text
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    DString nombre(c.nombre);
    std::string mostrado = "?";
    guitest::DialogScript script;
    script.Act(kDialogoNavegador, [&](platform::Dialog& d) {
      mostrado = d.ItemText(kEditNombreNavegador);
      d.Press(platform::kIdCancel);
    });
    EXPECT_FALSE(Pide_Fichero(kFicherosTracks, nombre, kPideGuardar, nullptr, nullptr, carpeta_.c_str(), nullptr,
                              nullptr, nullptr));
    EXPECT_EQ(mostrado, c.mostrado);
    EXPECT_STREQ(nombre.Text(), c.nombre) << "Cancel leaves the name";
  }
}

// A proposed name gives the folder to start in only when it is a path of this
// system; a ':' in a name ("12:30") or a drive letter of a foreign file does not
// make it one.
TEST_F(PideFichero, OnlyAnAbsolutePathOfThisSystemGivesTheStartFolder) {
  struct Caso {
    const char* nombre;
    std::string carpeta;
  };
  const Caso casos[] = {
      {"Track 12:30.trk", carpeta_},
      {"C:\\maps\\a.trk", carpeta_},
      {"/no/such/dir/a.trk", "/no/such/dir/"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    DString nombre(c.nombre);
    std::string mostrada;
    guitest::DialogScript script;
    script.Act(kDialogoNavegador, [&](platform::Dialog& d) {
      mostrada = d.ItemText(1046);
      d.Press(platform::kIdCancel);
    });
    EXPECT_FALSE(Pide_Fichero(kFicherosTracks, nombre, kPideGuardar, nullptr, nullptr, carpeta_.c_str(), nullptr,
                              nullptr, nullptr));
    EXPECT_EQ(mostrada, c.carpeta);
  }
}

TEST_F(PideFichero, OpeningInListModeAppendsTheChoice) {
  fs::create_directories(carpeta_ + "open");
  std::ofstream(carpeta_ + "open/a.trk") << "x";
  Vector<DString> lista(4, 4);
  DString nombre;
  guitest::DialogScript script;
  script.Act(kDialogoNavegador, guitest::ChooseRow("a.trk"));
  ASSERT_TRUE(Pide_Fichero(kFicherosTracks, nombre, kPideAbrirEnLista, nullptr, &lista,
                           (carpeta_ + "open").c_str(), nullptr, nullptr, nullptr));
  ASSERT_EQ(lista.Count(), 1);
  EXPECT_STREQ(lista[0].Text(), (carpeta_ + "open/a.trk").c_str());
}

// The kind last chosen in the open-any-file browser is a stored setting: one
// that no longer names an entry of the list (the list shrank, or the store was
// edited) opens on the first entry instead of stopping the program; so does a
// dialog kind that offers no file type.
TEST_F(PideFichero, AStoredFilterChoiceOutsideTheListOrNoFileTypeOpensTheBrowser) {
  for (const int guardado : {0, -3, 999}) {
    SCOPED_TRACE(guardado);
    Config().Last_Open_Format.Set(guardado);
    DString nombre;
    int seleccion = -2;
    guitest::DialogScript script;
    script.Act(kDialogoNavegador, [&](platform::Dialog& d) {
      seleccion = d.Control<platform::ComboBox>(1017)->CurSel();
      d.Press(platform::kIdCancel);
    });
    EXPECT_FALSE(Pide_Fichero(kFicherosDatos, nombre, kPideAbrir, nullptr, nullptr, carpeta_.c_str(), nullptr,
                              nullptr, nullptr));
    EXPECT_EQ(seleccion, 0);
  }
  Config().Last_Open_Format.Set(Config().Last_Open_Format.Default());
  // A kind with no file type at all lists every file.
  std::ofstream(carpeta_ + "notes.txt") << "x";
  DString nombre;
  std::string filtro;
  guitest::DialogScript script;
  script.Act(kDialogoNavegador, [&](platform::Dialog& d) {
    filtro = d.Control<platform::ComboBox>(1017)->Text();
    guitest::ChooseRow("notes.txt")(d);
  });
  ASSERT_TRUE(Pide_Fichero(32, nombre, kPideAbrir, nullptr, nullptr, carpeta_.c_str(), nullptr, nullptr, nullptr));
  EXPECT_EQ(filtro, "All files (*.*)");
  EXPECT_STREQ(nombre.Text(), (carpeta_ + "notes.txt").c_str());
}

TEST_F(PideFichero, AKindWithoutFileTypesSaysSo) {
  DString nombre("a.zna");
  guitest::DialogScript script;
  script.Press(platform::kMessageBoxId, "Unknown extension", platform::kIdOk);
  EXPECT_FALSE(Pide_Fichero(21, nombre, kPideAbrir, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
