// Drawing waypoints: label placements, rings, the proximity circle (golden
// picture), and the limits of a set's drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/balizas.h"
#include "elements/pantalla.h"
#include "geodesy/caja_grados.h"
#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "tests/common/golden.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/elements/elements_util.h"

namespace {

class DibujoBalizasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    std::string why;
    if (!TFont::FontsAvailable(&why)) GTEST_SKIP() << why;
  }
};

TEST_F(DibujoBalizasTest, LabelPlacements) {
  const PointI p{100, 50};
  EXPECT_EQ(TBaliza::Posicion_Etiqueta(1, 40, 13, p, 9), (PointI{80, 28}));
  EXPECT_EQ(TBaliza::Posicion_Etiqueta(2, 40, 13, p, 9), (PointI{80, 59}));
  EXPECT_EQ(TBaliza::Posicion_Etiqueta(3, 40, 13, p, 9), (PointI{51, 44}));
  EXPECT_EQ(TBaliza::Posicion_Etiqueta(4, 40, 13, p, 9), (PointI{109, 44}));
  EXPECT_EQ(TBaliza::Posicion_Etiqueta(5, 40, 13, p, 9), (PointI{80, 44}));
  EXPECT_EQ(TBaliza::Posicion_Etiqueta(9, 40, 13, p, 9), (PointI{109, 44}));
}

// Placements 1-5, a selected and a highlighted waypoint, an opaque label with an
// altitude, and a 300 m proximity circle.
TEST_F(DibujoBalizasTest, GoldenScene) {
  PantallaPrueba v(240, 180, 0.1);
  const struct {
    int x, y, pos, marks;
    const char* name;
  } rows[] = {{60, 35, 1, 0, "Above"},  {60, 145, 2, 0, "Below"}, {180, 40, 3, 2, "Left"},
              {180, 140, 4, 4, "Right"}, {120, 90, 5, 0, ""}};
  for (const auto& r : rows) {
    TBaliza b;
    b.nombre = r.name;
    b.comentario = r.pos == 5 ? "centre" : "";
    b.posicion = v.En(r.x, r.y);
    b.posicion_texto = r.pos;
    b.radio = 0;
    b.color_texto = 0x000080;  // dark red
    if (r.pos == 3) {
      b.texto_transparente = 0;
      b.color_fondo = 0xC0FFFF;  // light yellow
      b.posicion.altitud = 1234;
      b.etiqueta |= TBaliza::kVerAltitud;
    }
    if (r.pos == 5) b.radio = 300;
    PointI p;
    v.A_Pantalla(b.posicion, p);
    b.Dibuja_Marca(v, p, static_cast<int>(b.Radio_Proximidad() * 0.1), true, true, r.marks, true);
  }
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "elements/waypoints_scene"));
}

// Labels go when more than 10 waypoints are in sight; a small view draws no set of
// more than 20; a moving view no set of more than 500.
TEST_F(DibujoBalizasTest, SetLimits) {
  for (int count : {10, 11}) {
    PantallaPrueba v(400, 300, 0.1);
    TBalizas set;
    for (int i = 0; i < count; ++i) {
      TBaliza* b = new TBaliza(&set);
      b->nombre = "WPT";
      b->posicion = v.En(20, 20 + i * 25);
      b->posicion_texto = 4;
      b->radio = 0;
      set.Anyade_Baliza(b, -1, false);
    }
    EXPECT_EQ(set.Dibuja_Balizas(v, false, false), count);
    EXPECT_EQ(v.Inked(RectI(28, 0, 80, 300)) > 0, count == 10) << count;
  }
  for (int count : {20, 21}) {
    PantallaPrueba v(400, 300, 0.1);
    TBalizas set;
    for (int i = 0; i < count; ++i) {
      TBaliza* b = new TBaliza(&set);
      b->posicion = v.En(10 + i * 15, 100);
      set.Anyade_Baliza(b, -1, false);
    }
    set.Dibuja_Balizas(v, true, false);
    EXPECT_EQ(v.Inked(RectI(0, 0, 400, 300)) > 0, count == 20) << count;
  }
  PantallaPrueba v(400, 300, 0.1);
  v.moving = true;
  TBalizas big;
  for (int i = 0; i < 501; ++i) {
    TBaliza* b = new TBaliza(&big);
    b->posicion = v.En(200, 150);
    big.Anyade_Baliza(b, -1, false);
  }
  EXPECT_EQ(big.Dibuja_Balizas(v, false, false), 0);
  EXPECT_EQ(v.Inked(RectI(0, 0, 400, 300)), 0);
  // The scale limit: 5 m per pixel at most, the view shows 10.
  TBaliza far(nullptr);
  far.posicion = v.En(200, 150);
  far.escala_maxima = 500;
  EXPECT_FALSE(far.Dibuja_Punto(v, true, true, 0, true));
}

}  // namespace
