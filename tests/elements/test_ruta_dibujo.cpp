// Drawing routes: arrows up to 20 waypoints, legs along their polylines, the
// highlighted waypoint, the selected-waypoint rings and the completed legs
// (golden picture).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "elements/ruta.h"
#include "graphics/font.h"
#include "tests/common/golden.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/elements/ruta_prueba.h"

namespace {

using prueba::PantallaPrueba;

class DibujoRutaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    std::string why;
    if (!TFont::FontsAvailable(&why)) MISSING_REFERENCE() << why;
  }
};

void Anyade(TRuta& r, const TPuntoCoord& p, const char* nombre) {
  TBaliza* b = new TBaliza(&r);
  b->posicion = p;
  b->nombre = nombre;
  b->radio = 0;
  b->etiqueta = TBaliza::kVerNombre;
  r.Anyade_Baliza(b, -1, false);
}

// A route of five waypoints: straight legs with arrows, one leg along a road in
// the route's width, waypoint B selected (rings, its leg 3 px); and a second
// route of 21 waypoints (no arrows) whose first five legs are completed and
// faded.
TEST_F(DibujoRutaTest, GoldenScene) {
  PantallaPrueba v(240, 200, 0.1);
  // Everything through the 16-bit picture, as the map window paints.
  ASSERT_EQ(v.Contexto().BeginBackBuffer(v.Lienzo()), 1);
  v.Contexto().Clear(TColorIG(235, 235, 225));
  TRuta r;
  r.Pon_Color(0x0000C0);
  const int xy[][2] = {{30, 40}, {110, 30}, {200, 60}, {170, 120}, {60, 100}};
  const char* nombres[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 5; ++i) Anyade(r, v.En(xy[i][0], xy[i][1]), nombres[i]);
  auto* camino = new TPolilineaCoords();
  for (const auto& p : {PointI(200, 60), PointI(215, 80), PointI(190, 95), PointI(205, 110), PointI(170, 120)})
    camino->Inserta_Punto(v.En(p.x, p.y));
  r.Asigna_Polilinea_Tramo(camino, 2);
  r.Dibuja(v, 0, 0);
  r.Marca_Baliza(v, 1);

  TRuta larga;
  larga.Pon_Color(0x008000);
  for (int i = 0; i < 21; ++i) Anyade(larga, v.En(20 + i * 10, 170 + (i % 2) * 15), "");
  larga.Dibuja(v, 0, 0, 5, -1, false);
  larga.Dibuja_Tramos(v, 6);
  v.Contexto().EndBackBuffer();
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "elements/route_scene"));
}

TEST_F(DibujoRutaTest, TheElementDrawingIsTheFullForm) {
  // Drawn as any element on the map view, a route gives the same picture as
  // its full form with no highlighted waypoint.
  auto dibuja = [](bool como_elemento) {
    PantallaPrueba v(160, 120, 0.1);
    TRuta r;
    const int xy[][2] = {{20, 20}, {140, 30}, {80, 100}};
    for (const auto& p : xy) Anyade(r, v.En(p[0], p[1]), "W");
    if (como_elemento) {
      TElementoGPS& e = r;
      e.Dibuja(&v.Vista(), 0);
    } else {
      r.Dibuja(v, 0, 0);
    }
    std::vector<int> pixeles;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) pixeles.push_back(v.Picture().GetPixelValue(x, y));
    return std::make_pair(v.Inked(), pixeles);
  };
  const auto elemento = dibuja(true);
  EXPECT_GT(elemento.first, 200);
  EXPECT_EQ(elemento.second, dibuja(false).second);
}

TEST_F(DibujoRutaTest, ArrowsUpToTwentyWaypoints) {
  // The same 19 legs, once in a route of 20 and once with a 21st waypoint on
  // top of the 20th: only the first has arrow heads.
  auto tinta = [](int n) {
    PantallaPrueba v(240, 120, 0.1);
    TRuta r;
    for (int i = 0; i < 20; ++i) Anyade(r, v.En(10 + i * 11, 40 + (i % 2) * 40), "");
    if (n == 21) Anyade(r, v.En(10 + 19 * 11, 80), "");
    r.Dibuja(v, 0, 0, 0, -1, false);
    return v.Inked(RectI(0, 0, 240, 120));
  };
  EXPECT_GT(tinta(20), tinta(21) + 19 * 4);
  // Hidden or empty: nothing.
  PantallaPrueba v(100, 100, 0.1);
  TRuta vacia;
  vacia.Dibuja(v, 0, 0);
  TRuta oculta;
  Anyade(oculta, v.En(10, 10), "x");
  Anyade(oculta, v.En(90, 90), "y");
  oculta.Pon_Flag(kFlagVisible, false);
  oculta.Dibuja(v, 0, 0);
  EXPECT_EQ(v.Inked(RectI(0, 0, 100, 100)), 0);
}

}  // namespace
