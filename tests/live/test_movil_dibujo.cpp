// Drawing a mobile: the icon turned to its heading with its label, the cross
// without an image, and the auxiliary lines (rings, heading line and parallels,
// turning circle, navigation line, arrows, wind) over a small map, in XOR so
// that a second drawing takes them away.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib_girable.h"
#include "graphics/font.h"
#include "graphics/symbol_cache.h"
#include "live/movil_dibujo.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "services/config.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/common/golden.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/live/movil_util.h"

namespace {

using prueba::PantallaPrueba;

class DibujoMovil : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    std::string why;
    if (!TFont::FontsAvailable(&why)) MISSING_REFERENCE() << why;
    TConfig& c = Config();
    c.Pintar_en_BitmapBase.Set(false);
    c.OffRoadOnRoadMode.Set(0);
    c.Usar_Anillo_Variable.Set(true);
    c.Radio_Anillo_Variable.Set(200.0);
    c.Numero_Anillos_Variable.Set(2);
    c.Usar_Anillo_Fijo.Set(true);
    c.Radio_Anillo_Fijo.Set(250.0);
    c.Usar_Linea_Proa.Set(true);
    c.Usar_Paralelas_Proa.Set(true);
    c.Pixels_Linea_Proa.Set(-1000);
    c.Mostrar_Radio_Giro.Set(false);
    c.Mostrar_Vectores_Vel_Accel.Set(false);
    c.Elastic_Line.Set(false);
    c.View_Wind_Arrow.Set(true);
    c.Vision_Nocturna.Set(false);
    c.Color_Lineas_Aux_MovingMap.Set(0x000000);
    c.Grosor_Lineas_Aux_MovingMap.Set(1);
  }

  // The pixels of the whole picture.
  static std::vector<int> Pixeles(PantallaPrueba& v, int w, int h) {
    std::vector<int> p;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.push_back(static_cast<int>(v.Pixel(x, y).Value()));
    return p;
  }

  // The rings and lines set here are put back for the tests that follow.
  testenv::AjustesGuardados ajustes_;
};

// A small map: fields, a river, two roads and a town block.
void Dibuja_Mapa(IDC& dc, int w, int h) {
  dc.SetPen(TColorIG(200, 225, 170), 1, kPenSolid);
  dc.SetBrush(TColorIG(200, 225, 170));
  dc.Rectangle(RectI(0, 0, w, h));
  dc.SetPen(TColorIG(225, 215, 170), 1, kPenSolid);
  dc.SetBrush(TColorIG(225, 215, 170));
  dc.Rectangle(RectI(150, 10, 230, 90));
  dc.SetPen(TColorIG(205, 200, 195), 1, kPenSolid);
  dc.SetBrush(TColorIG(220, 210, 205));
  dc.Rectangle(RectI(20, 150, 90, 190));
  const PointI rio[] = {{0, 40}, {60, 55}, {110, 45}, {170, 110}, {240, 130}};
  dc.SetPen(TColorIG(120, 170, 230), 5, kPenSolid);
  dc.DrawPolyline(rio, 5);
  const PointI carretera[] = {{0, 120}, {80, 115}, {140, 140}, {240, 150}};
  dc.SetPen(TColorIG(150, 80, 40), 5, kPenSolid);
  dc.DrawPolyline(carretera, 4);
  dc.SetPen(TColorIG(250, 240, 120), 3, kPenSolid);
  dc.DrawPolyline(carretera, 4);
  dc.SetPen(TColorIG(110, 110, 110), 2, kPenSolid);
  dc.Line(PointI(100, 0), PointI(100, 200));
  dc.RestorePen();
  dc.RestoreBrush();
}

// A mobile at (100, 110) heading 60 degrees (north-east), 0.1 pixel per metre,
// navigating to a waypoint at (190, 50) with the next one further north-west,
// with a 12 m/s wind from the south-west.
TLineasAuxMovil Escena() {
  TLineasAuxMovil a;
  a.pantalla = PointI(100, 110);
  a.pantalla_precisa = vector2D(100.3, 110.2);
  a.rumbo = 60 * std::numbers::pi / 180;
  a.escala = 0.1;
  a.velocidad = 15;
  a.hay_destino = true;
  a.destino = PointI(190, 50);
  a.hay_siguiente = true;
  a.siguiente = PointI(150, 10);
  a.viento_direccion = 225 * std::numbers::pi / 180;
  a.viento_velocidad = 4;
  return a;
}

// Drawn into the base picture (the program's start-up setting), so the lines show
// their own colours; the XOR form is checked below.
TEST_F(DibujoMovil, GoldenMobileWithRingsHeadingNavigationAndWindOverAMap) {
  Config().Pintar_en_BitmapBase.Set(true);
  PantallaPrueba v(240, 200, 0.1);
  IDC& dc = v.Contexto();
  Dibuja_Mapa(dc, 240, 200);
  DString ruta;
  ASSERT_TRUE(Fichero_Interno("symbols/movingmap/A1_red.bmp", ruta));
  TDibIGGirable icono;
  DString error;
  ASSERT_TRUE(icono.Load(ruta.Text(), error)) << error.Text();
  const TLineasAuxMovil a = Escena();
  icono.Rotate(a.rumbo);
  Dibuja_Lineas_Auxiliares(dc, a);
  TIconoMovil i;
  i.pantalla = a.pantalla;
  i.imagen = &icono;
  i.etiqueta = "MyGPS:Ana";
  i.actual = true;
  i.estado = "3D fix";
  Dibuja_Icono_Movil(dc, i);
  // A second mobile that lost its fix, without an image, and one with the error overlay.
  TIconoMovil cruz;
  cruz.pantalla = PointI(200, 170);
  cruz.error = true;
  cruz.etiqueta = "Bus 7";
  Dibuja_Icono_Movil(dc, cruz);
  TDibIGGirable flecha;
  ASSERT_TRUE(Fichero_Interno("symbols/movingmap/arrow.bmp", ruta));
  ASSERT_TRUE(flecha.Load(ruta.Text(), error));
  TIconoMovil callado;
  callado.pantalla = PointI(40, 80);
  callado.imagen = &flecha;
  callado.error = true;
  Dibuja_Icono_Movil(dc, callado);
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "live/mobile_scene"));
}

TEST_F(DibujoMovil, AuxiliaryLinesInXorVanishOnASecondDrawing) {
  TConfig& c = Config();
  c.Mostrar_Radio_Giro.Set(true);
  c.Mostrar_Vectores_Vel_Accel.Set(true);
  c.Elastic_Line.Set(true);
  c.Grosor_Lineas_Aux_MovingMap.Set(2);
  PantallaPrueba v(240, 200, 0.1);
  Dibuja_Mapa(v.Contexto(), 240, 200);
  const std::vector<int> mapa = Pixeles(v, 240, 200);
  TLineasAuxMovil a = Escena();
  a.radio_giro = -300;
  a.acel_tangencial = 0.8;
  a.acel_lateral = -0.5;
  a.hay_ancla = true;
  a.ancla = PointI(20, 190);
  a.fuera_de_ruta = true;
  a.hay_colision = true;
  a.colision = PointI(160, 60);
  Dibuja_Lineas_Auxiliares(v.Contexto(), a);
  const std::vector<int> con_lineas = Pixeles(v, 240, 200);
  int cambiados = 0;
  for (size_t i = 0; i < mapa.size(); ++i) cambiados += mapa[i] != con_lineas[i];
  EXPECT_GT(cambiados, 1500);
  Dibuja_Lineas_Auxiliares(v.Contexto(), a);
  EXPECT_EQ(Pixeles(v, 240, 200), mapa);
  EXPECT_EQ(v.Lienzo()->GetROP2(), kRopCopyPen);
  // Drawn into the base picture they are plain lines: a second drawing leaves them.
  c.Pintar_en_BitmapBase.Set(true);
  Dibuja_Lineas_Auxiliares(v.Contexto(), a);
  Dibuja_Lineas_Auxiliares(v.Contexto(), a);
  EXPECT_NE(Pixeles(v, 240, 200), mapa);
}

// Ink along the ray from the mobile at a compass angle, between two distances.
int Tinta_En_Rayo(PantallaPrueba& v, const PointI& desde, double angulo, int d1, int d2) {
  int n = 0;
  for (int d = d1; d <= d2; ++d) {
    const vector2D p = Punto_En_Angulo(vector2D(desde.x, desde.y), angulo, 0, d);
    n += v.Pixel(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))) != v.Fondo();
  }
  return n;
}

TEST_F(DibujoMovil, HeadingLineLengthInMetresOrPixels) {
  TConfig& c = Config();
  c.Usar_Anillo_Variable.Set(false);
  c.Usar_Anillo_Fijo.Set(false);
  c.View_Wind_Arrow.Set(false);
  TLineasAuxMovil a;
  a.pantalla = PointI(20, 100);
  a.rumbo = std::numbers::pi / 2;  // east
  a.escala = 0.2;
  // -500: 500 m at 0.2 px/m = 100 px.
  c.Pixels_Linea_Proa.Set(-500);
  PantallaPrueba v(300, 200, 0.2);
  Dibuja_Lineas_Auxiliares(v.Contexto(), a);
  EXPECT_EQ(Tinta_En_Rayo(v, a.pantalla, a.rumbo, 1, 99), 99);
  EXPECT_EQ(Tinta_En_Rayo(v, a.pantalla, a.rumbo, 102, 270), 0);
  // 2000: 2000 pixels, out to the edge.
  c.Pixels_Linea_Proa.Set(2000);
  PantallaPrueba w(300, 200, 0.2);
  Dibuja_Lineas_Auxiliares(w.Contexto(), a);
  EXPECT_EQ(Tinta_En_Rayo(w, a.pantalla, a.rumbo, 1, 270), 270);
  // On-road mode draws no heading line; a turned view turns it.
  c.OffRoadOnRoadMode.Set(1);
  PantallaPrueba x(300, 200, 0.2);
  Dibuja_Lineas_Auxiliares(x.Contexto(), a);
  EXPECT_EQ(x.Inked(), 0);
  c.OffRoadOnRoadMode.Set(0);
  a.rotacion = std::numbers::pi / 2;  // the view turned so that east points down
  PantallaPrueba y(300, 200, 0.2);
  a.pantalla = PointI(150, 20);
  Dibuja_Lineas_Auxiliares(y.Contexto(), a);
  EXPECT_EQ(Tinta_En_Rayo(y, a.pantalla, std::numbers::pi, 1, 170), 170);
}

TEST_F(DibujoMovil, RingsAndTheFixedRingThatCoincides) {
  TConfig& c = Config();
  c.Usar_Linea_Proa.Set(false);
  c.View_Wind_Arrow.Set(false);
  c.Usar_Paralelas_Proa.Set(false);
  TLineasAuxMovil a;
  a.pantalla = PointI(150, 150);
  a.escala = 0.01;  // 5000 m = 50 px
  auto anillos = [&](double radio_fijo) {
    c.Radio_Anillo_Variable.Set(5000.0);
    c.Radio_Anillo_Fijo.Set(radio_fijo);
    PantallaPrueba v(300, 300, 0.01);
    Dibuja_Lineas_Auxiliares(v.Contexto(), a);
    std::vector<int> radios;  // where the ring crossings lie east of the mobile
    for (int x = 151; x < 300; ++x)
      if (v.Pixel(x, 150) != v.Fondo()) radios.push_back(x - 150);
    return radios;
  };
  // Two variable rings at 50 and 100 px; the fixed ring of 10000 m coincides with
  // the second and is not drawn again (which in XOR would erase it).
  EXPECT_EQ(anillos(10000.0), (std::vector<int>{50, 100}));
  EXPECT_EQ(anillos(10000.5), (std::vector<int>{50, 100}));
  EXPECT_EQ(anillos(7500.0), (std::vector<int>{50, 75, 100}));
  EXPECT_EQ(anillos(0.5), (std::vector<int>{50, 100}));  // below 1 m: no fixed ring
}

TEST_F(DibujoMovil, TurningCircleArrowsAndWindDirection) {
  TConfig& c = Config();
  c.Usar_Anillo_Variable.Set(false);
  c.Usar_Anillo_Fijo.Set(false);
  c.Usar_Linea_Proa.Set(false);
  c.Mostrar_Radio_Giro.Set(true);
  TLineasAuxMovil a;
  a.pantalla = PointI(150, 150);
  a.rumbo = 0;  // north
  a.escala = 0.1;
  a.velocidad = 5;
  a.radio_giro = 500;  // 50 px; a positive radius puts the centre east of a northbound mobile
  a.viento_velocidad = 5;
  a.viento_direccion = std::numbers::pi;  // drawn on the south side, pointing north at the mobile
  PantallaPrueba v(300, 300, 0.1);
  Dibuja_Lineas_Auxiliares(v.Contexto(), a);
  EXPECT_NE(v.Pixel(150, 150), v.Fondo());  // on the circle
  EXPECT_NE(v.Pixel(250, 150), v.Fondo());  // the far side
  EXPECT_EQ(v.Pixel(200, 120), v.Fondo());  // inside
  // Wind: from 20 px south of the mobile out to 20 + 8 x 5 = 60 px.
  EXPECT_GT(v.Inked(RectI(140, 168, 160, 212)), 100);
  EXPECT_EQ(v.Inked(RectI(140, 215, 160, 300)), 0);
  // Too slow, or a circle of 1000 px or more: none.
  a.viento_velocidad = 1.0;
  a.velocidad = 1.0;
  PantallaPrueba w(300, 300, 0.1);
  Dibuja_Lineas_Auxiliares(w.Contexto(), a);
  EXPECT_EQ(w.Inked(), 0);
  a.velocidad = 5;
  a.radio_giro = 10000;
  Dibuja_Lineas_Auxiliares(w.Contexto(), a);
  EXPECT_EQ(w.Inked(), 0);
  // Speed arrow 4 x 10 = 40 px north; lateral acceleration 0.4 -> 20 px east.
  c.Mostrar_Radio_Giro.Set(false);
  c.Mostrar_Vectores_Vel_Accel.Set(true);
  a.velocidad = 10;
  a.acel_lateral = 0.4;
  PantallaPrueba x(300, 300, 0.1);
  Dibuja_Lineas_Auxiliares(x.Contexto(), a);
  EXPECT_EQ(Tinta_En_Rayo(x, a.pantalla, 0, 1, 30), 30);  // the head, over the shaft in XOR, has gaps
  EXPECT_EQ(Tinta_En_Rayo(x, a.pantalla, 0, 43, 140), 0);
  EXPECT_EQ(Tinta_En_Rayo(x, a.pantalla, std::numbers::pi / 2, 1, 10), 10);
  EXPECT_EQ(Tinta_En_Rayo(x, a.pantalla, -std::numbers::pi / 2, 3, 140), 0);
}

}  // namespace

// ---- The mobile itself ----

class PintaMovil : public DibujoMovil {
 protected:
  void SetUp() override {
    DibujoMovil::SetUp();
    Config().dir_icons__movingmap_2.Set((testenv::SourceDir() + "/data/symbols/movingmap").c_str());
    Config().Nom_Bitmap_MovingMap.Set("A1_red.bmp");
    Config().GravarTrack_MovingMap.Set(true);
    Config().Modo_Intervalo_Grabacion.Set(0);
    Config().Intervalo_Grabacion.Set(1);
    Config().Mark_Home_WPT.Set(false);
    Config().GPRS_Sending_Enabled.Set(false);
    Config().GPRS_Sending_Nick.Set("Ana");
    track_.Pon_Nombre(elemtest::Temporal("pinta.trk").c_str());
  }
  // Fixes one a second through the pixels given, on view `v`; the clock stands
  // half a second after the last.
  void Recorre(TDatosMovilMovingMap& m, PantallaPrueba& v, const std::vector<PointI>& pixeles) {
    for (size_t i = 0; i < pixeles.size(); ++i) {
      const TPuntoCoord p = v.En(pixeles[i].x, pixeles[i].y);
      std::string error;
      reloj_.SetUtcMillis(static_cast<int64_t>((t0_ + i) * 1000.0 + 500.0), error);
      m.Anyade(moviltest::Fix(p.lat, p.lon, t0_ + static_cast<double>(i), 300.0));
    }
  }
  std::vector<PointI> Hacia_El_Nordeste() const {
    std::vector<PointI> r;
    for (int i = 0; i < 8; ++i) r.push_back(PointI(58 + 6 * i, 156 - 6 * i));
    return r;
  }

  const double t0_ = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
  TVolGPS track_{nullptr};
};

// The own GPS after eight fixes toward the north-east, recording, navigating to
// a waypoint, with range rings, heading line and parallels and a wind from the
// west-north-west, over the map.
TEST_F(PintaMovil, GoldenMobileDrawnByItselfOverAMap) {
  Config().Pintar_en_BitmapBase.Set(true);
  PantallaPrueba v(240, 200, 0.1);
  Dibuja_Mapa(v.Contexto(), 240, 200);
  TDatosMovilMovingMap m(nullptr, nullptr);
  m.Inicia(0, &track_);
  Recorre(m, v, Hacia_El_Nordeste());
  TBaliza objetivo;
  objetivo.posicion = v.En(200, 40);
  objetivo.nombre = "Cima";
  m.Fija_Destino(&objetivo);
  m.viento_velocidad = 5;
  m.viento_direccion = 290 * std::numbers::pi / 180;
  ASSERT_TRUE(m.Pinta(v.Vista(), true, true));
  EXPECT_EQ(m.pantalla_x, 100);
  EXPECT_EQ(m.pantalla_y, 114);
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "live/mobile_pinta"));
}

TEST_F(PintaMovil, LabelErrorStateSelectionAndRoadSnap) {
  auto dibujo = [&](TDatosMovilMovingMap& m, bool etiqueta) {
    PantallaPrueba v(240, 200, 0.1);
    m.Pinta(v.Vista(), false, etiqueta);
    return Pixeles(v, 240, 200);
  };
  Config().Usar_Anillo_Variable.Set(false);
  Config().Usar_Anillo_Fijo.Set(false);
  Config().Usar_Linea_Proa.Set(false);
  Config().View_Wind_Arrow.Set(false);
  PantallaPrueba v(240, 200, 0.1);
  TDatosMovilMovingMap m(nullptr, nullptr);
  m.Inicia(0, nullptr);
  // Nothing before a position.
  EXPECT_FALSE(m.Pinta(v.Vista(), false, true));
  EXPECT_EQ(v.Inked(), 0);
  Recorre(m, v, Hacia_El_Nordeste());
  // The own GPS shows its label only when asked (the fleet asks when it holds others).
  const std::vector<int> sin = dibujo(m, false), con = dibujo(m, true);
  EXPECT_NE(sin, con);
  // A named mobile always has its label; silent for more than 10 minutes it is
  // drawn with the error overlay.
  TDatosMovilMovingMap otro(nullptr, nullptr);
  otro.nombre = "Bus 7";
  otro.Inicia(1, nullptr);
  Recorre(otro, v, Hacia_El_Nordeste());
  const std::vector<int> reciente = dibujo(otro, false);
  EXPECT_NE(reciente, sin);
  std::string error;
  reloj_.SetUtcMillis(static_cast<int64_t>((t0_ + 7 + 601) * 1000.0), error);
  const std::vector<int> callado = dibujo(otro, false);
  EXPECT_NE(callado, reciente);
  reloj_.SetUtcMillis(static_cast<int64_t>((t0_ + 7 + 599) * 1000.0), error);
  EXPECT_EQ(dibujo(otro, false), reciente);
  // A hidden or switched-off mobile is not drawn.
  otro.Pon_Flag(kFlagVisible, false);
  PantallaPrueba w(240, 200, 0.1);
  EXPECT_FALSE(otro.Pinta(w.Vista(), false, true));
  EXPECT_EQ(w.Inked(), 0);
  // Selected: a red ring of 15 pixels around the last drawn position.
  m.Dibuja(&w.Vista(), 2);
  EXPECT_EQ(w.Pixel(m.pantalla_x + 15, m.pantalla_y), w.Pixel(m.pantalla_x - 15, m.pantalla_y));
  EXPECT_GT(w.Inked(), 60);
  // On the road, 15 m off the route's leg, the icon stands on the leg.
  TRuta r;
  m.ruta = &r;
  m.distancia_transversal = 15;
  m.destino_sintetico.posicion = v.En(60, 60);
  Config().OffRoadOnRoadMode.Set(1);
  PantallaPrueba x(240, 200, 0.1);
  m.Pinta(x.Vista(), false, false);
  EXPECT_EQ(PointI(m.pantalla_x, m.pantalla_y), PointI(60, 60));
  m.distancia_transversal = 25;  // too far: where it is
  m.Pinta(x.Vista(), false, false);
  EXPECT_EQ(PointI(m.pantalla_x, m.pantalla_y), PointI(100, 114));
  m.ruta = nullptr;
}

TEST_F(PintaMovil, IconsAndTheIncrementalTrack) {
  PantallaPrueba v(240, 200, 0.1);
  TDatosMovilMovingMap m(nullptr, nullptr);
  m.Inicia(0, &track_);
  Recorre(m, v, Hacia_El_Nordeste());
  // The recent track is drawn up to its last point, and the next drawing starts
  // from the point before the last.
  ASSERT_TRUE(m.Pinta(v.Vista(), false, false));
  EXPECT_EQ(track_.estadisticas.ultimo_dibujado, track_.puntos.Count() - 2);
  EXPECT_STREQ(m.icono_cargado.Text(), "A1_red.bmp");
  EXPECT_GT(m.icono.GetWidth(), 0);
  // North-east on the screen: 44 degrees true, as the grid lies 1 degree off
  // north west of the zone's central meridian.
  EXPECT_NEAR(m.angulo_icono, 44 * std::numbers::pi / 180, 0.005);
  // Another mobile's icon is taken from the icon folder by its file name only,
  // whatever folder a received name gives.
  TDatosMovilMovingMap otro(nullptr, nullptr);
  otro.nombre = "Bus 7";
  otro.Inicia(1, nullptr);
  otro.fichero_icono = "/elsewhere/arrow.bmp";
  otro.Carga_Bitmaps();
  EXPECT_GT(otro.icono.GetWidth(), 0);
  EXPECT_STREQ(FileNameOf(otro.icono.FileName().Text()).Text(), "arrow.bmp");
  EXPECT_EQ(std::string(otro.icono.FileName().Text()).find("/elsewhere"), std::string::npos);
  // Without an icon of its own it takes the user's icon setting as it stands,
  // a path to a folder of the user's included.
  const std::string propio = testenv::ScratchDir() + "mine_icon.bmp";
  std::filesystem::copy_file(testenv::SourceDir() + "/data/symbols/movingmap/A1_red.bmp", propio,
                             std::filesystem::copy_options::overwrite_existing);
  Config().Nom_Bitmap_MovingMap.Set(propio.c_str());
  otro.fichero_icono = "";
  otro.Carga_Bitmaps();
  EXPECT_GT(otro.icono.GetWidth(), 0);
  EXPECT_STREQ(otro.icono.FileName().Text(), propio.c_str());
  Config().Nom_Bitmap_MovingMap.Set("A1_red.bmp");
  // A missing icon leaves the image empty (the cross is drawn).
  otro.fichero_icono = "no_such_icon";
  otro.Carga_Bitmaps();
  EXPECT_EQ(otro.icono.GetWidth(), 0);
  EXPECT_GT(otro.imagen_colision.GetWidth(), 0);
}
