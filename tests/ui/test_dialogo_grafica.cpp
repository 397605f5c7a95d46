// The track graph dialog: it opens over the whole screen with the track's graph
// and its x axis follows commands 2101 (distance) and 2102 (time), which the
// setting remembers.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/popup_menu.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/common/dialog_script.h"
#include "tests/tracks/track_util.h"
#include "tests/ui/dialogos_util.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_grafica.h"

namespace {

class DialogoGrafica : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::CargaEntorno(); }
  void TearDown() override { dlgtest::Restaura_Botones(); }
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
};

TEST_F(DialogoGrafica, XAxisFollowsTheCommandsAndIsRemembered) {
  TVolGPS track(nullptr);
  for (int s = 0; s < 50; ++s) track.Anyade_Punto(tracktest::Punto_Metros(s * 30.0, 0, 400 + s * 3, s * 5), false);
  Config().ParamX_Graficas.Set(0);
  guitest::DialogScript guion;
  guion.Act(kDialogoGrafica, [](platform::Dialog& d) {
    d.Command(kCmdGraficaDistancia);
    d.Windows().RunUntilIdle();
    EXPECT_EQ(Config().ParamX_Graficas.Value(), 1);
    d.Command(kCmdGraficaTiempo);
    d.Windows().RunUntilIdle();
    EXPECT_EQ(Config().ParamX_Graficas.Value(), 0);
    d.Command(kCmdGraficaDistancia);
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(Dialogo_Grafica_Track(track), platform::kIdOk);
  EXPECT_EQ(Config().ParamX_Graficas.Value(), 1);
  Config().ParamX_Graficas.Set(0);
}

// A hold on the graph opens the menu of the two axes; its first entry
// (distance) is chosen with the keys.
TEST_F(DialogoGrafica, AHoldOnTheGraphOpensTheAxisMenu) {
  TVolGPS track(nullptr);
  for (int s = 0; s < 50; ++s) track.Anyade_Punto(tracktest::Punto_Metros(s * 30.0, 0, 400 + s * 3, s * 5), false);
  Config().ParamX_Graficas.Set(0);
  platform::ManualClock reloj;
  platform::ScopedClock con_reloj(reloj);
  int menus = 0;
  guitest::DialogScript guion;
  guion.Act(kDialogoGrafica, [&](platform::Dialog& d) {
    platform::WindowSystem& w = d.Windows();
    display_.SetIdleHook([&] {
      for (platform::WinHandle h : w.TopLevelWindows())
        if (w.ClassName(h) == platform::kPopupMenuClass) {
          ++menus;
          for (uint32_t tecla : {platform::kKeyDown, platform::kKeyReturn}) {
            w.InjectKey(tecla, true);
            w.InjectKey(tecla, false);
          }
          return;
        }
      reloj.Advance(50);
    });
    const platform::Point p = w.ClientToScreen(d.Handle(), {100, 150});
    w.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    w.RunUntilIdle();
    w.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
    w.RunUntilIdle();
    display_.SetIdleHook(nullptr);
    EXPECT_EQ(Config().ParamX_Graficas.Value(), 1);
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(Dialogo_Grafica_Track(track), platform::kIdOk);
  EXPECT_EQ(menus, 1);
  Config().ParamX_Graficas.Set(0);
}

// A track none of whose points has an altitude (a GPX without <ele>) shows
// its graph without an altitude curve: the missing altitudes were drawn as
// -9999 m on a range of none, billions of pixels off (the sanitizer build
// stopped at the float to int conversion).
TEST_F(DialogoGrafica, ATrackWithoutAltitudesDrawsNoAltitudeCurve) {
  TVolGPS track(nullptr);
  for (int s = 0; s < 10; ++s) track.Anyade_Punto(tracktest::Punto_Metros(s * 30.0, 0, kAltitudSinDato, s * 60), false);
  track.Recalculate();
  double minimo = 0, maximo = 0;
  EXPECT_FALSE(track.Rango_Valor(6, minimo, maximo, 0, -1, -1));
  Config().ParamX_Graficas.Set(0);
  guitest::DialogScript guion;
  guion.Act(kDialogoGrafica, [](platform::Dialog& d) {
    for (int eje : {kCmdGraficaDistancia, kCmdGraficaTiempo}) {
      d.Command(eje);
      d.Windows().RunUntilIdle();
    }
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(Dialogo_Grafica_Track(track), platform::kIdOk);
}

}  // namespace
