// The map's crosshair cursor: centred in the view, moved 5 pixels per arrow
// key with the position under it following on the ground, other keys left to
// the viewer, and its drawing (golden picture).
#include <gtest/gtest.h>

#include "app/cursor_cruz.h"
#include "tests/common/golden.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"

namespace {

using prueba::PantallaPrueba;

// The cursor's position as a UTM point of the view's zone (31).
TPuntoUTM Utm_Cursor(const TCursorCruz& c) {
  TPuntoUTM u;
  EXPECT_NE(c.posicion.A_UTM(u, -1), 0);
  return u;
}

class CursorCruzTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

TEST_F(CursorCruzTest, NothingIsDrawnBeforeTheFirstCentring) {
  PantallaPrueba v(60, 40, 0.1);
  TCursorCruz cursor;
  cursor.Dibuja(v.Contexto());
  EXPECT_EQ(v.Inked(), 0);
}

// At 0.1 pixels per metre a 5-pixel step is 50 m on the ground.
TEST_F(CursorCruzTest, ArrowsMoveFivePixelsAndThePositionFollows) {
  PantallaPrueba v(60, 40, 0.1);
  TCursorCruz cursor;
  ASSERT_TRUE(cursor.Centra(v.Vista()));
  EXPECT_EQ(cursor.punto, (PointI{30, 20}));
  const TPuntoUTM centro = Utm_Cursor(cursor);
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(cursor.Tecla(v.Vista(), TCursorCruz::kIzquierda));
    EXPECT_NEAR(Utm_Cursor(cursor).x, centro.x - 50.0 * i, 1e-6) << "step " << i;
    EXPECT_NEAR(Utm_Cursor(cursor).y, centro.y, 1e-6) << "step " << i;
  }
  EXPECT_EQ(cursor.punto, (PointI{-20, 20}));
  const struct {
    int tecla;
    PointI paso;
    double este, norte;
  } flechas[] = {{TCursorCruz::kArriba, {0, -5}, 0, 50},
                 {TCursorCruz::kDerecha, {5, 0}, 50, 0},
                 {TCursorCruz::kAbajo, {0, 5}, 0, -50}};
  for (const auto& f : flechas) {
    const PointI antes = cursor.punto;
    const TPuntoUTM u = Utm_Cursor(cursor);
    ASSERT_TRUE(cursor.Tecla(v.Vista(), f.tecla));
    EXPECT_EQ(cursor.punto, (PointI{antes.x + f.paso.x, antes.y + f.paso.y}));
    EXPECT_NEAR(Utm_Cursor(cursor).x - u.x, f.este, 1e-6);
    EXPECT_NEAR(Utm_Cursor(cursor).y - u.y, f.norte, 1e-6);
  }
}

// Keys other than the arrows are the viewer's: false, and nothing moves.
TEST_F(CursorCruzTest, OtherKeysAreLeftToTheViewer) {
  PantallaPrueba v(60, 40, 0.1);
  TCursorCruz cursor;
  ASSERT_TRUE(cursor.Centra(v.Vista()));
  for (int tecla : {0x0D, 0x24, 0x29, 0x41}) {
    EXPECT_FALSE(cursor.Tecla(v.Vista(), tecla));
    EXPECT_FALSE(cursor.Tecla_Accion(v.Vista(), tecla));
  }
  EXPECT_FALSE(cursor.Tecla_Accion(v.Vista(), TCursorCruz::kIzquierda));
  EXPECT_EQ(cursor.punto, (PointI{30, 20}));
}

// Grey lines across the whole view through the point, a black 3 x 3 box on it.
TEST_F(CursorCruzTest, GoldenCrosshair) {
  PantallaPrueba v(60, 40, 0.1);
  TCursorCruz cursor;
  ASSERT_TRUE(cursor.Centra(v.Vista()));
  cursor.Tecla(v.Vista(), TCursorCruz::kIzquierda);
  cursor.Tecla(v.Vista(), TCursorCruz::kIzquierda);
  cursor.Tecla(v.Vista(), TCursorCruz::kAbajo);
  cursor.Dibuja(v.Contexto());
  EXPECT_EQ(v.Inked(RectI(19, 24, 22, 27)), 9);
  EXPECT_EQ(v.Pixel(19, 24), v.Pixel(21, 26));
  EXPECT_NE(v.Pixel(22, 25), v.Pixel(21, 25)) << "the box is 3 pixels wide";
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "app/cursor_cruz"));
}

}  // namespace
