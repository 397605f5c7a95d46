// Graph drawing: the axis tables (nice steps, time steps, truncated times, range
// rounding, sampling), a real flight's altitude axis against its B records read
// here, and the pictures of a panel profile and of a full graph with titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "graphics/canvas.h"
#include "graphics/dib.h"
#include "services/config.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "elements/ruta.h"
#include "tracks/vol_gps.h"
#include "ui/grafica_ejes.h"
#include "ui/grafica_track.h"

namespace {

TEST(GraficaEjes, NiceStepsAndWholeHours) {
  const struct {
    double valor, paso;
  } pasos[] = {{2.0, 2}, {2.5, 5}, {0.4, 1}, {5.0, 5}, {5.01, 10}, {1.0, 1}, {1.0009, 1}, {1.002, 2},
               {10, 10}, {120, 200}, {999, 1000}, {2000.5, 2000}, {45000, 50000}};
  for (const auto& c : pasos) EXPECT_DOUBLE_EQ(Paso_Redondo(c.valor), c.paso) << c.valor;
  const struct {
    double segundos;
    int horas;
  } horas[] = {{0, 0}, {5399, 1}, {5400, 1}, {7199.4, 1}, {7199.5, 2}, {-7199.5, -2}, {-5400, -1}, {36000, 10}};
  for (const auto& c : horas) EXPECT_EQ(Horas_Enteras(c.segundos), c.horas) << c.segundos;
}

TEST(GraficaEjes, TimeStepsAndLabelPeriods) {
  const struct {
    double span, paso, periodo;
  } casos[] = {{0.5, 1, 60},        {3, 5, 60},          {59.9, 60, 3600},      {60, 300, 3600},
               {299, 300, 3600},    {599, 600, 3600},    {700, 1800, 86400},    {1800, 3600, 86400},
               {3599, 3600, 86400}, {3600, 86400, 0},    {100000, 2592000, 0},  {2592000, 31536000, -1}};
  for (const auto& c : casos) {
    double paso = 0, periodo = -1;
    Paso_Tiempo(c.span, paso, periodo);
    EXPECT_EQ(paso, c.paso) << c.span;
    EXPECT_EQ(periodo, c.periodo) << c.span;  // -1: left as the caller had it
  }
}

TEST(GraficaEjes, TimesTruncateToTheirStepAndLabelByIt) {
  const TTemps t(2023, 4, 28, 13, 47, 38);
  const struct {
    double paso;
    TTemps esperado;
    const char* etiqueta;
  } casos[] = {
      {31536000, TTemps(2023, 1, 1), "2023"},         {2592000, TTemps(2023, 4, 1), "4-2023"},
      // Each label says its unit: a minute carries its hour, a second its "s".
      {86400, TTemps(2023, 4, 28), "28-04-23"},       {3600, TTemps(2023, 4, 28, 13), "13h"},
      {1800, TTemps(2023, 4, 28, 13), "13:47"},
      {300, TTemps(2023, 4, 28, 13, 45), "13:47"},    {60, TTemps(2023, 4, 28, 13, 47), "13:47"},
      {5, TTemps(2023, 4, 28, 13, 47, 35), "38s"},    {1, TTemps(2023, 4, 28, 13, 47, 38), "38s"},
  };
  for (const auto& c : casos) {
    EXPECT_TRUE(Trunca_Tiempo(t, c.paso) == c.esperado) << c.paso;
    EXPECT_STREQ(Texto_Tiempo_Eje(t, c.paso).Text(), c.etiqueta) << c.paso;
  }
  const TTemps temprano(2023, 4, 28, 7, 5, 0);
  EXPECT_STREQ(Texto_Tiempo_Eje(temprano, 60).Text(), "7:05");
  TTemps fraccion = t;
  fraccion.seconds = 38.75f;
  EXPECT_EQ(Trunca_Tiempo(fraccion, 1).seconds, 38.0f);
}

TEST(GraficaEjes, RangesRoundOutToTheirStepAndCurvesKeepAbout300Vertices) {
  const struct {
    double minimo, maximo, paso, min_esperado, max_esperado;
  } casos[] = {{1012, 1268, 100, 1000, 1300}, {-7, 3, 1, -8, 4}, {0, 0, 100, 0, 100},
               {-250, -120, 100, -300, 0}, {1300, 1300, 100, 1300, 1400}};
  for (const auto& c : casos) {
    double minimo = c.minimo, maximo = c.maximo;
    Redondea_Rango(minimo, maximo, c.paso);
    EXPECT_EQ(minimo, c.min_esperado) << c.minimo;
    EXPECT_EQ(maximo, c.max_esperado) << c.maximo;
  }
  TGraficaTrack g(nullptr, nullptr, true);
  const struct {
    int primero, ultimo;
    size_t vertices;
  } muestras[] = {{0, 0, 1}, {0, 9, 10}, {0, 299, 300}, {0, 600, 301}, {0, 999999, 301}, {100, 1099, 251}, {0, 599, 301}};
  for (const auto& c : muestras) {
    const std::vector<int> v = g.Puntos_Curva(c.primero, c.ultimo);
    EXPECT_EQ(v.size(), c.vertices) << c.ultimo;
    EXPECT_EQ(v.front(), c.primero);
    EXPECT_EQ(v.back(), c.ultimo);  // the curve reaches the last point
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  }
}

// The barometric altitudes of a flight's B records, read here.
void Extremos_B(const std::string& igc, double& minimo, double& maximo) {
  std::ifstream f(igc);
  std::string l;
  minimo = 1e9;
  maximo = -1e9;
  while (std::getline(f, l)) {
    if (l.size() < 35 || l[0] != 'B') continue;
    const double baro = std::stod(l.substr(25, 5));
    minimo = std::min(minimo, baro);
    maximo = std::max(maximo, baro);
  }
}

class Grafica : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Campos_Graficas.Set("6,");
    Config().ParamX_Graficas.Set(0);
    Config().Estilo.Set(0);
  }
  // The dialogs' tests expect the built-in button texts back.
  void TearDown() override { dlgtest::Restaura_Botones(); }
  // Draws the graph on a white bitmap of w x h pixels at the factor.
  void Dibuja(TGraficaTrack& g, int w, int h, int factor) {
    ASSERT_TRUE(foto_.Create(w, h, 16));
    lienzo_.Bind(&foto_);
    lienzo_.FillRect(RectI(0, 0, w, h), TColorIG::White);
    g.dc.ancho = w;
    g.dc.alto = h;
    g.dc.SetSizeFactor(factor);
    g.dc.PushDC(&lienzo_);
    g.Dibuja();
    g.dc.PopDC();
  }
  bool Abre(TVolGPS& t, const char* nombre) {
    DString error;
    const bool ok = t.Lee((testenv::SharedTestdata() + nombre).c_str(), error, nullptr);
    EXPECT_TRUE(ok) << error.Text();
    return ok;
  }
  TDibIG foto_;
  Canvas lienzo_;
};

TEST_F(Grafica, ARealFlightsAltitudeAxisFollowsTheRulesOverItsBRecords) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* vuelo : {"xcsoar/01lz1hq1.igc", "aerofiles/example.igc"}) {
    TVolGPS t(nullptr);
    if (!Abre(t, vuelo)) continue;
    double bajo, alto;
    Extremos_B(testenv::SharedTestdata() + vuelo, bajo, alto);
    TGraficaTrack g(&t, nullptr, true);
    Dibuja(g, 320, 60, 1);
    ASSERT_EQ(g.series.Count(), 1);
    const TVisualizacionY& s = g.series[0];
    EXPECT_EQ(s.paso, 100);
    EXPECT_EQ(s.maximo, (static_cast<int>(alto) / 100 + 1) * 100) << vuelo;
    EXPECT_EQ(s.minimo, static_cast<int>(bajo) / 100 * 100) << vuelo;
    // The x axis spans the flight's time; the curve stays inside the area.
    TTempsLocal a, b;
    EXPECT_DOUBLE_EQ(g.eje_x.rango, SecondsBetween(t.Tiempo_Punto(b, t.Num_Puntos() - 1), t.Tiempo_Punto(a, 0)).value);
    EXPECT_EQ(g.Y_a_Pixel(s.maximo), static_cast<int>(g.alto_etiqueta / 2 + 2));
    EXPECT_LE(g.X_a_Pixel(g.eje_x.rango), 320 - 6);
  }
}

TEST_F(Grafica, GoldenPanelProfileAndFullGraphWithTitles) {
  REQUIRE_SHARED_TESTDATA();
  TVolGPS t(nullptr);
  ASSERT_TRUE(Abre(t, "xcsoar/01lz1hq1.igc"));
  t.Pon_Color(0x0000C0);  // red, 0x00BBGGRR
  for (int factor : {1, 2}) {
    TGraficaTrack panel(&t, nullptr, true);
    Dibuja(panel, 320 * factor, 60 * factor, factor);
    EXPECT_TRUE(golden::MatchesGolden(foto_, "ui/grafica_panel_" + std::to_string(96 * factor)));
  }
  // Full mode: altitude and speed stacked, each axis with its title reading
  // upwards, the time axis titled below; the altitude area filled.
  Config().Campos_Graficas.Set("6,3,");
  Config().Estilo.Set(TGraficaTrack::kEstiloRelleno);
  TGraficaTrack completa(&t, nullptr, false);
  Dibuja(completa, 320, 240, 1);
  EXPECT_TRUE(golden::MatchesGolden(foto_, "ui/grafica_completa_96"));
}

// A route goes by distance whatever the setting, its waypoints named at the top.
TEST_F(Grafica, GoldenRouteProfileByDistanceWithItsWaypoints) {
  TRuta ruta;
  const struct {
    double lat;
    float alt;
    const char* nombre;
  } puntos[] = {{42.00, 820, "Start"}, {42.01, 1460, "Col"}, {42.03, 1010, "Lake"}, {42.045, 1720, "Peak"}};
  for (const auto& p : puntos) {
    TPuntoCoord c;
    c.lat = p.lat;
    c.lon = 1.5;
    c.altitud = p.alt;
    ASSERT_NE(ruta.Anyade_Baliza_En(c, p.nombre), nullptr);
  }
  ruta.Pon_Color(0xC00000);  // blue, 0x00BBGGRR
  TGraficaTrack g(&ruta, nullptr, true);
  EXPECT_EQ(g.eje_x.modo, 1);
  Dibuja(g, 320, 60, 1);
  EXPECT_NEAR(g.eje_x.rango, ruta.Distancia_Total(), 1e-9);
  EXPECT_GT(ruta.Distancia_Total(), 4900);
  EXPECT_EQ(g.series[0].minimo, 800);
  EXPECT_EQ(g.series[0].maximo, 1800);
  EXPECT_TRUE(golden::MatchesGolden(foto_, "ui/grafica_ruta_96"));
}

// With a time window the distance axis covers the window only, and the part
// inside it is drawn again over a blue area.
TEST_F(Grafica, ATimeWindowNarrowsTheDistanceAxisAndIsHighlighted) {
  REQUIRE_SHARED_TESTDATA();
  TVolGPS t(nullptr);
  ASSERT_TRUE(Abre(t, "xcsoar/01lz1hq1.igc"));
  Config().ParamX_Graficas.Set(1);
  TTempsLocal inicio, fin;
  t.Tiempo_Punto(inicio, 1000);
  t.Tiempo_Punto(fin, 2000);
  const TTemps ventana[2] = {inicio, fin};
  const int a = t.Indice_Punto_Tiempo(ventana[0], false), b = t.Indice_Punto_Tiempo(ventana[1], false);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  Config().Estilo.Set(TGraficaTrack::kEstiloRelleno);
  TGraficaTrack g(&t, ventana, false);
  Dibuja(g, 320, 240, 1);
  EXPECT_DOUBLE_EQ(g.eje_x.minimo, t.Distancia_Hasta(a));
  EXPECT_DOUBLE_EQ(g.eje_x.rango, t.Distancia_Hasta(b) - t.Distancia_Hasta(a));
  auto azules_en = [this] {
    int n = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const TColorIG c = golden::ScreenPixel(foto_, x, y);
        n += c.red() == 0 && c.green() == 0 && c.blue() > 200;
      }
    return n;
  };
  EXPECT_GT(azules_en(), 1000);
  // The curve before the window stays right of the altitude axis.
  const int eje = g.X_a_Pixel(0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < eje - 1; ++x) {
      const TColorIG c = golden::ScreenPixel(foto_, x, y);
      ASSERT_FALSE(c.red() == 0 && c.blue() == 0 && c.green() > 80 && c.green() < 160) << x << "," << y;
    }
  // Without the window nothing is blue.
  TGraficaTrack sin(&t, nullptr, false);
  Dibuja(sin, 320, 240, 1);
  EXPECT_EQ(azules_en(), 0);
}

}  // namespace
