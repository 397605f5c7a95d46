// The button panel: its geometry at 96 and 192 DPI (with the 1.3 scale of a
// short high-resolution screen), the key table, the rule that only a lift on
// the button pressed activates it, paging round from the arrows, and its
// picture with plain fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rect.h"
#include "elements/vector_comandas.h"
#include "graphics/canvas.h"
#include "graphics/dib.h"
#include "graphics/idc_var.h"
#include "tests/common/golden.h"
#include "tests/ui/pinta_prueba.h"
#include "tests/ui/dialogos_util.h"
#include "ui/panel_botones.h"

namespace {

using P = PanelBotones;

// Two pages: five buttons, then two.
class PanelBotonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    auto* uno = new TVectorComandas;
    for (int id : {101, 102, 109, TComanda::kSeparador, 128, 228}) uno->Anyade_Comando(id, false, nullptr);
    auto* dos = new TVectorComandas;
    for (int id : {201, 202}) dos->Anyade_Comando(id, false, nullptr);
    paginas_.Anyade_Submenu("&tools", uno);
    paginas_.Anyade_Submenu("&more", dos);
    panel_.Reinicia();
    panel_.Fija_Rect(RectI(0, 0, 240, 320), 96);
    panel_.Fija_Paginas(&paginas_, nullptr, 0);
    panel_.Fija_Repinta([this] { ++repintados_; });
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }

  TVectorComandas paginas_;
  PanelBotones panel_;
  int repintados_ = 0;
};

TEST(PanelBotonesGeometria, TitleArrowsAndButtonsByResolution) {
  const struct {
    int w, h, dpi;
    double escala;
    int titulo, flecha, boton;  // the bottom of the title band, an arrow's width, the button asked
    RectI rect;                 // that button's rectangle
  } casos[] = {
      {240, 320, 96, 1.0, 44, 69, 0, RectI(0, 44, 120, 96)},
      {240, 320, 96, 1.0, 44, 69, 3, RectI(120, 96, 240, 148)},
      {240, 320, 144, 1.0, 44, 69, 1, RectI(120, 44, 240, 96)},  // the factor is truncated
      {480, 480, 192, 1.3, 57, 138, 2, RectI(0, 124, 240, 191)},  // short: 1.3, not 2
      {480, 640, 192, 2.0, 88, 138, 1, RectI(240, 88, 480, 192)},
      {100, 320, 96, 1.0, 44, 15, 0, RectI(0, 44, 50, 96)},  // arrows at least 15 wide
  };
  for (const auto& c : casos) {
    PanelBotones p;
    p.Fija_Rect(RectI(0, 0, c.w, c.h), c.dpi);
    const std::string caso = std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.dpi);
    EXPECT_EQ(p.Escala(), c.escala) << caso;
    EXPECT_EQ(p.Fondo_Titulo(), c.titulo) << caso;
    EXPECT_EQ(p.Ancho_Flecha(), c.flecha) << caso;
    EXPECT_EQ(p.Rect_Boton(c.boton), c.rect) << caso;
  }
  PanelBotones p;
  p.Fija_Rect(RectI(0, 0, 240, 320), 96);
  const struct {
    int x, y, posicion;
  } puntos[] = {{10, 10, P::kFlechaIzquierda}, {120, 10, P::kTitulo}, {230, 10, P::kFlechaDerecha},
                {10, 50, 0},  {130, 50, 1},  {10, 100, 2}, {239, 147, 3}, {120, 148, 5}};
  for (const auto& q : puntos) EXPECT_EQ(p.Posicion(PointI(q.x, q.y)), q.posicion) << q.x << "," << q.y;
}

// The pen never leaves the highlight on "nothing", so the table starts from
// the title, the arrows and the buttons.
TEST_F(PanelBotonesTest, KeysMoveTheHighlightAsTheTableSays) {
  ASSERT_EQ(panel_.Num_Botones(), 5);  // the separator leaves no button
  const struct {
    int desde, tecla, hasta, pagina;
  } casos[] = {
      {P::kTitulo, 37, P::kTitulo, 1}, {P::kTitulo, 39, P::kTitulo, 1}, {P::kTitulo, 38, P::kTitulo, 0},
      {P::kTitulo, 40, 0, 0}, {P::kTitulo, 13, P::kTitulo, 0},
      {P::kFlechaIzquierda, 37, P::kFlechaIzquierda, 1}, {P::kFlechaIzquierda, 39, P::kTitulo, 0},
      {P::kFlechaIzquierda, 38, P::kTitulo, 0}, {P::kFlechaIzquierda, 13, P::kFlechaIzquierda, 1},
      {P::kFlechaDerecha, 37, P::kTitulo, 0}, {P::kFlechaDerecha, 39, P::kFlechaDerecha, 1},
      {P::kFlechaDerecha, 40, 0, 0}, {P::kFlechaDerecha, 13, P::kFlechaDerecha, 1},
      {0, 37, 0, 0}, {1, 37, 0, 0}, {3, 38, 1, 0}, {1, 38, P::kTitulo, 0},
      {3, 39, 4, 0}, {4, 39, 4, 0}, {2, 40, 4, 0}, {3, 40, 3, 0}, {0, 65, 0, 0},
  };
  auto punto = [](int posicion) {
    return posicion == P::kTitulo            ? PointI(120, 10)
           : posicion == P::kFlechaIzquierda ? PointI(5, 10)
           : posicion == P::kFlechaDerecha   ? PointI(235, 10)
                                             : PointI(posicion % 2 * 120 + 5, 44 + posicion / 2 * 52 + 5);
  };
  for (const auto& c : casos) {
    panel_.Reinicia();
    panel_.Fija_Habilitado(true);
    panel_.Fija_Paginas(&paginas_, nullptr, 0);
    panel_.Pulsa(punto(c.desde));
    ASSERT_EQ(panel_.Resaltado(), c.desde);
    EXPECT_FALSE(panel_.Tecla(c.tecla)) << c.desde << " key " << c.tecla;
    EXPECT_EQ(panel_.Resaltado(), c.hasta) << c.desde << " key " << c.tecla;
    EXPECT_EQ(panel_.Pagina(), c.pagina) << c.desde << " key " << c.tecla;
    EXPECT_EQ(panel_.Pulsado(), P::kNada);
  }
  // Enter on a button chooses its command; keys do nothing while disabled.
  panel_.Reinicia();
  panel_.Fija_Habilitado(true);
  panel_.Fija_Paginas(&paginas_, nullptr, 0);
  panel_.Tecla(40);
  panel_.Tecla(39);
  EXPECT_TRUE(panel_.Tecla(13));
  EXPECT_EQ(panel_.Retorna_Comando(), 102);
  panel_.Fija_Habilitado(false);
  EXPECT_FALSE(panel_.Tecla(40));
  EXPECT_EQ(panel_.Resaltado(), 1);
}

TEST_F(PanelBotonesTest, OnlyALiftOnThePressedButtonActivatesAndArrowsPageRound) {
  panel_.Pulsa(PointI(10, 50));  // button 0
  panel_.Mueve(PointI(130, 50));
  EXPECT_EQ(panel_.Pulsado(), P::kNada);
  EXPECT_FALSE(panel_.Suelta(PointI(130, 50)));
  EXPECT_EQ(panel_.Retorna_Comando(), -1);
  panel_.Pulsa(PointI(130, 50));
  EXPECT_TRUE(panel_.Suelta(PointI(131, 51)));
  EXPECT_EQ(panel_.Retorna_Comando(), 102);
  // The right arrow on the last page goes round to the first.
  panel_.Fija_Paginas(&paginas_, nullptr, 1);
  ASSERT_EQ(panel_.Num_Botones(), 2);
  panel_.Pulsa(PointI(235, 10));
  EXPECT_FALSE(panel_.Suelta(PointI(235, 10)));
  EXPECT_EQ(panel_.Pagina(), 0);
  EXPECT_EQ(panel_.Num_Botones(), 5);
  EXPECT_GT(repintados_, 0);
  // A lift below the last button chooses no command but ends the panel.
  panel_.Pulsa(PointI(130, 250));
  EXPECT_TRUE(panel_.Suelta(PointI(130, 250)));
  EXPECT_EQ(panel_.Retorna_Comando(), -1);
}

TEST_F(PanelBotonesTest, GoldenPlainPage) {
  panel_.Pulsa(PointI(130, 100));  // button 3 highlighted
  TDibIG dib;
  ASSERT_TRUE(uitest::Pinta_En(dib, 240, 320, [&](IDC& dc) { panel_.Dibuja(dc); }));
  EXPECT_TRUE(golden::MatchesGolden(dib, "ui/panel_botones_96"));
}

}  // namespace
