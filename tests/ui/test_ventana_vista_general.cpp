// The overview window: the frame of the view drawn over the whole extent,
// dragged with the stylus and let go to scroll the view there; a frame larger
// than the whole both ways is neither drawn nor dragged; the close box turns
// the overview setting off.
#include <gtest/gtest.h>

#include "graphics/zoom_scrolls.h"
#include "services/config.h"
#include "tests/platform/gui_fixture.h"
#include "ui/ventana_vista_general.h"

namespace {

// A view of 200 x 200 pixels over an extent of 1000 x 700.
struct VistaGeneralPrueba : TZoomScrolls {
  VistaGeneralPrueba() {
    extent = RectI(0, 0, 1000, 700);
    view_rect = RectI(0, 0, 200, 200);
  }
  void ScreenToPlane(const PointI& s, vector2D& p) const override { p = vector2D(s.x, s.y); }
  void PlaneToScreen(const vector2D& p, vector2D& s) const override { s = p; }
  void PlaneToScreenPoint(const vector2D& p, PointI& s) const override { s = PointI(int(p.x), int(p.y)); }
};

class VentanaVistaGeneral : public guitest::GuiTest {
 protected:
  void Arrastra(platform::Point desde, platform::Point hasta) {
    const platform::Rect w = windows_.ScreenRect(general_.Ventana());
    const int t = TVistaGeneral::kAltoTitulo;
    windows_.InjectStylus(platform::InputKind::kStylusDown, w.left + desde.x, w.top + t + desde.y);
    windows_.InjectStylus(platform::InputKind::kStylusMove, w.left + hasta.x, w.top + t + hasta.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, w.left + hasta.x, w.top + t + hasta.y);
    windows_.RunUntilIdle();
  }
  VistaGeneralPrueba vista_;
  TVistaGeneral general_{windows_, vista_};
};

TEST_F(VentanaVistaGeneral, DraggingTheFrameScrollsTheView) {
  int movido = 0;
  general_.al_mover = [&] { ++movido; };
  general_.Muestra();
  ASSERT_NE(general_.Ventana(), 0);
  RectI cliente;
  ASSERT_TRUE(general_.Rectangulo_Cliente(cliente));
  EXPECT_TRUE(cliente == RectI(0, 0, TVistaGeneral::kAncho, TVistaGeneral::kAlto));
  // The whole extent at a tenth: 100 x 70; the view is the frame (10, 10)-(30, 30).
  general_.Muestra_Area(RectI(0, 0, 100, 70), RectI(10, 10, 30, 30));
  ASSERT_TRUE(general_.Rectangulo_Valido());
  Arrastra({20, 20}, {50, 40});
  EXPECT_TRUE(general_.Visible() == RectI(40, 30, 60, 50));
  EXPECT_EQ(movido, 1);
  // The view's top-left is now ten times the frame's.
  EXPECT_DOUBLE_EQ(vista_.scroll_offset.x, 400.0);
  EXPECT_DOUBLE_EQ(vista_.scroll_offset.y, 300.0);

  // A view that shows more than the whole both ways: nothing to drag.
  general_.Muestra_Area(RectI(0, 0, 100, 70), RectI(-10, -10, 120, 90));
  EXPECT_FALSE(general_.Rectangulo_Valido());
  Arrastra({50, 35}, {60, 40});
  EXPECT_EQ(movido, 1);
  EXPECT_DOUBLE_EQ(vista_.scroll_offset.x, 400.0);
}

TEST_F(VentanaVistaGeneral, TheCloseBoxTurnsTheOverviewOff) {
  int cerrado = 0;
  general_.al_cerrar = [&] { ++cerrado; };
  Config().Ver_Mapa_Miniatura.Set(true);
  general_.Muestra();
  const platform::Rect w = windows_.ScreenRect(general_.Ventana());
  windows_.InjectStylus(platform::InputKind::kStylusDown, w.right - 5, w.top + 5);
  windows_.InjectStylus(platform::InputKind::kStylusUp, w.right - 5, w.top + 5);
  windows_.RunUntilIdle();
  EXPECT_EQ(general_.Ventana(), 0);
  EXPECT_FALSE(Config().Ver_Mapa_Miniatura);
  EXPECT_EQ(cerrado, 1);
}

}  // namespace
