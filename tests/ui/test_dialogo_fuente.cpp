// The font dialog: sizes in points both ways rounded half up, the face list as
// fontconfig's own fc-list gives it, and a copy edited so that Cancel keeps the
// record and OK writes face, size, bold, italic, underline and quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/font_families.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config_vars.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dialogo_fuente.h"

namespace {

TEST(DialogoFuente, PointsAndHeightsRoundHalfUp) {
  const struct {
    int altura, ppp, puntos;
  } casos[] = {{13, 96, 10}, {-13, 96, 10}, {20, 96, 15}, {16, 96, 12}, {27, 192, 10}, {0, 96, 0}};
  for (const auto& c : casos) EXPECT_EQ(Puntos_De_Altura(c.altura, c.ppp), c.puntos) << c.altura << "@" << c.ppp;
  const struct {
    int puntos, ppp, altura;
  } vuelta[] = {{15, 96, 20}, {10, 96, 13}, {9, 96, 12}, {11, 96, 15}, {10, 192, 27}, {36, 96, 48}};
  for (const auto& c : vuelta) EXPECT_EQ(Altura_De_Puntos(c.puntos, c.ppp), c.altura) << c.puntos << "@" << c.ppp;
}

TEST(DialogoFuente, FamiliesAreFcListsFamilies) {
  if (!testenv::HaveTool("fc-list")) MISSING_REFERENCE() << "fc-list (fontconfig) not installed";
  std::set<std::string> esperadas;
  if (FILE* p = ::popen("fc-list : family", "r")) {
    char linea[1024];
    while (std::fgets(linea, sizeof linea, p) != nullptr) {
      std::string l(linea);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      std::istringstream partes(l);
      for (std::string familia; std::getline(partes, familia, ',');) esperadas.insert(familia);
    }
    ::pclose(p);
  }
  const std::vector<std::string> familias = Font_Families();
  const std::set<std::string> dadas(familias.begin(), familias.end());
  EXPECT_EQ(dadas.size(), familias.size());  // each once
  EXPECT_EQ(dadas, esperadas);
  EXPECT_TRUE(dadas.count("Liberation Sans"));
}

class DialogoFuenteGuion : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    fuente_.height = 13;
    fuente_.weight = 400;
    fuente_.quality = 5;
    fuente_.SetFace("Liberation Sans");
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }
  // Types 15 in the size box, picks the serif face and ticks bold, italic and
  // underline and clears ClearType.
  static void Cambia(platform::Dialog& d) {
    platform::ComboBox* tam = d.Control<platform::ComboBox>(1018);
    ASSERT_NE(tam, nullptr);
    EXPECT_EQ(tam->ItemText(tam->CurSel()), "10");  // 13 pixels at 96 ppi: 9.75
    d.SetItemText(1018, "15");
    d.Command(1018, platform::kCommandComboEditChange);
    EXPECT_EQ(tam->Text(), "15");  // not in the list: it stays typed
    platform::ComboBox* caras = d.Control<platform::ComboBox>(1019);
    ASSERT_NE(caras, nullptr);
    EXPECT_EQ(caras->Text(), "Liberation Sans");
    const int serif = caras->FindStringExact("Liberation Serif");
    ASSERT_GE(serif, 0);
    caras->SetCurSel(serif);
    d.Command(1019, platform::kCommandSelChange);
    EXPECT_TRUE(d.IsChecked(1189));
    d.Press(1141);
    d.Press(1188);
    d.Press(1187);
    d.Press(1189);
    EXPECT_EQ(d.ItemText(1192), "Liberation Serif 15");
  }
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
  TLogFont fuente_;
};

TEST_F(DialogoFuenteGuion, CancelKeepsTheRecordAndOkWritesEveryField) {
  guitest::DialogScript guion;
  std::vector<std::string> textos;
  guion.Act(186, [&](platform::Dialog& d) {
    textos = {d.Caption()};
    for (int id : {1141, 1188, 1187, 1189}) textos.push_back(d.ItemText(id));
    Cambia(d);
    d.Press(platform::kIdCancel);
  });
  EXPECT_FALSE(Dialogo_Fuente(fuente_));
  // Titled, and its style boxes named, from the language file.
  EXPECT_EQ(textos, (std::vector<std::string>{"Font", "Bold", "Italic", "Underline", "ClearType"}));
  EXPECT_EQ(fuente_.height, 13);
  EXPECT_STREQ(fuente_.Face().Text(), "Liberation Sans");
  EXPECT_EQ(fuente_.weight, 400);
  EXPECT_EQ(fuente_.quality, 5);
  guion.Act(186, [](platform::Dialog& d) {
    Cambia(d);
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Dialogo_Fuente(fuente_));
  EXPECT_EQ(fuente_.height, 20);
  EXPECT_STREQ(fuente_.Face().Text(), "Liberation Serif");
  EXPECT_EQ(fuente_.weight, 700);
  EXPECT_EQ(fuente_.italic, 1);
  EXPECT_EQ(fuente_.underline, 1);
  EXPECT_EQ(fuente_.quality, 0);
}

// The preview is drawn in the font being edited: its ink is as wide as
// FreeType measures the text in that face, size and weight.
TEST_F(DialogoFuenteGuion, ThePreviewIsDrawnInTheChosenFont) {
  // The width of the ink in the preview area, in pixels.
  const auto ancho_tinta = [](platform::Dialog& d) {
    platform::WindowSystem& w = d.Windows();
    w.RunUntilIdle();
    const platform::Rect r = w.ClientRect(d.Item(1192));
    int izquierda = r.right, derecha = r.left - 1;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const platform::Point p = w.ClientToScreen(d.Item(1192), {x, y});
        if (w.ScreenSurface().At(p.x, p.y) != platform::MakeRgb565(255, 255, 255)) {
          izquierda = std::min(izquierda, x);
          derecha = std::max(derecha, x);
        }
      }
    return derecha - izquierda + 1;
  };
  const auto medida = [](const char* cara, int altura, int peso, const std::string& texto) {
    const auto f = TFont::Create({cara, altura, peso, false, false});
    return f ? f->TextWidth(texto.data(), static_cast<int>(texto.size())) : -1;
  };
  guitest::DialogScript guion;
  guion.Act(186, [&](platform::Dialog& d) {
    EXPECT_NEAR(ancho_tinta(d), medida("Liberation Sans", 13, 400, "Liberation Sans 10"), 2);
    platform::ComboBox* caras = d.Control<platform::ComboBox>(1019);
    caras->SetCurSel(caras->FindStringExact("Liberation Serif"));
    d.Command(1019, platform::kCommandSelChange);
    d.SetItemText(1018, "16");
    d.Command(1018, platform::kCommandComboEditChange);
    d.Press(1141);
    EXPECT_NEAR(ancho_tinta(d), medida("Liberation Serif", 21, 700, "Liberation Serif 16"), 2);
    d.Press(platform::kIdCancel);
  });
  Dialogo_Fuente(fuente_);
}

}  // namespace
