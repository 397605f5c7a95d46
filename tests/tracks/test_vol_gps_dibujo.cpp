// Drawing tracks: a golden picture of a coloured multi-segment track with point
// marks and kilometre symbols, and the counts of the decimation, the off-screen
// rules, the element limit and the live tail.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "elements/baliza.h"
#include "elements/balizas.h"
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
#include "tests/tracks/igc_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/vol_gps.h"

namespace {

using prueba::PantallaPrueba;

class DibujoTrackTest : public testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    std::string why;
    if (!TFont::FontsAvailable(&why)) MISSING_REFERENCE() << why;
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
  for (int i = 0; i < 50; ++i) {
    PointI p;
    EXPECT_FALSE(t.Punto_En_Pantalla(v, i, p));
    EXPECT_EQ(p.x, TPantalla::kNoPoint);
  }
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
  PointI p69;
  ASSERT_TRUE(t.Punto_En_Pantalla(v, 69, p69));
  EXPECT_EQ(p69.x, 20 + 69 * 5);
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

// After the point squares of a run the line goes on in its own pen: in the
// chunk after the first 1,000 points and after it left the view and came back.
TEST_F(DibujoTrackTest, TheLineKeepsItsPenAfterPointSquares) {
  Config().Modo_Pintar_Puntos_Track.Set(1);
  PantallaPrueba v(400, 440, 0.5);
  TVolGPS t(nullptr);
  t.Pon_Color(0x00C05000);
  t.ancho = 2;
  // A serpentine of 34 rows of 36 points 10 pixels apart, at one altitude (one
  // square colour); after row 20 the track leaves the view and comes back.
  std::vector<PointI> en;
  for (int fila = 0; fila < 34; ++fila) {
    for (int c = 0; c < 36; ++c) en.emplace_back(fila % 2 ? 370 - 10 * c : 20 + 10 * c, 10 + 12 * fila);
    if (fila == 20) en.emplace_back(1500, 10 + 12 * fila);
  }
  for (size_t i = 0; i < en.size(); ++i) t.Anyade_Punto(En(v, en[i].x, en[i].y, 800, static_cast<double>(i)), false);
  t.Recalculate();
  t.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  ASSERT_GT(t.cuentas_dibujo.polilineas, 2);
  // The line's colour, between the squares of the first leg.
  const TColorIG linea = v.Pixel(25, 10);
  ASSERT_NE(linea, v.Fondo());
  ASSERT_NE(linea, v.Pixel(20, 10));  // a square's colour differs
  int malos = 0, vistos = 0;
  for (size_t i = 0; i + 1 < en.size(); ++i) {
    if (en[i].y != en[i + 1].y || std::abs(en[i].x - en[i + 1].x) != 10) continue;
    // The middle of the leg, 5 pixels from either square, both line rows.
    const int x = (en[i].x + en[i + 1].x) / 2;
    ++vistos;
    malos += v.Pixel(x, en[i].y) != linea || v.Pixel(x, en[i].y - 1) != linea;
  }
  EXPECT_GT(vistos, 1150);
  EXPECT_EQ(malos, 0);
}

// A long track (beyond the element drawing's limit: drawn as the moving map
// draws it) zoomed out is drawn from a coarser level, close to the line of
// every point; zoomed in, the blocks off view are skipped.
TEST_F(DibujoTrackTest, LevelOfDetailFollowsWhatReachesTheScreen) {
  const int n = 40000;
  PantallaPrueba lejos(320, 240, 0.01);  // 100 m a pixel
  TVolGPS t(nullptr);
  t.Pon_Color(0x000000FF);
  t.Reserva_Puntos(n, -1);
  // A spiral with a wobble, a point every 2 metres or so, its middle point in
  // the middle of the view.
  const auto espiral = [](int i) {
    const double a = i * 2e-4, r = 20.0 + i * 0.002;  // pixels
    return vector2D(r * std::cos(a) + std::sin(i * 0.05) * 0.3, r * std::sin(a));
  };
  std::vector<vector2D> xy(n);
  for (int i = 0; i < n; ++i) {
    const vector2D d = espiral(i) - espiral(n / 2);
    xy[i] = vector2D(160.0 + d.x, 120.0 + d.y);
    TPuntVol* p = t.Nuevo_Punto();
    const TPuntoCoord c = lejos.En(xy[i].x - 0.5, xy[i].y - 0.5);
    p->posicion.lon = c.lon;
    p->posicion.lat = c.lat;
  }
  t.Recalculate();
  t.Dibuja_Coloreado(0, lejos, -1, -1, nullptr, true);
  EXPECT_GT(t.cuentas_dibujo.nivel, 0);
  EXPECT_LT(t.cuentas_dibujo.transformados, n / 10);
  // The same line drawn through every point, thinned by nothing.
  PantallaPrueba todo(320, 240, 0.01);
  std::vector<PointI> px(n);
  for (int i = 0; i < n; ++i) px[i] = todo.Punto(t.puntos[i].posicion);
  todo.Contexto().SetPen(TColorIG(0x0000FF), t.ancho, 0);
  todo.Contexto().StyledPolyline(px.data(), n, nullptr, t.ancho);
  // Every pixel of either picture lies within 3 pixels of one of the other.
  const auto cerca = [](PantallaPrueba& a, PantallaPrueba& b) {
    int lejanos = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        if (a.Pixel(x, y) == a.Fondo()) continue;
        bool hay = false;
        for (int dy = -3; dy <= 3 && !hay; ++dy)
          for (int dx = -3; dx <= 3 && !hay; ++dx) {
            const int xx = x + dx, yy = y + dy;
            hay = xx >= 0 && yy >= 0 && xx < 320 && yy < 240 && b.Pixel(xx, yy) != b.Fondo();
          }
        lejanos += !hay;
      }
    return lejanos;
  };
  EXPECT_GT(lejos.Inked(), 500);
  EXPECT_EQ(cerca(lejos, todo), 0);
  EXPECT_EQ(cerca(todo, lejos), 0);
  // Appended points are followed without a new build: the track's positions
  // answer at once, and the next frame still draws from the level.
  const TPuntoCoord c = lejos.En(300, 200);
  t.Anyade_Punto(tracktest::Punto(c.lon, c.lat, 500, 0), false);
  vector2D plano;
  EXPECT_TRUE(t.Proyectado(n, plano));
  t.Dibuja_Coloreado(0, lejos, -1, -1, nullptr, true);
  EXPECT_GT(t.cuentas_dibujo.nivel, 0);
  EXPECT_NE(lejos.Pixel(300, 200), lejos.Fondo());
  // Zoomed in on a piece of the spiral: every point there, few transformed.
  PantallaPrueba cerca_vista(320, 240, 4.0);
  t.Dibuja_Coloreado(0, cerca_vista, -1, -1, nullptr, true);
  EXPECT_EQ(t.cuentas_dibujo.nivel, 0);
  EXPECT_GT(cerca_vista.Inked(), 100);
  EXPECT_GT(t.cuentas_dibujo.bloques_omitidos, 100);
  EXPECT_LT(t.cuentas_dibujo.transformados, n / 10);
}

// A live track drawn on the user-interface thread while the receiver's thread
// appends: the drawing's cache follows the appends under the track's lock.
TEST_F(DibujoTrackTest, DrawnWhileAnotherThreadAppends) {
  PantallaPrueba v(200, 100, 0.02);
  std::vector<TPuntoCoord> pos;
  for (int i = 0; i < 3000; ++i) pos.push_back(v.En(10 + i % 180, 10 + (i / 180) * 5));
  TVolGPS t(nullptr);
  for (int i = 0; i < 10; ++i) t.Anyade_Punto(tracktest::Punto(pos[i].lon, pos[i].lat, 500, i), false);
  t.Recalculate();
  t.Dibuja_Coloreado(0, v, -1, -1, nullptr, true);
  std::atomic<bool> fin{false};
  std::thread receptor([&] {
    for (int i = 10; i < 3000; ++i) t.Anyade_Punto(tracktest::Punto(pos[i].lon, pos[i].lat, 500, i), false);
    fin = true;
  });
  for (int k = 0; k < 300 && !fin; ++k) t.Dibuja_Coloreado(0, v, -1, -1, nullptr, true);
  receptor.join();
  vector2D plano;
  EXPECT_TRUE(t.Proyectado(2999, plano));  // followed, not to be built again
  t.Dibuja_Coloreado(0, v, -1, -1, nullptr, true);
  PointI s;
  ASSERT_TRUE(t.Punto_En_Pantalla(v, 2999, s));
  EXPECT_EQ(s, PointI(10 + 2999 % 180, 10 + (2999 / 180) * 5));
  EXPECT_NE(v.Pixel(s.x, s.y), v.Fondo());
}

// An IGC line of a fix at a position, at second s of the day.
std::string Registro_B(const TPuntoCoord& c, int s) {
  const auto grados = [](double v, int cifras, char pos, char neg) {
    const double a = std::fabs(v);
    const int g = static_cast<int>(a);
    const int mm = static_cast<int>(std::lround((a - g) * 60000));
    char out[16];
    std::snprintf(out, sizeof out, "%0*d%05d%c", cifras, g, mm, v < 0 ? neg : pos);
    return std::string(out);
  };
  char hora[8];
  std::snprintf(hora, sizeof hora, "%02d%02d%02d", s / 3600, s / 60 % 60, s % 60);
  return "B" + std::string(hora) + grados(c.lat, 2, 'N', 'S') + grados(c.lon, 3, 'E', 'W') + "A0123401250\r\n";
}

// An anti-collision logger's file: a fix, the logger's own L record, a fix, ...
// (one fix in seven without one), along a wave across the view.
std::string Fichero_Con_Comentarios(const PantallaPrueba& v, int n, double x0, double paso) {
  std::string texto = "AFLA001\r\nHFDTE120305\r\n";
  for (int i = 0; i < n; ++i) {
    const double x = x0 + i * paso, y = 100 + 60 * std::sin(i * paso / 40.0);
    texto += Registro_B(v.En(x, y), 36000 + i);
    if (i % 7 != 6) texto += "LFLA" + std::to_string(36000 + i) + " ID 6 4A0FB2\r\n";
  }
  return texto;
}

TVolGPS* Lee_IGC(const std::string& nombre, const std::string& texto) {
  const std::string ruta = testenv::ScratchDir() + nombre;
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) return nullptr;
  std::fwrite(texto.data(), 1, texto.size(), f);
  std::fclose(f);
  auto* t = new TVolGPS(nullptr);
  DString error;
  EXPECT_TRUE(igctest::Lee(*t, ruta, &error)) << error.Text();
  return t;
}

// The comment records of such a logger start no segment: the track is one line
// through the map view, not a dash between each pair of fixes.
TEST_F(DibujoTrackTest, GoldenCommentRecordsKeepTheLineWhole) {
  PantallaPrueba v(320, 200, 0.1, TColorIG(240, 240, 232));  // 10 m a pixel
  std::unique_ptr<TVolGPS> t(Lee_IGC("comentarios_flarm.igc", Fichero_Con_Comentarios(v, 100, 10, 3)));
  ASSERT_EQ(t->Num_Puntos(), 100);
  ASSERT_NE(t->puntos[50].Tramo(), nullptr);  // the comment is kept with its fix
  t->Pon_Color(0x00C05000);
  t->ancho = 2;
  t->Dibuja(&v.Vista(), TVolGPS::kDibujaLinea);
  EXPECT_EQ(t->cuentas_dibujo.polilineas, 1);
  // Every leg is drawn: the middle of each lies on the line.
  for (int i = 0; i + 1 < 100; ++i) {
    const PointI a = v.Punto(t->puntos[i].posicion), b = v.Punto(t->puntos[i + 1].posicion);
    int tinta = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) tinta += v.Pixel((a.x + b.x) / 2 + dx, (a.y + b.y) / 2 + dy) != v.Fondo();
    EXPECT_GT(tinta, 0) << "leg " << i;
  }
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "tracks/comment_records"));
}

// Zoomed out over a long log of the same kind, the coarser level thins it as
// any track: one line from few points.
TEST_F(DibujoTrackTest, CommentRecordsAreThinnedInTheCoarserLevels) {
  const int n = 8000;
  PantallaPrueba v(320, 200, 0.1);
  std::unique_ptr<TVolGPS> t(Lee_IGC("comentarios_largo.igc", Fichero_Con_Comentarios(v, n, 10, 0.0375)));
  ASSERT_EQ(t->Num_Puntos(), n);
  t->Dibuja(&v.Vista(), TVolGPS::kDibujaLinea);
  EXPECT_GT(t->cuentas_dibujo.nivel, 0);
  EXPECT_EQ(t->cuentas_dibujo.polilineas, 1);
  EXPECT_LT(t->cuentas_dibujo.transformados, n / 10);
  EXPECT_GT(v.Inked(), 300);
}

// A waypoint whose label has the track's own colour, over the track: the text
// stands on a halo of the contrasting shade, so it reads over the line.
TEST_F(DibujoTrackTest, GoldenLabelInTheTracksColourOverTheTrack) {
  PantallaPrueba v(200, 60, 0.5, TColorIG(240, 240, 232));
  TVolGPS t(nullptr);
  t.Pon_Color(0x00C05000);
  t.ancho = 4;
  for (int i = 0; i < 5; ++i) t.Anyade_Punto(En(v, 10 + i * 45, 30, 500, i), false);
  t.Recalculate();
  t.Dibuja_Vista(v, TVolGPS::kDibujaLinea, -1, -1);
  TBalizas set;
  auto* b = new TBaliza(&set);
  b->nombre = "Summit 1234";
  b->posicion = v.En(100, 30);
  b->etiqueta &= ~TBaliza::kVerSimbolo;  // the label centred on the point, across the line
  b->color_texto = 0x00C05000;
  b->texto_transparente = 1;
  set.Anyade_Baliza(b, -1, false);
  b->Dibuja_Marca(v.Vista(), v.Punto(b->posicion), 0, true, true, 0, true);
  // The halo is drawn where the line ran under the text.
  int halo = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 60; x < 140; ++x) halo += v.Pixel(x, y).GreyLevel() > 240;
  EXPECT_GT(halo, 50);
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "tracks/label_over_track"));
}

// On the map view itself: the points land where the view puts their positions,
// and the line is drawn into its back buffer.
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
  const TPantalla pantalla(view);
  EXPECT_EQ(t.cuentas_dibujo.transformados, 30);
  EXPECT_GE(t.cuentas_dibujo.vertices, 2);
  for (int i : {0, 17, 29}) {
    PointI p;
    ASSERT_TRUE(view.WorldToScreen(t.puntos[i].posicion, p));
    PointI guardado;
    ASSERT_TRUE(t.Punto_En_Pantalla(pantalla, i, guardado));
    EXPECT_EQ(guardado, p);
  }
  // Forgotten on request (the track was reduced, say).
  t.Invalida_Pantalla();
  PointI olvidado;
  EXPECT_FALSE(t.Punto_En_Pantalla(pantalla, 17, olvidado));
  EXPECT_EQ(olvidado, PointI(TPantalla::kNoPoint, TPantalla::kNoPoint));
  // The straight line passes through (or next to) the pixel of a middle point.
  PointI medio;
  ASSERT_TRUE(view.WorldToScreen(t.puntos[15].posicion, medio));
  int rojos = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) rojos += target.GetDC()->GetPixel(medio.x + dx, medio.y + dy) == TColorIG(0x0000F8);  // red in 16 bits
  EXPECT_GT(rojos, 0);
}

// A tilted view draws the track too: its points land where the tilted view puts
// their positions, and the line runs through them, narrowing towards the
// horizon, from the ground width of the track at each row.
TEST_F(DibujoTrackTest, DrawnOnATiltedMapView) {
  IDC_Tarvolin view;
  viewtest::PlaceUtmView(view, RectI(0, 0, 240, 160));
  MemoryDC target;
  ASSERT_TRUE(target.Create(240, 160));
  view.SetPerspective(true);
  view.UpdateTransform();
  TVolGPS t(nullptr);
  t.Pon_Color(0x000000FF);
  t.ancho = 1;
  t.ancho_metros = 100;  // 10 pixels at the middle row of the flat view
  // A line from the bottom of the view towards the horizon.
  for (int i = 0; i < 30; ++i) t.Anyade_Punto(tracktest::Punto(3.0, 44.992 + i * 0.0006, 500, i), false);
  t.Recalculate();
  ASSERT_EQ(view.BeginBackBuffer(target.GetDC()), 1);
  view.Clear(TColorIG::White);
  t.Dibuja(&view, TVolGPS::kDibujaLinea);
  view.EndBackBuffer();
  EXPECT_EQ(t.cuentas_dibujo.polilineas, 1);
  const TColorIG rojo(0x0000F8);  // red in 16 bits
  // Red pixels within r of p, along its row only when `fila`.
  const auto rojos = [&](const PointI& p, int r, bool fila = false) {
    int n = 0;
    for (int dy = fila ? 0 : -r; dy <= (fila ? 0 : r); ++dy)
      for (int dx = -r; dx <= r; ++dx) n += target.GetDC()->GetPixel(p.x + dx, p.y + dy) == rojo;
    return n;
  };
  PointI p[30];
  for (int i : {3, 15, 27}) {
    ASSERT_TRUE(view.WorldToScreen(t.puntos[i].posicion, p[i]));
    ASSERT_GE(p[i].y, view.HorizonRow());
    ASSERT_LT(p[i].y, 160);
    EXPECT_GT(rojos(p[i], 1), 0) << "point " << i << " at " << p[i].x << ", " << p[i].y;
  }
  // Wider near the viewer than far away.
  EXPECT_GT(rojos(p[3], 10, true), rojos(p[27], 10, true));
  view.SetPerspective(false);
}

}  // namespace
