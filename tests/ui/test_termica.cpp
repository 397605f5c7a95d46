// The thermal-centring panel: the sector model fed a scripted circling (its
// walk-back marks in both senses, the reset on a change of direction and after
// six refreshes without one), the frame's menu and height, and its picture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/rect.h"
#include "core/vectores.h"
#include "elements/vector_comandas.h"
#include "graphics/canvas.h"
#include "graphics/dib.h"
#include "graphics/idc_var.h"
#include "app/datos_tarvolin.h"
#include "devices/datos_gps_actual.h"
#include "platform/clock.h"
#include "services/config.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/fijos_prueba.h"
#include "tests/ui/pinta_prueba.h"
#include "ui/frame_termica.h"
#include "ui/modelo_termica.h"

namespace {

// The heading that puts the aircraft in the middle of sector k while circling
// in `sentido` (+1 left: counter-clockwise, -1 right: clockwise).
double Rumbo_En_Sector(int k, int sentido) {
  const double angulo = kPi / 16 + k * kPi / 8;  // circle angle, maths sense
  return kPi / 2 - (angulo + sentido * kPi / 2);
}

std::array<double, 16> Valores(const TModeloTermica& m) {
  std::array<double, 16> v{};
  for (size_t i = 0; i < 16; ++i) v[i] = m.Sectores()[i].valor;
  return v;
}

struct Paso {
  int sector;   // where the heading puts the aircraft
  int sentido;  // the turn direction the mobile reports
  double vario;
  int sentido_guardado;             // the model's direction after the step
  std::array<double, 16> valores;  // every sector's value after the step
};

// Left circling fills sector by sector; a jump of a whole turn plus four
// sectors leaves sectors 0-3 unvisited for a turn, so the walk-back gives them
// the newest value; turning right clears the ring; five refreshes without a
// direction keep it, the sixth clears it and stops the sectors.
TEST(ModeloTermica, ScriptedCirclingFillsResetsAndWalksBack) {
  TModeloTermica m;
  const std::array<double, 16> cero{};
  std::array<double, 16> lleno{};
  std::vector<Paso> pasos;
  for (int k = 0; k < 16; ++k) {
    lleno[static_cast<size_t>(k)] = 0.1 * k - 0.5;
    pasos.push_back({k, 1, 0.1 * k - 0.5, 1, lleno});
  }
  std::array<double, 16> salto = lleno;
  for (size_t i = 0; i <= 4; ++i) salto[i] = 2.0;
  pasos.push_back({4, 1, 2.0, 1, salto});
  std::array<double, 16> derecha = cero;
  derecha[9] = 0.7;
  pasos.push_back({9, -1, 0.7, -1, derecha});
  // Without a direction the sectors keep filling while the stored direction
  // lasts, the aircraft still a quarter turn off its heading.
  std::array<double, 16> sin_giro = derecha;
  sin_giro[4] = 0.3;
  for (int i = 0; i < 5; ++i) pasos.push_back({4, 0, 0.3, -1, sin_giro});
  pasos.push_back({4, 0, 0.3, 0, cero});
  pasos.push_back({4, 0, 0.3, 0, cero});

  for (size_t i = 0; i < pasos.size(); ++i) {
    const Paso& p = pasos[i];
    // The heading puts the aircraft in its sector for the direction the model
    // keeps, which a refresh without one does not change.
    m.Paso(Rumbo_En_Sector(p.sector, p.sentido != 0 ? p.sentido : pasos[i - 1].sentido_guardado), p.sentido, p.vario);
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(m.Sentido(), p.sentido_guardado);
    EXPECT_EQ(Valores(m), p.valores);
  }
}

TEST(ModeloTermica, HighestAndLowestAreTheFirstSectorsHoldingThem) {
  TModeloTermica m;
  EXPECT_EQ(m.Angulo_Maximo(), -1.0);  // no label before the first circling
  EXPECT_EQ(m.Angulo_Minimo(), -1.0);
  for (int k = 0; k < 16; ++k) m.Paso(Rumbo_En_Sector(k, 1), 1, k == 5 || k == 9 ? 2.5 : k == 12 ? -1.5 : 0.5);
  EXPECT_EQ(m.Maximo(), 2.5);
  EXPECT_NEAR(m.Angulo_Maximo(), kPi / 16 + 5 * kPi / 8, 1e-9);
  EXPECT_EQ(m.Minimo(), -1.5);
  EXPECT_NEAR(m.Angulo_Minimo(), kPi / 16 + 12 * kPi / 8, 1e-9);
  // A change of direction clears the ring but keeps the labels until the next
  // circling refresh rescans the sectors.
  m.Paso(0.0, 0, 0.0);
  for (int i = 0; i < 5; ++i) m.Paso(0.0, 0, 0.0);
  EXPECT_EQ(Valores(m), (std::array<double, 16>{}));
  EXPECT_EQ(m.Maximo(), 2.5);
  EXPECT_EQ(m.Minimo(), -1.5);
}

// Circling right the accumulated turn falls: the walk-back goes over the
// sectors just flown (upwards) and marks them ahead in that sense, as it does
// circling left.
TEST(ModeloTermica, WalkBackWorksCirclingRight) {
  TModeloTermica m;
  for (int k = 15; k >= 0; --k) m.Paso(Rumbo_En_Sector(k, -1), -1, 1.0);
  const double giro = m.Giro_Acumulado();
  EXPECT_LT(giro, 0.0);
  // A turn and four sectors on: sectors 12..15 were last flown a turn ago.
  m.Paso(Rumbo_En_Sector(11, -1), -1, 3.0);
  std::array<double, 16> esperado{};
  esperado.fill(1.0);
  for (size_t i = 11; i < 16; ++i) esperado[i] = 3.0;
  EXPECT_EQ(Valores(m), esperado);
  EXPECT_NEAR(m.Sectores()[15].marca, m.Giro_Acumulado() - 3 * kPi / 8, 1e-9);
}

TEST(FrameTermica, MenuHeightAndPaging) {
  TFrameCenterThermals f;
  TVectorComandas menu;
  f.GetContextMenu(10, 10, menu);
  ASSERT_EQ(menu.Count(), 1);
  EXPECT_EQ(menu[0].id, 241);
  EXPECT_EQ(f.GetHeight(), 100);
  EXPECT_FALSE(f.OnCommand(230, 0));
  EXPECT_TRUE(f.OnCommand(241, 0));
  EXPECT_EQ(f.GetHeight(), 1000);
  EXPECT_TRUE(f.OnCommand(241, 0));
  EXPECT_EQ(f.GetHeight(), 100);
  EXPECT_FALSE(f.Previous());
  EXPECT_FALSE(f.Next());
  EXPECT_TRUE(f.CanShow());
  f.Refresh();  // without a data model nothing changes
  EXPECT_EQ(f.Modelo().Sentido(), 0);
}

// Half a turn to the left with climbs from -2 to +2.5, painted without a
// mobile: ring, labels at their sectors, the marker a dot on the circle.
TEST(FrameTermica, GoldenLandscape) {
  TFrameCenterThermals f;
  for (int k = 0; k < 16; ++k) f.Modelo().Paso(Rumbo_En_Sector(k, 1), 1, -2.0 + 0.3 * k);
  f.Modelo().Paso(Rumbo_En_Sector(3, 1), 1, 0.4);
  TDibIG dib;
  ASSERT_TRUE(uitest::Pinta_En(dib, 320, 100, [&](IDC& dc) { f.Paint(dc, RectI(0, 0, 320, 100), 1); }));
  EXPECT_TRUE(golden::MatchesGolden(dib, "ui/termica_320x100"));
}

class ModeloGiro : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

// Circling with the own mobile: the shipped turn arrow of the mobile's sense
// (circling left, then right) is drawn in the middle of the ring.
TEST(FrameTermica, GoldenTurnArrowsOfACirclingMobile) {
  const double t0 = 1717236000;
  platform::ManualClock reloj(static_cast<int64_t>(t0 * 1000) + 2500);
  platform::ScopedClock instalado(reloj);
  dlgtest::CargaEntorno();
  Config().GPRS_Sending_Config_Ok.Set(false);
  ModeloGiro modelo;
  uitest::Tres_Fijos(modelo, t0);
  const auto movil = modelo.Flota.Retorna_Movil_Actual();
  ASSERT_TRUE(movil);
  for (const auto& [sentido, nombre] : {std::pair{1, "izquierda"}, std::pair{-1, "derecha"}}) {
    TFrameCenterThermals f;
    f.Attach(&modelo);
    movil->sentido_giro = sentido;
    f.Refresh();
    ASSERT_EQ(f.Modelo().Sentido(), sentido);
    TDibIG dib;
    ASSERT_TRUE(uitest::Pinta_En(dib, 320, 100, [&](IDC& dc) { f.Paint(dc, RectI(0, 0, 320, 100), 1); }));
    EXPECT_TRUE(golden::MatchesGolden(dib, std::string("ui/termica_giro_") + nombre)) << nombre;
  }
  dlgtest::Restaura_Botones();
}

}  // namespace
