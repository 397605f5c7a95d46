// The window step's hooks: installed while the window system lives, the
// headless ones back after; a map view attached to a shown window draws on the
// screen at the window's place and follows the window's new size.
#include "ui/ganchos_ventana.h"

#include <gtest/gtest.h>

#include "devices/dialogo_transferencia.h"
#include "devices/eleccion_track.h"
#include "graphics/map_view_window.h"
#include "tests/platform/gui_fixture.h"

namespace {

class GanchosVentana : public guitest::GuiTest {};

TEST_F(GanchosVentana, InstalledWhileTheWindowSystemLivesHeadlessAfter) {
  const TColorIG cara_sin_ventana = TColorIG::SystemColour(TColorIG::kButtonFace);
  {
    TGanchosVentana ganchos(windows_);
    EXPECT_EQ(TColorIG::SystemColour(TColorIG::kButtonFace), TColorIG(212, 208, 200));
    EXPECT_NE(dynamic_cast<TAnfitrionTransferenciaVentana*>(&Anfitrion_Transferencia()), nullptr);
    EXPECT_NE(dynamic_cast<TEleccionTrackVentana*>(&Eleccion_Track()), nullptr);
    // A dialog item hidden through the colour calls.
    const platform::WinHandle padre = Make({10, 10, 200, 200});
    const platform::WinHandle item = Make({5, 5, 50, 30}, padre, 1234);
    ShowDlgItem(static_cast<intptr_t>(padre), 1234, false);
    EXPECT_FALSE(windows_.IsVisible(item));
  }
  EXPECT_EQ(TColorIG::SystemColour(TColorIG::kButtonFace), cara_sin_ventana);
  EXPECT_EQ(dynamic_cast<TAnfitrionTransferenciaVentana*>(&Anfitrion_Transferencia()), nullptr);
  EXPECT_EQ(dynamic_cast<TEleccionTrackVentana*>(&Eleccion_Track()), nullptr);
}

TEST_F(GanchosVentana, AViewAttachedToAWindowDrawsOnTheScreenAtItsPlace) {
  TGanchosVentana ganchos(windows_);
  const platform::WinHandle ventana = Make({20, 30, 120, 90});
  Settle();
  IDC_VevuduRAD vista;
  vista.BindToWindow(ventana, nullptr);
  ASSERT_NE(vista.GetDC(), nullptr);
  vista.SetPen(TColorIG(255, 0, 0), 1, 0);
  vista.SetBrush(TColorIG(255, 0, 0));
  vista.Rectangle(RectI(0, 0, 100, 60));
  const uint16_t rojo = platform::MakeRgb565(255, 0, 0);
  EXPECT_EQ(windows_.ScreenSurface().At(20, 30), rojo);
  EXPECT_EQ(windows_.ScreenSurface().At(119, 89), rojo);
  EXPECT_NE(windows_.ScreenSurface().At(19, 30), rojo);
  EXPECT_NE(windows_.ScreenSurface().At(20, 90), rojo);
  // Grown, the window's canvas grows with it once the view attaches again.
  windows_.MoveWindow(ventana, {20, 30, 160, 130});
  vista.AttachWindow(ventana);
  ASSERT_NE(vista.GetDC(), nullptr);
  EXPECT_EQ(vista.GetDC()->Width(), 140);
  EXPECT_EQ(vista.GetDC()->Height(), 100);
}

}  // namespace
