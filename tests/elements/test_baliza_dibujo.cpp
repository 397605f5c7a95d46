// Drawing waypoints on the map view: label placements, symbols from the symbol
// cache (the symbols folder, the waypoint file's folder, the Garmin icon, the
// cross), rings and the proximity circle (golden picture), and the limits of a
// set's drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/balizas.h"
#include "elements/valcampo.h"
#include "graphics/dib_girable.h"
#include "graphics/font.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"

namespace {

using prueba::PantallaPrueba;

class DibujoBalizasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    std::string why;
    if (!TFont::FontsAvailable(&why)) MISSING_REFERENCE() << why;
    datos_ = testenv::FixtureDir() + "elements/";
    simbolos_ = Config().IconosBalizas_Combo_2.Get();
    iconos_ = Config().IconsPlay.Get();
    Config().IconosBalizas_Combo_2.Set((datos_ + "symbols").c_str());
    Config().IconsPlay.Set((datos_ + "icons").c_str());
  }
  void TearDown() override {
    Config().IconosBalizas_Combo_2.Set(simbolos_);
    Config().IconsPlay.Set(iconos_);
  }
  std::string datos_;
  DString simbolos_, iconos_;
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

// Placements 1-5 with their symbols: a 16-pixel symbol, a 24-pixel one drawn at
// 16 (symbol number 18) and at full size (number 0), a Garmin icon for a symbol
// with no file, a symbol found beside the waypoints' file; a cross for a symbol
// that resolves to nothing, a centred label without the symbol bit; a selected
// and a highlighted waypoint, an opaque label with an altitude, and a 300 m
// proximity circle.
TEST_F(DibujoBalizasTest, GoldenScene) {
  PantallaPrueba v(300, 200, 0.1);
  TBalizas set;
  set.Pon_Nombre((datos_ + "beside/waypoints.wpt").c_str());
  const struct {
    int x, y, pos, marks;
    const char* name;
    const char* symbol;
    int number;
  } rows[] = {{60, 35, 1, 0, "Above", "Flag", 18},       {60, 165, 2, 0, "Below", "Big", 18},
              {230, 40, 3, 2, "Left", "big.ico", 0},     {230, 160, 4, 4, "Right", "Missing", 8},
              {150, 100, 5, 0, "", "Beside", 18},        {40, 100, 4, 0, "Cross", "Missing", 9999},
              {150, 20, 4, 0, "Plain", "Flag", 18}};
  for (const auto& r : rows) {
    TBaliza* b = new TBaliza(&set);
    b->nombre = r.name;
    b->comentario = r.pos == 5 ? "centre" : "";
    b->posicion = v.En(r.x, r.y);
    b->posicion_texto = r.pos;
    b->Pon_Simbolo(r.symbol);
    b->simbolo = r.number;
    b->radio = 0;
    b->color_texto = 0x000080;  // dark red
    if (r.pos == 3) {
      b->texto_transparente = 0;
      b->color_fondo = 0xC0FFFF;  // light yellow
      b->posicion.altitud = 1234;
      b->etiqueta |= TBaliza::kVerAltitud;
    }
    if (std::string(r.name) == "Plain") b->etiqueta &= ~TBaliza::kVerSimbolo;
    if (r.pos == 5) b->radio = 300;
    set.Anyade_Baliza(b, -1, false);
    b->Dibuja_Marca(v.Vista(), v.Punto(b->posicion), static_cast<int>(b->Radio_Proximidad() * 0.1), true, true,
                    r.marks, true);
  }
  // The symbol's key colour stays transparent; the clamped symbol covers 16 pixels.
  EXPECT_EQ(v.Pixel(60 + 7, 35 + 7), v.Fondo());
  EXPECT_EQ(v.Inked(RectI(60 - 8, 165 - 8, 60 + 8, 165 + 8)) > 0, true);
  EXPECT_EQ(v.Inked(RectI(60 - 12, 165 - 12, 60 + 12, 165 - 9)), 0);
  EXPECT_GT(v.Inked(RectI(230 - 12, 40 - 12, 230 + 12, 40 - 9)), 0);
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "elements/waypoints_scene"));
}

// Labels in every script through the map's waypoint drawing, at 96 and 192 DPI
// (size factor 1 and 2): Cyrillic and Greek names and comments from the label
// font, an opaque label sized to its Cyrillic text, a smiling face from the
// fallback font, Chinese from the CJK font, a box for characters no font of the
// tests has (private use), and a file name that is not UTF-8 with U+FFFD for its invalid byte.
class EtiquetasEnCadaEscritura : public DibujoBalizasTest, public ::testing::WithParamInterface<int> {};

TEST_P(EtiquetasEnCadaEscritura, GoldenLabels) {
  const int f = GetParam();
  PantallaPrueba v(300 * f, 200 * f, 0.1 * f);
  v.Vista().SetSizeFactor(f);
  TBalizas set;
  const struct {
    int x, y, pos;
    const char* name;
    const char* comment;
    bool opaque;
  } rows[] = {
      {20, 30, 4, "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9", "", false},  // Zholtyj
      {150, 45, 1, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",                 // Ellada
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE2\x80\x94 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", false},
      {20, 90, 4, "\xD0\x9F\xD0\xB8\xD0\xBA \xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80", "", true},
      {20, 140, 4, "\xE5\x8C\x97\xE4\xBA\xAC \xEE\x80\x80", "", false},
      {170, 140, 4, "caf\xE9.gpx", "", false},
  };
  for (const auto& r : rows) {
    TBaliza* b = new TBaliza(&set);
    b->nombre = r.name;
    b->comentario = r.comment;
    b->posicion = v.En(r.x * f, r.y * f);
    b->posicion_texto = r.pos;
    b->radio = 0;
    b->color_texto = 0x402000;  // dark blue
    if (r.opaque) {
      b->texto_transparente = 0;
      b->color_fondo = 0xC0FFFF;  // light yellow
    }
    set.Anyade_Baliza(b, -1, false);
    b->Dibuja_Marca(v.Vista(), v.Punto(b->posicion), 0, true, true, 0, true);
  }
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "elements/waypoint_labels_" + std::to_string(96 * f)));
}

INSTANTIATE_TEST_SUITE_P(Pantallas, EtiquetasEnCadaEscritura, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(96 * info.param) + "dpi"; });

// The symbol comes from the symbols folder, else from the folder of the
// waypoint's file; a name from a file never leaves those folders; a failure is
// not retried until the name changes. Field 703 gives the file and the image.
TEST_F(DibujoBalizasTest, SymbolOrigins) {
  TBalizas set;
  set.Pon_Nombre((datos_ + "beside/waypoints.wpt").c_str());
  TBaliza* b = new TBaliza(&set);
  set.Anyade_Baliza(b, -1, false);
  const struct {
    std::string name;
    bool found;
    std::string file;
  } cases[] = {{"flag", true, datos_ + "symbols/Flag.bmp"},
               {"Beside", true, datos_ + "beside/Beside.bmp"},
               {"../beside/Beside", true, datos_ + "beside/Beside.bmp"},  // reduced to its name
               {datos_ + "beside/Beside.bmp", true, datos_ + "beside/Beside.bmp"},
               {"../../../../etc/passwd", false, datos_ + "symbols/passwd.BMP"},
               {"Nothing", false, datos_ + "symbols/Nothing.BMP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b->Pon_Simbolo(c.name.c_str());
    EXPECT_EQ(b->Carga_Simbolo(), c.found);
    TValCampo v;
    ASSERT_TRUE(b->Retorna_Val_Campo_Global(703, v, false, false));
    EXPECT_STREQ(v.texto.Text(), c.file.c_str());
    EXPECT_EQ(v.imagen != nullptr, c.found);
    int icono = 0;
    DString fichero;
    b->Retorna_Icono(icono, fichero);
    EXPECT_EQ(icono, -1);
    EXPECT_STREQ(fichero.Text(), c.file.c_str());
  }
  // The failure is remembered: the symbol is not looked up again until renamed.
  const std::string scratch = testenv::ScratchDir() + "simbolo_tarde/";
  std::filesystem::create_directories(scratch);
  TBalizas otro;
  otro.Pon_Nombre((scratch + "w.wpt").c_str());
  TBaliza* t = new TBaliza(&otro);
  otro.Anyade_Baliza(t, -1, false);
  t->Pon_Simbolo("Late");
  EXPECT_FALSE(t->Carga_Simbolo());
  std::filesystem::copy_file(datos_ + "beside/Beside.bmp", scratch + "Late.bmp",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(t->Carga_Simbolo());
  t->Pon_Simbolo("Late");
  EXPECT_TRUE(t->Carga_Simbolo());
  // No symbol: the no-symbol text and no image.
  b->Pon_Simbolo("");
  TValCampo v;
  ASSERT_TRUE(b->Retorna_Val_Campo_Global(703, v, false, false));
  EXPECT_STREQ(v.texto.Text(), LanguageText("Balizas", TBaliza::kTextoSinSimbolo).Text());
  EXPECT_EQ(v.imagen, nullptr);
}

// The element operations draw on the view they are given: a waypoint with its
// mark bits, the line to a dragged point, nothing for a waypoint just off the
// view, a set only for the plain drawing, and a new waypoint at once.
TEST_F(DibujoBalizasTest, ElementOperationsDrawOnTheView) {
  {
    PantallaPrueba v(200, 100, 0.1);
    TBaliza b;
    b.posicion = v.En(50, 50);
    b.radio = 0;
    b.Dibuja(&v.Vista(), 2);
    EXPECT_GT(v.Inked(RectI(50 - 17, 50 - 17, 50 - 10, 50 + 17)), 0);  // the rings
    b.Dibuja_Seleccion(&v.Vista(), PointI(190, 50), 0);
    EXPECT_EQ(v.Inked(RectI(120, 50, 180, 51)), 60);
    EXPECT_EQ(v.Inked(RectI(120, 45, 180, 50)), 0);
    // Just off the view the waypoint is left out, label and all, though the
    // label would reach into the view.
    TBaliza fuera;
    fuera.nombre = "Outside";
    fuera.posicion = v.En(-3, 80);
    fuera.posicion_texto = 4;
    fuera.radio = 0;
    EXPECT_FALSE(fuera.Dibuja_Punto(v.Vista(), true, true, 0, true));
    EXPECT_EQ(v.Inked(RectI(0, 70, 80, 90)), 0);
    fuera.posicion = v.En(2, 80);
    EXPECT_TRUE(fuera.Dibuja_Punto(v.Vista(), true, true, 0, true));
    EXPECT_GT(v.Inked(RectI(0, 70, 80, 90)), 0);
  }
  for (int flags : {4, 5}) {
    PantallaPrueba v(200, 100, 0.1);
    TBalizas set;
    TBaliza* b = new TBaliza(&set);
    b->posicion = v.En(100, 50);
    set.Anyade_Baliza(b, -1, false);
    set.Dibuja(&v.Vista(), flags);
    EXPECT_EQ(v.Inked(RectI(90, 40, 110, 60)) > 0, flags == 4) << flags;
  }
  PantallaPrueba v(200, 100, 0.1);
  TBalizas set;
  TBaliza* nueva = set.Crea_Baliza(&v.Vista(), v.En(100, 50), "Flag");
  EXPECT_TRUE(nueva->Imagen_Simbolo() != nullptr);
  EXPECT_GT(v.Inked(RectI(92, 42, 108, 58)), 0);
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
    EXPECT_EQ(set.Dibuja_Balizas(v.Vista(), false, false), count);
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
    set.Dibuja_Balizas(v.Vista(), true, false);
    EXPECT_EQ(v.Inked(RectI(0, 0, 400, 300)) > 0, count == 20) << count;
  }
  PantallaPrueba v(400, 300, 0.1);
  v.Vista().view_moving = 1;
  TBalizas big;
  for (int i = 0; i < 501; ++i) {
    TBaliza* b = new TBaliza(&big);
    b->posicion = v.En(200, 150);
    big.Anyade_Baliza(b, -1, false);
  }
  EXPECT_EQ(big.Dibuja_Balizas(v.Vista(), false, false), 0);
  EXPECT_EQ(v.Inked(RectI(0, 0, 400, 300)), 0);
  // The scale limit: 5 m per pixel at most, the view shows 10.
  TBaliza far(nullptr);
  far.posicion = v.En(200, 150);
  far.escala_maxima = 500;
  EXPECT_FALSE(far.Dibuja_Punto(v.Vista(), true, true, 0, true));
  Config().Waypoint_Zoom_Levels = true;  // the switch that shows every waypoint
  EXPECT_TRUE(far.Dibuja_Punto(v.Vista(), true, true, 0, true));
  Config().Waypoint_Zoom_Levels = false;
  far.escala_maxima = 1500;
  EXPECT_TRUE(far.Dibuja_Punto(v.Vista(), true, true, 0, true));
}

// OziExplorer waypoints written by other programs (symbol 66, which the
// program has no picture for; display format 3) are each drawn with the default
// symbol, as a waypoint given that symbol is: with eleven in view, when labels
// are left out, every one is still seen.
TEST_F(DibujoBalizasTest, OziWaypointsWithoutAKnownSymbolDrawTheDefaultOne) {
  const DString simbolo = Config().Simbolo.Get();
  Config().Simbolo.Set("Flag");
  PantallaPrueba ozi(400, 300, 0.1), referencia(400, 300, 0.1);
  std::string texto = "OziExplorer Waypoint File Version 1.1\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n";
  std::vector<PointI> puntos;
  for (int i = 0; i < 11; ++i) {
    puntos.push_back(PointI(30 + (i % 4) * 100, 40 + (i / 4) * 100));
    const TPuntoCoord p = ozi.En(puntos.back().x, puntos.back().y);
    char linea[256];
    std::snprintf(linea, sizeof linea,
                  "%d,ALPHA%d,%.9f,%.9f,40233.4347365, 66, 0, 3,         0,     65535,23-FEB-10 16:15:59, 0, 0,    "
                  "0,    446, 6, 0,17,0,10.0,2,,,\r\n",
                  i + 1, i, p.lat, p.lon);
    texto += linea;
  }
  const std::string fichero = elemtest::Temporal("others.wpt");
  elemtest::EscribeBytes(fichero, texto);
  TBalizas leidas, con_simbolo;
  DString error;
  ASSERT_TRUE(leidas.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  ASSERT_TRUE(con_simbolo.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(leidas.Num_Balizas(), 11);
  for (int i = 0; i < con_simbolo.Num_Balizas(); ++i) con_simbolo.Retorna_Baliza(i)->Pon_Simbolo("Flag");
  EXPECT_EQ(leidas.Dibuja_Balizas(ozi.Vista(), false, false), 11);
  con_simbolo.Dibuja_Balizas(referencia.Vista(), false, false);
  for (const PointI& p : puntos)
    EXPECT_GT(ozi.Inked(RectI(p.x - 8, p.y - 8, p.x + 8, p.y + 8)), 20) << p.x << "," << p.y;
  int distintos = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) distintos += ozi.Pixel(x, y) != referencia.Pixel(x, y);
  EXPECT_EQ(distintos, 0);
  Config().Simbolo.Set(simbolo);
}

}  // namespace
