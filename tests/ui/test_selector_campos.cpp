// The data-field chooser: the list it shows, moving and toggling fields with
// at least one kept, and dialog 114 driven to OK and to Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dstring.h"
#include "elements/campos.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/list_box.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/ui/dialogos_util.h"
#include "ui/selector_campos.h"

namespace {

std::string Corto(int id) {
  DString n;
  Nombre_Corto_Campo(id, n);
  return n.Text();
}

class SelectorCampos : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::CargaEntorno(); }
  void TearDown() override { dlgtest::Restaura_Botones(); }
};

TEST_F(SelectorCampos, ChosenFieldsComeFirstAndAnEmptyListChoosesField3) {
  TSelectorCampos s("41,21,");
  ASSERT_EQ(s.Num_Elegidos(), 2);
  const std::vector<std::string> filas = s.Filas();
  EXPECT_EQ(filas[0], "[X] " + Corto(41));
  EXPECT_EQ(filas[1], "[X] " + Corto(21));
  TListaCampos defecto;
  Campos_Por_Defecto(defecto);
  // Every offered field once: the chosen ones are not offered again.
  int offered = 0;
  for (int i = 0; i < defecto.Count(); ++i) offered += defecto[i].id != 41 && defecto[i].id != 21;
  EXPECT_EQ(static_cast<int>(filas.size()), 2 + offered);
  EXPECT_EQ(filas[2].rfind("[  ] ", 0), 0u);
  EXPECT_STREQ(s.Texto().Text(), "41,21,");
  for (const char* vacio : {"", "x,", "0,"}) {
    TSelectorCampos v(vacio);
    ASSERT_EQ(v.Num_Elegidos(), 1) << vacio;
    EXPECT_EQ(v.Elegidos()[0].id, 3);
  }
}

TEST_F(SelectorCampos, MovesStayAmongTheChosenAndOneFieldIsAlwaysKept) {
  struct Caso {
    const char* texto;
    char accion;  // u up, d down, t toggle
    int fila;
    int seleccion;           // the selection after, -1 nothing changed
    std::vector<int> ids;    // the chosen fields after
  };
  const std::vector<Caso> casos = {
      {"41,21,62,", 'u', 0, -1, {41, 21, 62}},  // the first cannot go up
      {"41,21,62,", 'd', 2, -1, {41, 21, 62}},  // the last chosen cannot go down
      {"41,21,62,", 'u', 2, 1, {41, 62, 21}},
      {"41,21,62,", 'd', 0, 1, {21, 41, 62}},
      {"41,21,62,", 'd', 3, -1, {41, 21, 62}},  // an unchosen field does not move
      {"41,21,62,", 'u', -1, -1, {41, 21, 62}},  // no selection
      {"41,21,62,", 't', 1, 1, {41, 62}},       // removed; the selection stays
      {"41,21,62,", 't', 2, 1, {41, 21}},       // the last removed: selection on the new last
      {"41,", 't', 0, 0, {41}},                 // the only field stays chosen
      {"41,", 't', 99, -1, {41}},
  };
  for (const Caso& c : casos) {
    TSelectorCampos s(c.texto);
    const int r = c.accion == 'u' ? s.Sube(c.fila) : c.accion == 'd' ? s.Baja(c.fila) : s.Conmuta(c.fila);
    std::vector<int> ids;
    for (const auto& e : s.Elegidos()) ids.push_back(e.id);
    EXPECT_EQ(r, c.seleccion) << c.texto << ' ' << c.accion << c.fila;
    EXPECT_EQ(ids, c.ids) << c.texto << ' ' << c.accion << c.fila;
  }
  // An unchosen field toggled goes to the end of the chosen ones, selected.
  TSelectorCampos s("41,");
  const std::string fila = s.Filas()[1];
  EXPECT_EQ(s.Conmuta(1), 1);
  EXPECT_EQ(s.Filas()[1], "[X] " + fila.substr(5));
}

class SelectorDialogo : public SelectorCampos {
 protected:
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
};

TEST_F(SelectorDialogo, OkWritesTheChoiceAndCancelLeavesTheSetting) {
  TstringConfig& campos = Config().Campos_Status_MovingMap;
  campos.Set("41,21,");
  guitest::DialogScript guion;
  auto lista = [](platform::Dialog& d) { return d.Control<platform::ListBox>(1011); };
  guion.Act(114, [&](platform::Dialog& d) {
    ASSERT_NE(lista(d), nullptr);
    EXPECT_EQ(lista(d)->ItemText(0), "[X] " + Corto(41));
    lista(d)->SetCurSel(1);
    d.Command(1012);  // 21 up
    EXPECT_EQ(lista(d)->CurSel(), 0);
    lista(d)->SetCurSel(2);
    d.Command(1014);  // the first unchosen field joins at the end
    EXPECT_EQ(lista(d)->CurSel(), 2);
    EXPECT_EQ(lista(d)->ItemText(2).rfind("[X] ", 0), 0u);
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(DataFieldChooser(campos));
  EXPECT_STREQ(campos.Get().Text(), "41,21,");
  guion.Act(114, [&](platform::Dialog& d) {
    lista(d)->SetCurSel(0);
    d.Command(1014);  // 41 removed
    d.Command(1011, platform::kCommandDoubleClick);  // 21, now the only one, stays
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(DataFieldChooser(campos));
  EXPECT_STREQ(campos.Get().Text(), "21,");
}

}  // namespace
