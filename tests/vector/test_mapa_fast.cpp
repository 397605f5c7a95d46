// Fast vector maps and their tiles: tiles of every version and the packed
// storage, the name codes, damaged tiles and maps, the level and cell choice,
// the shared cell cache, drawing (pass rules, a golden picture) and the
// identification queries. Files from tests/data/vector/mpvf_fixtures.py.
#include <gtest/gtest.h>

#include <cmath>

#include "elements/direccion.h"
#include "services/config.h"
#include "services/fichero_datos.h"
#include "services/idioma.h"
#include "tests/common/golden.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/vector/vector_util.h"
#include "vector/dib_vect.h"
#include "vector/mapa_vectorial_fast.h"

namespace {

// The fixture files, written once.
std::string Fixtures() {
  static const std::string dir = [] {
    const std::string d = vectest::Scratch("mpvf_fixtures");
    const std::string cmd = "mkdir -p '" + d + "' && " + vectest::kPython + " '" + testenv::FixtureDir() +
                            "vector/mpvf_fixtures.py' all '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return d + "/";
  }();
  return dir;
}

// The centre of the fixtures' map box (14 km square): 1.5E 42.5N in UTM 31.
constexpr double kE0 = 376749.547962, kN0 = 4706383.170451;

bool Lee_Tesela(const std::string& nombre, TDibVect& t, DString& error, const TCapasPolilineas* capas = nullptr,
                int version = 0) {
  const std::string bytes = vectest::ReadBytes(Fixtures() + nombre);
  auto f = vectest::Lector(bytes);
  return t.Lee(*f, capas, version, error);
}

TEST(TeselaFast, ReadsEveryVersion) {
  for (int v : {1, 2, 4, 5, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(v);
    TDibVect t;
    DString error;
    // Versions 9 and 10 are given by the map; the others name themselves.
    ASSERT_TRUE(Lee_Tesela("t" + std::to_string(v) + ".tile", t, error, nullptr, v >= 9 ? v : 0)) << error.Text();
    ASSERT_EQ(t.Num_Polilineas(), 4);
    ASSERT_EQ(t.Num_Puntos(), 14);
    EXPECT_FLOAT_EQ(t.Caja().xmin, 1000.0f);
    EXPECT_FLOAT_EQ(t.Caja().ymax, 2600.0f);
    const TPolilineaFast& lago = t.Polilinea(0);
    const TPolilineaFast& road = t.Polilinea(1);
    const TPolilineaFast& town = t.Polilinea(3);
    EXPECT_TRUE(lago.Es_Area());
    EXPECT_FALSE(road.Es_Area());
    EXPECT_EQ(road.Num_Puntos(), 5);
    EXPECT_EQ(road.primero, 5);
    EXPECT_EQ(town.Num_Puntos(), 1);
    // The road's first point, code (2, 2048): the left edge.
    EXPECT_FLOAT_EQ(t.Punto(road.primero).x, 1000.0f);
    EXPECT_NEAR(t.Punto(road.primero).y, 2000.0 + 2046.0 * 600.0 / 4091.0, 1e-3);
    EXPECT_EQ(road.Numero_Capa(), v <= 2 ? 0 : 1);
    EXPECT_EQ(road.atributo, v <= 2 ? 0 : 12);
    EXPECT_EQ(t.Polilinea(2).atributo, v <= 2 ? 0 : -1);  // the river is not searched
    EXPECT_EQ(road.Clase_Velocidad(), v == 9 ? 0 : 9);
    EXPECT_STREQ(t.Nombre(1), v <= 2 ? nullptr : "Main road");
    EXPECT_EQ(t.Nombre(2), nullptr);
    EXPECT_STREQ(t.Nombre(3), v <= 2 ? nullptr : "Town");
    EXPECT_NEAR(road.caja.xmax, 1400.0, 1e-3);
    ASSERT_EQ(t.Num_Etiquetas(), 1);
    EXPECT_EQ(t.Etiqueta(0).texto, "Cell");
    EXPECT_EQ(t.Memoria(), t.Longitud_Nombres() + 56 * 4 + 8 * 14 + 120);
  }
}

TEST(TeselaFast, PackedCodesTwoAnd4093LandOnTheEdges) {
  EXPECT_FLOAT_EQ(Decodifica_Coordenada(2, 100.0, 500.0), 100.0f);
  EXPECT_FLOAT_EQ(Decodifica_Coordenada(4093, 100.0, 500.0), 500.0f);
  EXPECT_LT(Decodifica_Coordenada(0, 100.0, 500.0), 100.0f);
  EXPECT_GT(Decodifica_Coordenada(4095, 100.0, 500.0), 500.0f);
  // The name-code tile's lines run from code (2, 2) to (4093, 4093) of 0..100.
  TDibVect t;
  DString error;
  ASSERT_TRUE(Lee_Tesela("names.tile", t, error, nullptr, 10)) << error.Text();
  EXPECT_EQ(t.Punto(0).x, 0.0f);
  EXPECT_EQ(t.Punto(0).y, 0.0f);
  EXPECT_EQ(t.Punto(1).x, 100.0f);
  EXPECT_EQ(t.Punto(1).y, 100.0f);
}

TEST(TeselaFast, NameCodesWalkTheNameArea) {
  TDibVect t;
  DString error;
  ASSERT_TRUE(Lee_Tesela("names.tile", t, error, nullptr, 10)) << error.Text();
  // Codes 0, 2, 1, 2, 3, 1, 2 (past the end), 1.
  const char* esperados[] = {nullptr, "Alpha", "Alpha", "Beta", nullptr, "Beta", nullptr, nullptr};
  ASSERT_EQ(t.Num_Polilineas(), 8);
  for (int i = 0; i < 8; ++i) {
    if (esperados[i] == nullptr) EXPECT_EQ(t.Nombre(i), nullptr) << i;
    else EXPECT_STREQ(t.Nombre(i), esperados[i]) << i;
  }
}

TEST(TeselaFast, EmptyAndDamagedTiles) {
  // A version-9 or 10 tile whose first byte is 0 is empty.
  for (int v : {9, 10}) {
    const std::string cero(1, '\0');
    auto f = vectest::Lector(cero);
    TDibVect t;
    DString error;
    EXPECT_TRUE(t.Lee(*f, nullptr, v, error));
    EXPECT_EQ(t.Num_Polilineas(), 0);
  }
  struct Caso {
    const char* nombre;
    const char* texto;
  };
  const Caso casos[] = {
      {"version3", "Unknown fast vector tile version 3"},
      {"version11", "Unknown fast vector tile version 11"},
      {"version0", "Unknown fast vector tile version 0"},
      {"points", "more points than the rest"},
      {"beyond", "reaches past the points"},
      {"name", "outside the name area"},
      {"truncated", "Damaged tile"},
  };
  for (const Caso& c : casos) {
    TDibVect t;
    DString error;
    EXPECT_FALSE(Lee_Tesela(std::string("damaged_") + c.nombre + ".tile", t, error, nullptr,
                            std::string(c.nombre) == "points" || std::string(c.nombre) == "truncated" ? 10 : 0))
        << c.nombre;
    EXPECT_NE(std::string(error.Text()).find(c.texto), std::string::npos) << c.nombre << ": " << error.Text();
  }
}

TEST(TeselaFast, NearestPolylineSkipsAreasAndNegativeAttributes) {
  TDibVect t;
  DString error;
  ASSERT_TRUE(Lee_Tesela("t10.tile", t, error, nullptr, 10));
  int i = -1;
  double v = 0;
  // On the road's second vertex.
  const PointF& p = t.Punto(t.Polilinea(1).primero + 1);
  t.Polilinea_Cercana(vector2D(p.x, p.y), i, v);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(v, 1.0);
  // Beside the road between two vertices: a segment.
  const PointF& a = t.Punto(t.Polilinea(1).primero + 3);
  t.Polilinea_Cercana(vector2D(a.x + 30, a.y + 3), i, v);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(v, -1.0);
  // Near the river only (attribute -1): nothing; inside the lake: nothing.
  const PointF& r = t.Punto(t.Polilinea(2).primero + 2);
  t.Polilinea_Cercana(vector2D(r.x, r.y - 1), i, v);
  EXPECT_EQ(i, -1);
  // More than 100 units from everything.
  t.Polilinea_Cercana(vector2D(-500, -500), i, v);
  EXPECT_EQ(i, -1);
}

TEST(ReglasFast, PensRunsAndVisibility) {
  TCapasPolilineas capas;
  const uint32_t gris = 0x303030, amarillo = 0x40E0F0, blanco = 0xFFFFFF;
  capas.Anyade_Capa(1, true, 0, &gris, &amarillo, -1);
  TCapaPolilineas* c = capas.Capa(0);
  c->estilo.estilo_linea = 6;
  c->estilo.ancho_metros = 40;
  c->estilo.ancho_minimo = 1;
  // Wide: the casing in pass 0, the inner line in pass 1; odd widths.
  TPlumaFast p = Pluma_Fast(c, 0.2, false, false, 0);
  EXPECT_EQ(p.estilo, 1235);
  EXPECT_EQ(p.color, gris);
  EXPECT_EQ(p.ancho, 7);  // 8 pixels, one less when even
  p = Pluma_Fast(c, 0.2, false, false, 1);
  EXPECT_EQ(p.estilo, 1236);
  EXPECT_EQ(p.color, amarillo);
  // Two pixels: plain, in the second colour (the first when that is white).
  p = Pluma_Fast(c, 0.05, false, false, 0);
  EXPECT_EQ(p.estilo, 0);
  EXPECT_EQ(p.color, amarillo);
  c->estilo.color_2 = blanco;
  EXPECT_EQ(Pluma_Fast(c, 0.05, false, false, 1).color, gris);
  // No layer: black, 1 pixel, solid.
  p = Pluma_Fast(nullptr, 1.0, false, false, 1);
  EXPECT_EQ(p.color, 0u);
  EXPECT_EQ(p.ancho, 1);
  EXPECT_EQ(p.estilo, 0);
  // Runs: off-screen stretches cut the line; a stretch crossing the screen
  // between two points beyond opposite edges stays; close points go.
  const RectI pantalla(0, 0, 100, 100);
  std::vector<vector2D> q = {{-50, 50}, {10, 50}, {12, 51}, {40, 50}, {200, 50}, {300, 50},
                             {400, 50}, {-40, 60}, {150, 60}, {50, 50}, {52, 52}};
  std::vector<int> fuera;
  for (const vector2D& x : q) fuera.push_back(Fuera_Pantalla(x, true, pantalla));
  std::vector<int> indices;
  std::vector<TTramoFast> tramos;
  Tramos_Visibles(q, fuera, indices, tramos);
  ASSERT_EQ(tramos.size(), 2u);
  // Run 1: the point before, 1, (2 dropped: 3 pixels from 1), 3, 4 (the first outside).
  EXPECT_EQ(std::vector<int>(indices.begin(), indices.begin() + tramos[0].cuenta), (std::vector<int>{0, 1, 3, 4}));
  // Run 2: 7 and 8 lie beyond opposite edges: 6, 7, 8, 9, 10 (the last point is kept).
  EXPECT_EQ(std::vector<int>(indices.begin() + tramos[1].inicio, indices.end()),
            (std::vector<int>{6, 7, 8, 9, 10}));
}

class MapaFast : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    Config().Datum.Set(0);
  }
  static std::unique_ptr<TMapaVectorialFast> Abre(int v) {
    auto m = std::make_unique<TMapaVectorialFast>();
    DString error;
    EXPECT_TRUE(m->Lee_Borde((Fixtures() + "m" + std::to_string(v) + ".mpvf").c_str(), error, nullptr, nullptr,
                             false))
        << error.Text();
    return m;
  }
  static IDC_Tarvolin& Vista(prueba::PantallaPrueba& p) { return static_cast<IDC_Tarvolin&>(p.Vista()); }
  static TPuntoCoord Utm(double e, double n) { return vectest::Utm31(e, n); }
};

TEST_F(MapaFast, ReadsEveryVersionAndIdentifiesTheRoad) {
  for (int v = 4; v <= 17; ++v) {
    SCOPED_TRACE(v);
    auto m = Abre(v);
    ASSERT_EQ(m->Num_Niveles(), 2);
    // The empty position of the level table keeps the indexes of the others.
    EXPECT_EQ(m->Nivel(0)->indice, 0);
    EXPECT_EQ(m->Nivel(1)->indice, 2);
    EXPECT_EQ(m->Nivel(0)->columnas, 8);
    EXPECT_DOUBLE_EQ(m->Nivel(0)->limite, 30.0);
    EXPECT_DOUBLE_EQ(m->Escala_Etiquetas(), v > 10 ? 25.0 : 0.0);
    EXPECT_EQ(m->valor_cabecera, v >= 14 ? 3 : 1);
    EXPECT_EQ(m->Modo_Teselas(), v == 8 || v == 12 || v == 16 ? 1 : 0);
    EXPECT_EQ(m->fecha.year, v > 14 ? 2024 : 0);
    EXPECT_EQ(m->Retorna_Capas()->Num_Capas(), v > 5 ? 4 : 0);
    // The road of the cell at the map's centre (column 4, row 4): along the
    // cell's middle row.
    TDireccion d;
    d.numero = 77;  // not reset: other fields keep their values
    const TPuntoCoord p = Utm(kE0 + 1750.0 * 0.25 + 0.5, kN0 + 875.0 + 0.5);
    ASSERT_TRUE(m->Identifica_Elemento(p, 0, 0, d, nullptr));
    const bool nombres = v >= 6;  // tiles of version 4 and later carry names and attributes
    EXPECT_EQ(d.carretera, nombres ? "Main road" : "...");
    EXPECT_EQ(d.clase_carretera, nombres ? 12 : 0);
    EXPECT_EQ(d.numero, 77);
    EXPECT_NEAR(d.velocidad_maxima, v == 13 || v == 14 ? -1.0 : 25.0, 1e-9);
    EXPECT_EQ(std::string(d.mapa.Text()), "m" + std::to_string(v) + ".mpvf");
    // Outside the first level's grid: nothing.
    EXPECT_FALSE(m->Identifica_Elemento(Utm(kE0 + 8000, kN0), 0, 0, d, nullptr));
    // Drawn with the cell (4, 4) filling the view: the road crosses its middle
    // row, the lake fills the lower left.
    const double s = 100.0 / 1750.0;
    prueba::PantallaPrueba vista(100, 100, s);
    Vista(vista).CentreAt(Utm(kE0 + 875, kN0 + 875), s);
    ASSERT_TRUE(m->Dibuja_Polilineas(vista.Vista(), 0));
    EXPECT_GT(vista.Inked(RectI(0, 46, 100, 54)), 90);
    EXPECT_GT(vista.Inked(RectI(15, 68, 30, 85)), 100);
  }
}

TEST_F(MapaFast, DamagedMapsAndHeaderOnly) {
  struct Caso {
    const char* nombre;
    std::string texto;
  };
  const Caso casos[] = {
      {"version3", "Old version mpvf file"},
      {"version18", std::string(LanguageText("ZarerADE", 49).Text()) + " (18,17)"},
      {"levels", ""},
      {"skip", "block longer than the file"},
      {"datum", std::string(LanguageText("ZarerADE", 56).Text()) + "Nowhere"},
  };
  for (const Caso& c : casos) {
    TMapaVectorialFast m;
    DString error;
    EXPECT_FALSE(m.Lee_Borde((Fixtures() + "damaged_" + c.nombre + ".mpvf").c_str(), error, nullptr, nullptr, false))
        << c.nombre;
    if (c.texto.empty()) EXPECT_TRUE(error.IsEmpty()) << error.Text();
    else EXPECT_NE(std::string(error.Text()).find(c.texto), std::string::npos) << c.nombre << ": " << error.Text();
    EXPECT_EQ(m.Num_Niveles(), 0);
  }
  TMapaVectorialFast m;
  DString error;
  ASSERT_TRUE(m.Lee_Borde((Fixtures() + "m17.mpvf").c_str(), error, nullptr, nullptr, true));
  EXPECT_EQ(m.Num_Niveles(), 0);
  EXPECT_TRUE(m.Extension().valida);
  EXPECT_EQ(m.Memoria_Estimada(), 6 * 80);
}

// The cells a level draws: 2 x 2 and 1 x 4 are drawn, 2 x 3 and 1 x 5 fall
// back to the next level; the last level is drawn whatever its limit.
TEST_F(MapaFast, LevelAndCellChoice) {
  auto m = Abre(17);
  const double s = 100.0 / 1750.0;  // a cell of level 0 is 100 pixels
  struct Caso {
    int ancho, alto;
    double de, dn;  // the view's centre from the map's centre, metres
    int nivel;
  };
  const Caso casos[] = {
      {100, 100, 0, 0, 0},       // 2 x 2
      {40, 300, 875, 0, 0},      // 1 x 4
      {100, 200, 0, 875, 2},     // 2 x 3
      {40, 440, 875, 875, 2},    // 1 x 5
  };
  for (const Caso& c : casos) {
    prueba::PantallaPrueba p(c.ancho, c.alto, s);
    Vista(p).CentreAt(Utm(kE0 + c.de, kN0 + c.dn), s);
    ASSERT_TRUE(m->Dibuja_Polilineas(p.Vista(), 0));
    // The level drawn holds its cells in the cache; the other none.
    int de_nivel[3] = {0, 0, 0};
    for (int i = 0; i < m->Num_Niveles(); ++i) {
      const TCapaVectorialFast* n = m->Nivel(i);
      for (int f = 0; f < n->filas; ++f)
        for (int k = 0; k < n->columnas; ++k) de_nivel[n->indice] += CeldasMPVF::Busca(n, f, k) != nullptr;
    }
    int c0 = 0, c1 = 0, f0 = 0, f1 = 0;
    m->Celdas_Vista(p.Vista(), *m->Nivel(c.nivel == 0 ? 0 : 1), c0, c1, f0, f1);
    EXPECT_GT(de_nivel[c.nivel], 0) << c.ancho << "x" << c.alto << ": " << c0 << "-" << c1 << ", " << f0 << "-" << f1;
    // Each view here covers at most 4 cells of the level it draws.
    EXPECT_LE(de_nivel[c.nivel], 4);
    EXPECT_EQ(de_nivel[2 - c.nivel], 0) << c.ancho << "x" << c.alto;
    CeldasMPVF::Borra_Nivel(m->Nivel(0));
    CeldasMPVF::Borra_Nivel(m->Nivel(1));
  }
  // A quick repaint draws only cells already cached.
  prueba::PantallaPrueba p(100, 100, s);
  Vista(p).quick_repaint = 1;
  EXPECT_FALSE(m->Dibuja_Polilineas(p.Vista(), 0));
  EXPECT_EQ(CeldasMPVF::Numero(), 0);
  Vista(p).quick_repaint = 0;
  EXPECT_TRUE(m->Dibuja_Polilineas(p.Vista(), 0));
  Vista(p).quick_repaint = 1;
  EXPECT_TRUE(m->Dibuja_Polilineas(p.Vista(), 0));
  // Level 0 serves below 30 metres per pixel, the last level beyond.
  EXPECT_EQ(m->Nivel_Para(17.5), 0);
  EXPECT_EQ(m->Nivel_Para(45.0), 1);
}

TEST_F(MapaFast, TheTenthCellEvictsTheLeastRecentlyUsed) {
  auto m = Abre(15);
  TCapaVectorialFast* n = m->Nivel(0);
  for (int k = 0; k < 8; ++k) ASSERT_NE(n->Celda(0, k), nullptr);
  ASSERT_NE(n->Celda(1, 0), nullptr);
  EXPECT_EQ(CeldasMPVF::Numero(), 9);
  // Cell (0, 0) is used again: (0, 1) is now the oldest.
  ASSERT_NE(n->Celda(0, 0), nullptr);
  const int64_t total = CeldasMPVF::Total();
  ASSERT_NE(n->Celda(1, 1), nullptr);
  EXPECT_EQ(CeldasMPVF::Numero(), 9);
  EXPECT_EQ(CeldasMPVF::Busca(n, 0, 1), nullptr);
  EXPECT_NE(CeldasMPVF::Busca(n, 0, 0), nullptr);
  EXPECT_EQ(CeldasMPVF::Total(), total);  // every cell holds the same features
  // Outside the grid: none. Closing the map takes its cells out of the cache.
  EXPECT_EQ(n->Celda(8, 0), nullptr);
  m.reset();
  EXPECT_EQ(CeldasMPVF::Numero(), 0);
}

TEST_F(MapaFast, DescribesThePolylineNearAPointOfACachedCell) {
  auto m = Abre(17);
  const TPuntoCoord p = Utm(kE0 + 1750.0 * 0.25 + 0.5, kN0 + 875.0 + 0.5);
  int64_t id = 0;
  double vertice = 0;
  int a = 0, b = 0;
  // Not drawn yet: the cell is not searched.
  m->Polilinea_Cercana(p, id, vertice, a, b, 0.1);
  EXPECT_EQ(id, -1);
  TDireccion d;
  ASSERT_TRUE(m->Identifica_Elemento(p, 0, 0, d, nullptr));
  m->Polilinea_Cercana(p, id, vertice, a, b, 0.1);
  ASSERT_NE(id, -1);
  int nivel = 0, columna = 0, fila = 0, polilinea = 0;
  TMapaVectorialFast::Desempaqueta(id, nivel, columna, fila, polilinea);
  EXPECT_EQ(nivel, 0);
  EXPECT_EQ(columna, 4);
  EXPECT_EQ(fila, 4);
  EXPECT_EQ(polilinea, 1);
  DString texto;
  EXPECT_EQ(m->Descripcion(texto, id), "Main road\r\nRoads");
  // The index travels whole, 24 bits with its sign.
  TMapaVectorialFast::Desempaqueta(TMapaVectorialFast::Identificacion(99, 1234, 4321, 0x123456), nivel, columna,
                                   fila, polilinea);
  EXPECT_EQ(polilinea, 0x123456);
  EXPECT_EQ(columna, 1234);
  EXPECT_EQ(fila, 4321);
  TMapaVectorialFast::Desempaqueta(TMapaVectorialFast::Identificacion(1, 2, 3, -2), nivel, columna, fila, polilinea);
  EXPECT_EQ(polilinea, -2);
}

// Pass rules on one cell: areas only in pass 0, single-point elements only
// in pass 1; drawing mode 1 draws areas alone.
TEST_F(MapaFast, PassesAndDrawingModes) {
  auto m = Abre(17);
  const double s = 100.0 / 1750.0;
  auto dibuja = [&](int modo, int pasada, const RectI& zona) {
    prueba::PantallaPrueba p(100, 100, s);
    Vista(p).CentreAt(Utm(kE0 + 875, kN0 + 875), s);
    Vista(p).drawing_mode = modo;
    TCapaVectorialFast* n = m->Nivel(0);
    TDibVect* c = n->Celda(4, 4);
    EXPECT_NE(c, nullptr);
    RectI r = p.Vista().GetRect();
    BoxD caja(kE0, kE0 + 1750, kN0 + 1750, kN0);
    c->Dibuja(p.Vista(), r, caja, pasada, modo, 17.5);
    return p.Inked(zona);
  };
  // Cell (4, 4) fills the view: the lake lies around (10-37, 63-90), the town at (73, 27).
  const RectI lago(15, 68, 30, 85), pueblo(60, 15, 100, 35);
  EXPECT_GT(dibuja(0, 0, lago), 100);
  EXPECT_EQ(dibuja(0, 1, lago), 0);
  EXPECT_EQ(dibuja(0, 0, pueblo), 0);
  EXPECT_GT(dibuja(0, 1, pueblo), 5);
  EXPECT_GT(dibuja(1, 0, lago), 100);
  EXPECT_EQ(dibuja(2, 0, lago), 0);
}

// A tilted view: the cells under the view down to the horizon are drawn,
// roads as tapered segments, and no labels are written.
TEST_F(MapaFast, TiltedViewDrawsBelowTheHorizon) {
  auto m = Abre(17);
  const double s = 100.0 / 1750.0;
  prueba::PantallaPrueba p(200, 200, s);
  IDC_Tarvolin& v = Vista(p);
  v.CentreAt(Utm(kE0 + 875, kN0 + 875), s);
  v.SetPerspective(true);
  v.tilt = 0.6;
  v.UpdateTransform();
  v.SetViewRect();
  ASSERT_TRUE(m->Dibuja_Polilineas(p.Vista(), 0));
  EXPECT_GT(p.Inked(RectI(0, 100, 200, 200)), 500);
  // Nothing above the horizon row.
  ASSERT_GT(v.HorizonRow(), 1);
  EXPECT_EQ(p.Inked(RectI(0, 0, 200, v.HorizonRow() - 1)), 0);
}

TEST_F(MapaFast, GoldenCells) {
  auto m = Abre(17);
  const double s = 200.0 / 1750.0;
  prueba::PantallaPrueba p(320, 240, s);
  Vista(p).CentreAt(Utm(kE0 + 200, kN0 + 300), s);
  ASSERT_TRUE(m->Dibuja_Polilineas(p.Vista(), 0));
  EXPECT_TRUE(golden::MatchesGolden(p.Picture(), "vector/fast_map_cells"));
}

}  // namespace
