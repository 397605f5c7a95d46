// Polyline drawing: the style rules as pure functions (merging with the
// layer, thinning, composite pens, the opacity band), then pictures: the
// visibility limit, point features and the names a drawing leaves out, meshes
// and a golden scene of styled roads and areas drawn by a polyline set in two
// passes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "geodesy/proyeccion.h"
#include "tests/common/golden.h"
#include "tests/elements/pantalla_prueba.h"
#include "vector/cjto_polilineas.h"
#include "vector/dibujo_polilinea.h"
#include "vector/etiquetas_colocadas.h"

namespace {

TEST(ReglasDibujo, StyleMergesWithTheLayers) {
  TEstiloPolilinea propio, capa;
  capa.color = 0x112233;
  capa.color_2 = 0x445566;
  capa.ancho_metros = 8;
  capa.ancho_minimo = 3;
  capa.estilo_linea = 6;
  capa.estilo_relleno = 1;
  TEstiloEfectivo e = Estilo_Efectivo(&propio, &capa);
  EXPECT_EQ(e.color, 0x112233u);
  EXPECT_EQ(e.color_2, 0x445566u);
  EXPECT_FLOAT_EQ(e.ancho_metros, 8);
  EXPECT_EQ(e.ancho_minimo, 3);
  EXPECT_EQ(e.estilo_linea, 6);
  EXPECT_EQ(e.estilo_relleno, 1);
  propio.color = 0x0000FF;
  propio.ancho_minimo = 5;
  propio.estilo_relleno = 0;  // 0 or less gives way to the layer's
  e = Estilo_Efectivo(&propio, &capa);
  EXPECT_EQ(e.color, 0x0000FFu);
  EXPECT_EQ(e.ancho_minimo, 5);
  EXPECT_EQ(e.estilo_relleno, 1);
  // Nothing set anywhere: black, 1 pixel, solid.
  e = Estilo_Efectivo(nullptr, nullptr);
  EXPECT_EQ(e.color, 0u);
  EXPECT_EQ(e.ancho_minimo, 1);
  EXPECT_EQ(e.estilo_linea, 0);
}

TEST(ReglasDibujo, AreaStyleAndTheOpacityBand) {
  TEstiloPolilinea propio, capa;
  propio.opacidad_relleno = 0.5f;
  capa.opacidad_relleno = 1.0f;
  EXPECT_DOUBLE_EQ(Estilo_Area(&propio, &capa).opacidad, 0.5);  // its own, within 0.01-0.99
  propio.opacidad_relleno = -1.0f;
  EXPECT_DOUBLE_EQ(Estilo_Area(&propio, &capa).opacidad, 1.0);
  const TEstiloArea a = Estilo_Area(nullptr, nullptr);
  EXPECT_EQ(a.color_2, 0x00FFFFFFu);
  EXPECT_EQ(a.color, 0u);
  EXPECT_EQ(a.estilo_relleno, 0);
  EXPECT_TRUE(Solo_Contorno(0.5));
  EXPECT_TRUE(Solo_Contorno(0.0));
  EXPECT_FALSE(Solo_Contorno(-1.0));
  EXPECT_FALSE(Solo_Contorno(1.0));
}

TEST(ReglasDibujo, CompositePensNarrowerThanThreePixels) {
  TEstiloEfectivo e;
  e.color = 0x0000FF;
  e.color_2 = 0x00FF00;
  e.estilo_linea = 6;
  e.ancho_metros = 10;
  e.ancho_minimo = 1;
  TPlumaLinea p = Pluma_Linea(e, 0.5);  // 5 pixels: double
  EXPECT_EQ(p.estilo, 6);
  EXPECT_EQ(p.ancho, 5);
  p = Pluma_Linea(e, 0.2);  // 2 pixels: plain, in the second colour
  EXPECT_EQ(p.estilo, 0);
  EXPECT_EQ(p.color, 0x00FF00u);
  e.color_2 = 0x00FFFFFF;  // white: the colour stays
  EXPECT_EQ(Pluma_Linea(e, 0.2).color, 0x0000FFu);
  e.estilo_linea = 9;  // other composite styles only become plain
  EXPECT_EQ(Pluma_Linea(e, 0.2).estilo, 0);
  EXPECT_EQ(Pluma_Linea(e, 0.2).color, 0x0000FFu);
}

TEST(ReglasDibujo, ThinningKeepsDrawnVerticesAboutTwoPixelsApart) {
  struct Caso {
    int n;
    double longitud, escala;
    bool partes;
    int modo, paso;
  };
  const Caso casos[] = {
      {100, 1000, 1.0, false, 0, 1},     // 10 px apart
      {100, 100, 1.0, false, 0, 2},      // 1 px apart
      {1000, 100, 1.0, false, 0, 20},    // 0.1 px apart
      {1000, 100, 1.0, false, 1, 1},     // highlighted: every vertex
      {1000, 100, 1.0, true, 0, 1},      // parts below 3000 points: never thinned
      {9000, 1e6, 1.0, false, 0, 3},     // at least every n / 3000-th
      {9000, 1e6, 1.0, true, 0, 3},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Paso_Adelgazado(c.n, c.longitud, c.escala, c.partes, c.modo), c.paso) << c.n << " " << c.longitud;
  EXPECT_EQ(Vertices_Dibujo(7, 3, false), (std::vector<int>{0, 3, 6}));
  EXPECT_EQ(Vertices_Dibujo(8, 3, false), (std::vector<int>{0, 3, 6, 7}));
  EXPECT_EQ(Vertices_Dibujo(4, 1, true), (std::vector<int>{0, 1, 2, 3, 0}));
}

class Dibujo : public ::testing::Test {
 protected:
  // A polyline of view pixels.
  static TPolilineaVectorial* En(prueba::PantallaPrueba& v, std::initializer_list<std::pair<double, double>> px,
                                 int8_t tipo) {
    auto* p = new TPolilineaVectorial();
    p->tipo = tipo;
    for (const auto& q : px) p->Inserta_Punto(v.En(q.first, q.second));
    p->Calcula_Caja();
    p->Calcula_Longitud();
    return p;
  }
};

TEST_F(Dibujo, VisibilityLimitHidesOnlyTheNormalDrawing) {
  prueba::PantallaPrueba v(200, 100, 1.0 / 250);  // 250 metres per pixel
  std::unique_ptr<TPolilineaVectorial> p(En(v, {{10, 50}, {190, 50}}, kPolLinea));
  p->Retorna_Atributos()->limite_visibilidad = 200;
  p->Dibuja(v.Vista(), TPolilineaVectorial::kModoNormal, nullptr, true);
  EXPECT_EQ(v.Inked(), 0);
  p->Dibuja(v.Vista(), TPolilineaVectorial::kModoResaltado, nullptr, true);
  EXPECT_GT(v.Inked(), 150);
}

TEST_F(Dibujo, PointFeatureWithoutNameIsACrossAndASquare) {
  prueba::PantallaPrueba v(60, 60, 1.0);
  std::unique_ptr<TPolilineaVectorial> p(En(v, {{30, 30}}, kPolPunto));
  p->Dibuja(v.Vista(), TPolilineaVectorial::kModoNormal, nullptr, true);
  EXPECT_EQ(v.Inked(RectI(28, 28, 33, 33)), 25);  // the 5 x 5 square
  EXPECT_NE(v.Pixel(38, 30), v.Fondo());          // the cross
  EXPECT_EQ(v.Pixel(45, 45), v.Fondo());
  // A label too small to read is not drawn.
  std::unique_ptr<TPolilineaVectorial> q(En(v, {{30, 30}}, kPolPunto));
  q->Pon_Nombre("Summit");
  q->Crea_Etiqueta()->tamanyo = 4;  // 4 x 1.0 x 1.6 = 6 pixels
  prueba::PantallaPrueba w(60, 60, 1.0);
  q->Dibuja(w.Vista(), TPolilineaVectorial::kModoNormal, nullptr, true);
  EXPECT_EQ(w.Inked(), 0);
}

// The names one drawing has placed: the first stays, one over any placed
// before (in whichever cell they meet) is left out, edges may touch, and what
// lies outside the drawing takes no room.
TEST(EtiquetasColocadas, TheFirstPlacedStays) {
  TEtiquetasColocadas colocadas(RectI(0, 0, 200, 100));
  struct Caso {
    RectI r;
    bool colocada;
  } casos[] = {
      {{10, 10, 60, 22}, true},
      {{50, 20, 90, 32}, false},    // over the first's corner
      {{60, 10, 100, 22}, true},    // touching the first's right edge
      {{40, 60, 140, 72}, true},    // across three cells
      {{130, 70, 150, 82}, false},  // over it in its last cell
      {{-30, 80, 10, 120}, true},   // partly outside
      {{-50, 80, -5, 95}, true},    // wholly outside: placed, takes no room
      {{-40, 85, -10, 90}, true},
      {{0, 85, 8, 99}, false},      // over the part of the partly outside one that shows
  };
  for (const Caso& c : casos)
    EXPECT_EQ(colocadas.Coloca(c.r), c.colocada) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

TEST_F(Dibujo, MeshDrawsWholeQuadrilateralsOnly) {
  for (int n : {8, 9}) {
    prueba::PantallaPrueba v(200, 60, 1.0);
    std::unique_ptr<TPolilineaVectorial> p(En(v,
                                              {{10, 10}, {40, 10}, {40, 40}, {10, 40},
                                               {110, 10}, {140, 10}, {140, 40}, {110, 40}, {150, 50}},
                                              kPolMalla));
    if (n == 8) p->Borra_Punto(8);
    p->Retorna_Atributos()->color_2 = 0x0000FF;
    p->Dibuja(v.Vista(), TPolilineaVectorial::kModoNormal, nullptr, true);
    EXPECT_NE(v.Pixel(25, 25), v.Fondo()) << n;
    EXPECT_EQ(v.Pixel(125, 25) != v.Fondo(), n == 9) << n;
  }
}

TEST_F(Dibujo, TiltedViewCutsLinesAtTheHorizonRow) {
  prueba::PantallaPrueba v(200, 200, 1.0);
  // A road running north from the bottom of the view, far beyond the top.
  std::unique_ptr<TPolilineaVectorial> p(En(v, {{100, 190}, {100, -5000}}, kPolLinea));
  auto& inclinada = dynamic_cast<IDC_Tarvolin&>(v.Vista());
  inclinada.SetPerspective(true);
  inclinada.tilt = IDC_Tarvolin::kMaxTilt;
  ASSERT_TRUE(inclinada.UpdateTransform());
  const int horizonte = inclinada.HorizonRow();
  ASSERT_EQ(horizonte, 20);
  p->Dibuja(v.Vista(), TPolilineaVectorial::kModoNormal, nullptr, true);
  EXPECT_EQ(v.Inked(RectI(0, 0, 200, horizonte)), 0);  // nothing above the horizon
  EXPECT_GT(v.Inked(RectI(90, horizonte, 110, horizonte + 5)), 0);  // up to it
  EXPECT_GT(v.Inked(RectI(90, 150, 110, 190)), 0);
}

// Roads of a double-line layer crossing, a river, a lake with an island, a
// wood drawn as an outline (opacity 0.5) and named and unnamed point features.
TEST_F(Dibujo, GoldenRoadsAndAreas) {
  prueba::PantallaPrueba v(320, 200, 1.0 / 5);  // 5 metres per pixel
  TCjtoPolilineasCoords cjto;
  cjto.dos_pasadas = true;
  TCapasPolilineas& capas = cjto.Capas();
  const uint32_t gris = 0x404040, amarillo = 0x40E0F0, azul = 0xC08020, agua = 0xF0C090, verde = 0x208020;
  capas.Anyade_Capa(1, true, 0, &gris, &amarillo, -1);
  capas.Capa(0)->estilo.estilo_linea = 6;
  capas.Capa(0)->estilo.ancho_metros = 40;
  capas.Anyade_Capa(2, true, 0, &azul, nullptr, -1);
  capas.Capa(1)->estilo.ancho_minimo = 2;
  capas.Anyade_Capa(3, true, 0, &azul, &agua, -1);
  auto anyade = [&](TPolilineaVectorial* p, int capa) {
    p->capa_id = capa;
    cjto.Anyade_Polilinea(p);
  };
  TPolilineaVectorial* lago =
      En(v, {{180, 30}, {300, 40}, {290, 140}, {200, 150}, {170, 90}, {180, 30}, {220, 70}, {250, 70}, {240, 100},
             {220, 70}},
         kPolArea);
  lago->Detecta_Partes();
  anyade(lago, 3);
  TPolilineaVectorial* bosque = En(v, {{20, 120}, {120, 130}, {110, 190}, {30, 180}, {20, 120}}, kPolArea);
  bosque->Retorna_Atributos()->opacidad_relleno = 0.5f;
  bosque->Retorna_Atributos()->color = verde;
  bosque->Retorna_Atributos()->ancho_minimo = 2;
  anyade(bosque, 0);
  anyade(En(v, {{0, 60}, {100, 70}, {170, 20}, {320, 10}}, kPolLinea), 1);
  anyade(En(v, {{60, 0}, {80, 100}, {150, 199}}, kPolLinea), 1);
  anyade(En(v, {{0, 100}, {60, 110}, {130, 90}, {175, 95}}, kPolRio), 2);
  TPolilineaVectorial* cima = En(v, {{140, 150}}, kPolPunto);
  cima->Pon_Nombre("Summit");
  anyade(cima, 0);
  anyade(En(v, {{300, 180}}, kPolPunto), 0);
  cjto.Enlaza_Capas(nullptr);
  cjto.Dibuja_Polilineas(v.Vista());
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "vector/roads_and_areas"));
}

}  // namespace

namespace {

// Reshaping with strokes drawn on the view.
class Trazo : public Dibujo {
 protected:
  static std::vector<TPuntoTrazo> Puntos(std::initializer_list<std::pair<double, double>> px) {
    std::vector<TPuntoTrazo> t;
    for (const auto& q : px) t.push_back({q.first + 0.5, q.second + 0.5, 100.0f});
    return t;
  }
};

TEST_F(Trazo, StrokeToAVertexReplacesTheVerticesBeforeIt) {
  prueba::PantallaPrueba v(200, 100, 1.0);
  std::unique_ptr<TPolilineaVectorial> p(
      En(v, {{10, 50}, {50, 50}, {90, 50}, {130, 50}, {170, 50}}, kPolLinea));
  p->Edita_Con_Trazo(Puntos({{10, 80}, {14, 82}, {40, 90}, {70, 90}, {100, 80}}), v.Vista(), -1,
                     vector2D(130.5, 50.5), 0);
  // Vertices 0-2 went; the stroke (less a point within 10 pixels of the one
  // before) comes first, then the old vertices 3 and 4.
  ASSERT_EQ(p->Num_Puntos(), 6);
  EXPECT_EQ(v.Punto(p->Punto(0)), PointI(10, 80));
  EXPECT_EQ(v.Punto(p->Punto(1)), PointI(40, 90));
  EXPECT_EQ(v.Punto(p->Punto(3)), PointI(100, 80));
  EXPECT_EQ(v.Punto(p->Punto(4)), PointI(130, 50));
  EXPECT_FLOAT_EQ(p->Punto(0).altitud, 100.0f);
  // From the first vertex with no vertex under the release point, the line
  // grows backwards.
  p->Edita_Con_Trazo(Puntos({{0, 60}, {0, 40}, {0, 20}}), v.Vista(), 0, vector2D(0.5, 20.5), 0);
  ASSERT_EQ(p->Num_Puntos(), 9);
  EXPECT_EQ(v.Punto(p->Punto(0)), PointI(0, 20));
  EXPECT_EQ(v.Punto(p->Punto(2)), PointI(0, 60));
}

TEST_F(Trazo, StrokeClipsAnArea) {
  prueba::PantallaPrueba v(200, 150, 1.0);
  struct Caso {
    int operacion;
    double fraccion;
  };
  for (const Caso& c : {Caso{1, 0.5}, Caso{2, 0.5}, Caso{3, 1.5}}) {
    std::unique_ptr<TPolilineaVectorial> p(En(v, {{20, 20}, {120, 20}, {120, 120}, {20, 120}, {20, 20}}, kPolArea));
    ASSERT_TRUE(p->Calcula_Proyectados(v.Vista().GetProyeccion()));
    const double antes = std::fabs(p->Area());
    p->Edita_Con_Trazo(Puntos({{70, 20}, {170, 20}, {170, 120}, {70, 120}}), v.Vista(), -1, vector2D(0, 0),
                       c.operacion);
    EXPECT_NEAR(std::fabs(p->Area()) / antes, c.fraccion, 0.01) << c.operacion;
    EXPECT_FALSE(p->Tiene_Partes());
    // The result is closed by a copy of its first position.
    EXPECT_EQ(p->Punto(0).lon, p->Punto(p->Num_Puntos() - 1).lon);
  }
  // A stroke cutting the area in two leaves two parts.
  std::unique_ptr<TPolilineaVectorial> p(En(v, {{20, 20}, {120, 20}, {120, 120}, {20, 120}, {20, 20}}, kPolArea));
  p->Calcula_Proyectados(v.Vista().GetProyeccion());
  p->Edita_Con_Trazo(Puntos({{60, 0}, {80, 0}, {80, 140}, {60, 140}}), v.Vista(), -1, vector2D(0, 0), 1);
  EXPECT_EQ(p->Partes().size(), 2u);
}

// The vertices a stroke leaves alone stay exactly as they were, altitude
// included, and the cached plane points are those their positions project to.
TEST_F(Trazo, StrokeKeepsTheAreasOtherVerticesWhole) {
  prueba::PantallaPrueba v(200, 150, 1.0);
  std::unique_ptr<TPolilineaVectorial> p(
      En(v, {{20, 20}, {60, 15}, {120, 20}, {125, 70}, {120, 120}, {20, 120}, {15, 70}, {20, 20}}, kPolArea));
  for (int i = 0; i < p->Num_Puntos(); ++i) p->Pon_Altitud(i, 300.0f + static_cast<float>(i));
  const TProyeccion* proyeccion = v.Vista().GetProyeccion();
  ASSERT_TRUE(p->Calcula_Proyectados(proyeccion));
  std::vector<TPuntoCoord> antes;
  for (int i = 0; i < p->Num_Puntos(); ++i) antes.push_back(p->Punto(i));
  // Over the right-hand side only: vertices 2 to 4 go, the others stay.
  p->Edita_Con_Trazo(Puntos({{100, 10}, {170, 10}, {170, 130}, {100, 130}}), v.Vista(), -1, vector2D(0, 0), 0);
  std::set<size_t> guardados;
  for (int i = 0; i < p->Num_Puntos(); ++i) {
    const TPuntoCoord& q = p->Punto(i);
    for (size_t k : {0u, 1u, 5u, 6u}) {
      if (q.lon != antes[k].lon || q.lat != antes[k].lat) continue;
      EXPECT_EQ(q.altitud, antes[k].altitud) << k;
      guardados.insert(k);
    }
    vector2D plano;
    ASSERT_TRUE(proyeccion->Proyecta(q, plano, -1));
    EXPECT_EQ(plano.x, p->Proyectados()[static_cast<size_t>(i)].x) << i;
    EXPECT_EQ(plano.y, p->Proyectados()[static_cast<size_t>(i)].y) << i;
  }
  EXPECT_EQ(guardados.size(), 4u);
}

}  // namespace
