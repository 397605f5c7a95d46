// Drawing tracks: a golden picture of a coloured multi-segment track with point
// marks and kilometre symbols, and the counts of the decimation, the off-screen
// rules, the element limit and the live tail.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/fitxcont.h"
#include "elements/pantalla.h"
#include "geodesy/caja_grados.h"
#include "graphics/font.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "platform/clock.h"
#include "services/config.h"
#include "tests/common/golden.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/graphics/map_view_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/vol_gps.h"

namespace {

using prueba::PantallaPrueba;

class DibujoTrackTest : public testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    std::string why;
    if (!TFont::FontsAvailable(&why)) GTEST_SKIP() << why;
  }
  void TearDown() override {
    Config().Modo_Pintar_Puntos_Track.Set(0);
    Config().Modo_Pintar_Track_MovingMap.Set(0);
  }
};

// A point at screen position (x, y) of the view, altitude `alt`, time s.
TPuntVol* En(const PantallaPrueba& v, double x, double y, double alt, double s) {
  const TPuntoCoord c = v.En(x, y);
  return tracktest::Punto(c.lon, c.lat, alt, s);
}

TEST_F(DibujoTrackTest, GoldenColouredSegmentsMarksAndKilometreSymbols) {
  Config().Modo_Pintar_Puntos_Track.Set(1);
  PantallaPrueba v(320, 200, 0.5, TColorIG(240, 240, 232));  // 2 m a pixel: labels show above 0.2
  TVolGPS t(nullptr);
  t.Pon_Color(0x00C05000);  // blue
  t.ancho = 2;
  // Three segments: the track's colour climbing, a red 4-pixel one descending,
  // and one whose record has colour 0 (the track's colour) in dashes.
  double s = 0;
  for (int i = 0; i < 8; ++i, s += 60) t.Anyade_Punto(En(v, 20 + i * 20, 150 - i * 12, 500 + i * i * 20, s), false);
  for (int i = 0; i < 6; ++i, s += 60) {
    TPuntVol* p = En(v, 180 + i * 20, 60 + i * 14, 2600 - i * 120, s);
    if (i == 0) {
      p->conectado = 0;
      p->Crea_Tramo();
      p->Tramo()->color = 0x000000E0;
      p->Tramo()->ancho = 4;
    }
    t.Anyade_Punto(p, false);
  }
  for (int i = 0; i < 5; ++i, s += 60) {
    TPuntVol* p = En(v, 290 - i * 50, 180 - i * 2, 1400, s);
    if (i == 0) {
      p->conectado = 0;
      p->Crea_Tramo();
      p->Tramo()->color = 0;
      p->Tramo()->estilo = 1;
    }
    t.Anyade_Punto(p, false);
  }
  const std::string pk = testenv::FixtureDir() + "tracks/pk.bmp";
  t.puntos[3].Pon_Imagen(pk.c_str(), "PK 1", &t);
  t.puntos[10].Pon_Imagen(pk.c_str(), "PK 2", &t);
  t.puntos[16].Pon_Imagen("/no/such/symbol.bmp", "lost", &t);  // the shortcut symbol stands in
  t.Recalculate();
  t.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(t.cuentas_dibujo.simbolos, 3);
  EXPECT_EQ(t.cuentas_dibujo.polilineas, 3);
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "tracks/track_scene"));
}

TEST_F(DibujoTrackTest, OffScreenTrackIsNotTransformed) {
  PantallaPrueba v(200, 100, 0.02);
  TVolGPS t(nullptr);
  for (int i = 0; i < 50; ++i) t.Anyade_Punto(En(v, 1000 + i * 10, 50, 500, i), false);
  t.Recalculate();
  t.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(t.cuentas_dibujo.transformados, 0);
  EXPECT_EQ(v.Inked(), 0);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(t.puntos[i].pantalla_x, -10000);
}

TEST_F(DibujoTrackTest, DecimationKeepsTheLastTwentyPoints) {
  PantallaPrueba v(400, 100, 0.02);
  // 100 points 5 pixels apart: in the middle every other one is left out; the
  // last 20 (and the chunk's last) are all drawn.
  TVolGPS t(nullptr);
  for (int i = 0; i < 70; ++i) t.Anyade_Punto(En(v, 20 + i * 5, 50, 500, i), false);
  t.Recalculate();
  t.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(t.cuentas_dibujo.transformados, 70);
  // Points 0..49: one of every two kept (25), the last 20 all kept.
  EXPECT_EQ(t.cuentas_dibujo.vertices, 25 + 20);
  EXPECT_EQ(t.cuentas_dibujo.omitidos, 25);
  EXPECT_EQ(t.puntos[69].pantalla_x, 20 + 69 * 5);
  // A leg between two outside points that crosses the view is drawn.
  TVolGPS cruza(nullptr);
  cruza.Anyade_Punto(En(v, -300, 50, 500, 0), false);
  cruza.Anyade_Punto(En(v, 700, 50, 500, 1), false);
  cruza.Recalculate();
  cruza.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(cruza.cuentas_dibujo.vertices, 2);
}

TEST_F(DibujoTrackTest, SegmentColoursAndPointMarks) {
  Config().Modo_Pintar_Puntos_Track.Set(2);
  PantallaPrueba v(200, 100, 0.02);
  TVolGPS t(nullptr);
  t.Pon_Color(0x00FF0000);
  // Climbing then descending, 40 pixels (2 km) apart, 100 s apart.
  const double alt[] = {500, 900, 1300, 900, 500};
  for (int i = 0; i < 5; ++i) t.Anyade_Punto(En(v, 20 + i * 40, 50, alt[i], i * 100.0), false);
  t.puntos[0].Crea_Tramo();
  t.puntos[0].Tramo()->color = 0;  // the track's colour
  t.Recalculate();
  t.Dibuja_Vista(v, TVolGPS::kDibujaLinea | TVolGPS::kDibujaSeleccion, 2, -1);
  // Line pixels between marks are the track's blue.
  const TColorIG linea = v.Pixel(48, 50);
  EXPECT_EQ(linea.Value() & 0xF8FCF8u, 0x00F80000u & 0xF8FCF8u) << std::hex << linea.Value();
  // Climbing point 1 has a mark (not the line's colour); descending point 3 none.
  EXPECT_NE(v.Pixel(60 + 2, 50 - 2), v.Pixel(48, 50));
  EXPECT_EQ(v.Pixel(140 + 2, 50 - 2), v.Fondo());
  // No selection: no circle although bit 1 is set; with it, a black disc.
  EXPECT_EQ(v.Pixel(102, 52), v.Fondo());
  t.Dibuja_Vista(v, TVolGPS::kDibujaSeleccion, 2, 0);
  EXPECT_EQ(v.Pixel(102, 52), TColorIG::Black);
}

TEST_F(DibujoTrackTest, SquaresMaskAndAPhotoShowsTheShortcutSymbol) {
  PantallaPrueba v(200, 100, 0.5);
  const PointI p[] = {{20, 20}, {40, 40}};
  const uint8_t nada[] = {0, 0};
  TVolGPS::Dibuja_Cuadros(v.Contexto(), p, 2, nada, nullptr);
  EXPECT_EQ(v.Inked(), 0);
  TVolGPS::Dibuja_Cuadros(v.Contexto(), p, 2, nullptr, nullptr);
  EXPECT_EQ(v.Inked(RectI(17, 17, 24, 24)), v.Inked(RectI(37, 37, 44, 44)));
  EXPECT_GT(v.Inked(RectI(17, 17, 24, 24)), 30);
  // A photo is no symbol: the shortcut symbol stands in, without a label.
  PantallaPrueba w(200, 100, 0.5);
  TVolGPS t(nullptr);
  t.Anyade_Punto(En(w, 50, 50, 500, 0), false);
  t.Anyade_Punto(En(w, 50, 90, 500, 10), false);
  t.puntos[0].Pon_Adjuntos(new TVecFitxCont(&t));
  t.puntos[0].Adjuntos()->Anyade("/photos/view.jpg", "the view", 5);
  t.Recalculate();
  t.Dibuja_Vista(w, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(t.cuentas_dibujo.simbolos, 1);
  EXPECT_GT(w.Inked(RectI(42, 42, 58, 50)), 0);
  EXPECT_EQ(w.Inked(RectI(58, 30, 200, 49)), 0);
}

TEST_F(DibujoTrackTest, ElementLimitAndLiveTail) {
  PantallaPrueba v(200, 100, 0.02);
  for (int n : {9999, 10000}) {
    TVolGPS t(nullptr);
    t.Reserva_Puntos(n, -1);
    for (int i = 0; i < n; ++i) {
      TPuntVol* p = t.Nuevo_Punto();
      const TPuntoCoord c = v.En(10 + (i % 180), 50);
      p->posicion.lon = c.lon;
      p->posicion.lat = c.lat;
    }
    t.Recalculate();
    t.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
    EXPECT_EQ(t.cuentas_dibujo.transformados > 0, n < 10000) << n;
  }
  // A live track with a one-minute tail and a 30 s delay draws only the points
  // between now - 60 s and now - 30 s.
  platform::ManualClock reloj(static_cast<int64_t>((tracktest::kT0 + 100) * 1000));
  platform::ScopedClock con_reloj(reloj);
  Config().Modo_Pintar_Track_MovingMap.Set(1);
  const double cola = Config().Tiempo_Cola_Track_Movingmap;
  Config().Tiempo_Cola_Track_Movingmap.Set(60.0);
  const DString retardo = Config().Animacion_Retardada.Get();
  Config().Animacion_Retardada.Set("00:00:30");
  TVolGPS vivo(nullptr);
  vivo.en_vivo = 1;
  for (int i = 0; i <= 100; ++i) vivo.Anyade_Punto(En(v, 20 + i, 50, 500, i), false);
  vivo.Recalculate();
  vivo.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(vivo.cuentas_dibujo.transformados, 70 - 40 + 1);
  Config().Modo_Pintar_Track_MovingMap.Set(3);
  vivo.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  EXPECT_EQ(vivo.cuentas_dibujo.transformados, 0);
  Config().Tiempo_Cola_Track_Movingmap.Set(cola);
  Config().Animacion_Retardada.Set(retardo.Text());
}

// On the map view itself: the points land where the view puts their positions,
// the line is drawn into its back buffer, and a tilted view draws nothing.
TEST_F(DibujoTrackTest, DrawnOnTheMapView) {
  IDC_Tarvolin view;
  viewtest::PlaceUtmView(view, RectI(0, 0, 240, 160));
  MemoryDC target;
  ASSERT_TRUE(target.Create(240, 160));
  TVolGPS t(nullptr);
  t.Pon_Color(0x000000FF);
  for (int i = 0; i < 30; ++i)
    t.Anyade_Punto(tracktest::Punto(2.999 + i * 0.0001, 45.0 - 0.0001 * i, 500, i), false);
  t.Recalculate();
  ASSERT_EQ(view.BeginBackBuffer(target.GetDC()), 1);
  view.Clear(TColorIG::White);
  t.Dibuja(&view, TVolGPS::kDibujaLinea);
  view.EndBackBuffer();
  EXPECT_EQ(t.cuentas_dibujo.transformados, 30);
  EXPECT_GE(t.cuentas_dibujo.vertices, 2);
  for (int i : {0, 17, 29}) {
    PointI p;
    ASSERT_TRUE(view.WorldToScreen(t.puntos[i].posicion, p));
    EXPECT_EQ(t.puntos[i].pantalla_x, p.x);
    EXPECT_EQ(t.puntos[i].pantalla_y, p.y);
  }
  // The straight line passes through (or next to) the pixel of a middle point.
  PointI medio;
  ASSERT_TRUE(view.WorldToScreen(t.puntos[15].posicion, medio));
  int rojos = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) rojos += target.GetDC()->GetPixel(medio.x + dx, medio.y + dy) == TColorIG(0x0000F8);  // red in 16 bits
  EXPECT_GT(rojos, 0);
  view.SetPerspective(true);
  t.Dibuja(&view, TVolGPS::kDibujaLinea);
  EXPECT_EQ(t.cuentas_dibujo.transformados, 0);
  view.SetPerspective(false);
}

}  // namespace
