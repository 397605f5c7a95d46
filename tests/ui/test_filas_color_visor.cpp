// The picture viewer's sizes and the colour chooser's rows, without windows.
#include <gtest/gtest.h>

#include "core/color.h"
#include "services/config.h"
#include "ui/dialogo_color.h"
#include "ui/visor_imagen.h"

namespace {

// The longer side is brought to 230 pixels, but enlarging stops at 101% and a side that ends below
// 50 becomes 50. 1000x500 scales by 0.23 to 230x115; 200x100 would need 1.15, gets 1.01 and
// becomes 202x101. A 0x0 picture gives 230x230.
TEST(VisorImagen, WindowSizeScalesDownCapsAtOnePercentAndKeepsFiftyPixels) {
  const struct {
    int w, h, ancho, alto;
  } casos[] = {
      {1000, 500, 230, 115}, {20, 20, 50, 50},   {500, 1000, 115, 230}, {200, 100, 202, 101},
      {230, 230, 230, 230},  {100, -40, 101, 50}, {10000, 10, 230, 50},  {0, 0, 230, 230},
  };
  for (const auto& c : casos) {
    int ancho = 0, alto = 0;
    Tamanyo_Visor_Imagen(c.w, c.h, ancho, alto);
    EXPECT_EQ(ancho, c.ancho) << c.w << "x" << c.h;
    EXPECT_EQ(alto, c.alto) << c.w << "x" << c.h;
  }
}

TEST(VisorImagen, PictureKeepsItsProportionsCentredOnTheOtherAxis) {
  const platform::Rect cliente{0, 0, 200, 100};
  // 400x100 fits at half size, 200x50, and the 50 spare rows split into 25 above and 25 below.
  EXPECT_EQ(Rect_Imagen_Centrada(cliente, 400, 100), (platform::Rect{0, 25, 200, 75}));
  EXPECT_EQ(Rect_Imagen_Centrada(cliente, 50, 50), (platform::Rect{50, 0, 150, 100}));
  EXPECT_EQ(Rect_Imagen_Centrada(cliente, 20, 10), cliente);
  EXPECT_TRUE(Rect_Imagen_Centrada(cliente, 0, 10).IsEmpty());
}

// The palette is shared by the whole program, so TearDown puts the configured colours back.
// Entries 1 and 3 are equal, which gives the duplicate case its two rows.
class FilasColor : public ::testing::Test {
 protected:
  void SetUp() override { SetPalette("0000FF,00FF00,FF0000,00FF00"); }
  void TearDown() override { SetPalette(Config().Basic_Colors.Get().Text()); }
};

TEST_F(FilasColor, SelectionFollowsColourOrTransparentFlag) {
  uint8_t transparente = 0;
  const struct {
    int color;
    const uint8_t* flag;
    uint8_t valor_flag;
    size_t filas;
    int seleccion;
  } casos[] = {
      {0x00FF00, nullptr, 0, 4, 1},  // the first of two equal rows
      {0x123456, nullptr, 0, 4, -1}, // not in the palette: no row
      {0x00FF00, &transparente, 0, 5, 2},
      {0x00FF00, &transparente, 1, 5, 0},
      {0x123456, &transparente, 0, 5, -1},
  };
  for (const auto& c : casos) {
    // The cases share one flag variable, so its value must be set before the rows are built from
    // its address.
    transparente = c.valor_flag;
    const TFilasColor filas(c.color, c.flag);
    EXPECT_EQ(filas.Valores().size(), c.filas);
    EXPECT_EQ(filas.Seleccion(), c.seleccion) << std::hex << c.color;
    if (c.flag != nullptr) {
      EXPECT_EQ(filas.Valores()[0], TFilasColor::kTransparente);
    }
  }
}

TEST_F(FilasColor, OkWritesColourOrFlagAndNothingWithoutARow) {
  uint8_t transparente = 0;
  const TFilasColor filas(0x0000FF, &transparente);
  int color = 0x0000FF;
  EXPECT_FALSE(filas.Aplica(-1, color, &transparente));
  EXPECT_EQ(color, 0x0000FF);
  ASSERT_TRUE(filas.Aplica(0, color, &transparente));
  EXPECT_EQ(transparente, 1);
  EXPECT_EQ(color, 0x0000FF);
  // With a flag, row 0 is the transparent one and colours start at row 1, so row 3 is palette
  // entry 2, FF0000. Choosing a colour also clears the flag.
  ASSERT_TRUE(filas.Aplica(3, color, &transparente));
  EXPECT_EQ(transparente, 0);
  EXPECT_EQ(color, 0xFF0000);
  const TFilasColor sin_flag(0, nullptr);
  ASSERT_TRUE(sin_flag.Aplica(1, color, nullptr));
  EXPECT_EQ(color, 0x00FF00);
}

}  // namespace
