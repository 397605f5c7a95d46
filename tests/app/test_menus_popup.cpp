// Popup menus built from command lists: separators, hidden items, submenus,
// captions, dynamic ids, the recent-files submenu, and the registry that the
// interface refresh walks, which must never reach a menu already destroyed
// (this program runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/command_catalogue.h"
#include "app/estado_comandos.h"
#include "app/menus_popup.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/idioma.h"
#include "tests/app/estado_comandos_fakes.h"
#include "tests/app/idioma_comandos.h"
#include "tests/services/config_test_util.h"

// Named: the test sources are compiled in unity batches.
namespace test_menus_popup {

using estados_prueba::Datos;
using estados_prueba::Visor;

// 101 (zoom) is greyed while the view is empty, 223 always checked, 418 never
// visible, 342 has no rule.
constexpr int kZoom = 101, kMarcado = 223, kOculto = 418, kLibre = 342;

// A list from "101 | 418": a separator for "|", else a command id.
void Llena(TVectorComandas& lista, const char* texto) {
  std::istringstream in(texto);
  std::string t;
  while (in >> t) lista.Anyade_Comando(t == "|" ? TComanda::kSeparador : std::stoi(t), false, "x");
}

// A menu as text: "-" a separator, an id with "g" greyed and "c" checked, a
// submenu in brackets.
std::string Muestra(const platform::Menu& menu) {
  std::string s;
  for (size_t i = 0; i < menu.Count(); ++i) {
    const platform::MenuItem& item = menu.Item(i);
    if (!s.empty()) s += ' ';
    if (item.Separator()) {
      s += '-';
    } else if (item.submenu) {
      s += "[" + Muestra(*item.submenu) + "]";
    } else {
      s += std::to_string(item.id) + (item.Grayed() ? "g" : "") + (item.Checked() ? "c" : "");
    }
  }
  return s;
}

class MenusPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    comandos_prueba::Carga_Idioma();
    InstallRecentMenuUi(&menus_.Menu_Recientes());
  }
  void TearDown() override { InstallRecentMenuUi(nullptr); }

  platform::MenuRef Construye(const char* texto, bool solo_visibles) {
    TVectorComandas lista;
    Llena(lista, texto);
    return menus_.BuildPopupMenu(lista, estados_, solo_visibles);
  }

  configtest::Stores stores_{"menus_popup"};
  TConfig& config_ = stores_.Start();
  Visor visor_;
  Datos datos_;
  TEstadoComandos estados_{visor_, datos_, config_};
  // A fresh one per test: its dynamic ids start anew.
  TMenusPopup menus_{config_, Idioma()};
};

struct CasoSeparadores {
  const char* lista;
  bool solo_visibles;
  const char* menu;
};

TEST_F(MenusPopup, SeparatorsAndHiddenItems) {
  const CasoSeparadores kCasos[] = {
      {"| 101 | | 223 |", true, "101g - 223c"},  // no leading, doubled or trailing one
      {"| |", true, ""},
      {"|", true, ""},
      {"101 418 | 223", true, "101g - 223c"},       // the hidden item counts as the one before
      {"101 | 418 | 223", true, "101g - - 223c"},   // so both separators stay
      {"418 | 223", true, "- 223c"},
      {"101 418 | 223", false, "101g 418 - 223c"},  // every item when asked
      {"342 223 418", true, "342 223c"},
  };
  for (const CasoSeparadores& c : kCasos)
    EXPECT_EQ(Muestra(*Construye(c.lista, c.solo_visibles)), c.menu) << c.lista << " / " << c.solo_visibles;
}

TEST_F(MenusPopup, SubmenusCaptionsAndTheRegistry) {
  const int antes = menus_.Retorna_Registro_Menus().Num_Menus();
  TVectorComandas lista;
  lista.Anyade_Comando(kLibre, false, "lang {#}");  // a reference expanded, the first letter raised
  auto* sub = new TVectorComandas;
  Llena(*sub, "223 | 101");
  lista.Anyade_Submenu("view", sub);
  lista.Anyade_Submenu("empty", new TVectorComandas);  // a plain item with its own id
  const platform::MenuRef menu = menus_.BuildPopupMenu(lista, estados_, true);
  EXPECT_EQ(Muestra(*menu), "342 [223c - 101g] -1");
  EXPECT_EQ(menu->Item(0).text, "Lang 0");
  EXPECT_EQ(menu->Item(1).text, "View");
  // The menu and its submenu are registered.
  EXPECT_EQ(menus_.Retorna_Registro_Menus().Num_Menus(), antes + 2);
}

TEST_F(MenusPopup, DynamicIdsPerCommandAndText) {
  TVectorComandas a, b;
  a.Anyade_Comando(kLibre, false, nullptr, "/maps/a.map");
  a.Anyade_Comando(kLibre, false, nullptr, "/maps/b.map");
  a.Anyade_Comando(kZoom, false, nullptr, "");
  b.Anyade_Comando(kLibre, false, nullptr, "/maps/a.map");
  b.Anyade_Comando(kMarcado, false, nullptr, "/maps/a.map");
  b.Anyade_Comando(kLibre, false, nullptr, "/maps/A.map");  // compared exactly
  EXPECT_EQ(Muestra(*menus_.BuildPopupMenu(a, estados_, true)), "20000 20001 101g");
  // The item keeps its command's state under its dynamic id.
  EXPECT_EQ(Muestra(*menus_.BuildPopupMenu(b, estados_, true)), "20000 20002c 20003");

  DString texto("unchanged");
  EXPECT_EQ(menus_.Comando_De_Id(20001, texto), kLibre);
  EXPECT_STREQ(texto.Text(), "/maps/b.map");
  EXPECT_EQ(menus_.Comando_De_Id(20002, texto), kMarcado);
  EXPECT_STREQ(texto.Text(), "/maps/a.map");
  texto = "unchanged";
  for (int id : {kZoom, 19999, 20004, 0, -1}) {
    EXPECT_EQ(menus_.Comando_De_Id(id, texto), id);
    EXPECT_STREQ(texto.Text(), "unchanged");
  }
  EXPECT_EQ(menus_.Id_Dinamico(kLibre, nullptr), kLibre);
}

TEST_F(MenusPopup, RecentFilesSubmenu) {
  TVectorComandas lista;
  lista.Anyade_Comando(kLibre, false, "open");
  lista.Anyade_Comando(kCommandRecentFiles, false, "whatever its own text");
  // No stored file: one placeholder, disabled (there is nothing to open).
  platform::MenuRef menu = menus_.BuildPopupMenu(lista, estados_, true);
  ASSERT_EQ(menu->Count(), 2u);
  ASSERT_TRUE(menu->Item(1).submenu);
  EXPECT_EQ(menu->Item(1).text, Idioma().Text("Menu", 123).Text());
  EXPECT_EQ(Muestra(*menu->Item(1).submenu), "510g");
  EXPECT_EQ(menu->Item(1).submenu->Item(0).text, "--");

  config_.Ficheros_Recientes.AddFirst("/data/a.trk");
  config_.Ficheros_Recientes.AddFirst("/data/b.wpt");
  menu = menus_.BuildPopupMenu(lista, estados_, true);
  const platform::Menu& recientes = *menu->Item(1).submenu;
  EXPECT_EQ(Muestra(recientes), "510 511");
  EXPECT_EQ(recientes.Item(0).text, "&1 b.wpt");
  EXPECT_EQ(recientes.Item(1).text, "&2 a.trk");
  // A file opened while the menu is shown reaches it.
  config_.Ficheros_Recientes.AddFirst("/data/c.gpx");
  EXPECT_EQ(Muestra(recientes), "510 511 512");
}

TEST_F(MenusPopup, RefreshUpdatesLiveMenusByCommandId) {
  const platform::MenuRef menu = Construye("101 223 418 342", false);
  EXPECT_EQ(Muestra(*menu), "101g 223c 418 342");
  visor_.vista_vacia = false;
  menus_.Retorna_Registro_Menus().Actualiza_Estados(estados_);
  // Zoom enabled now; a hidden item is greyed.
  EXPECT_EQ(Muestra(*menu), "101 223c 418g 342");
}

// A popup destroyed after use: the registry forgets it, and neither the refresh
// nor the recent-file list reaches it afterwards.
TEST_F(MenusPopup, DestroyedMenusAreForgottenAndNeverTouched) {
  TRegistroMenus& registro = menus_.Retorna_Registro_Menus();
  const platform::MenuRef barra = Construye("101 223", false);
  const int con_barra = registro.Num_Menus();
  {
    TVectorComandas lista;
    Llena(lista, "101 | 223 1502");
    lista.Anyade_Comando(kCommandRecentFiles, false, nullptr);
    platform::MenuRef popup = menus_.BuildPopupMenu(lista, estados_, false);
    std::weak_ptr<platform::Menu> visto = popup;
    EXPECT_EQ(registro.Num_Menus(), con_barra + 2);  // the popup and its recent files
    popup.reset();
    EXPECT_TRUE(visto.expired());
  }
  EXPECT_EQ(registro.Num_Menus(), con_barra);
  visor_.vista_vacia = false;
  registro.Actualiza_Estados(estados_);
  config_.Ficheros_Recientes.AddFirst("/data/late.trk");
  EXPECT_EQ(Muestra(*barra), "101 223c");
}

}  // namespace test_menus_popup
