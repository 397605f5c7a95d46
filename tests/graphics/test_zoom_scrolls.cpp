// Zoom, scroll and pen gestures on a plain scaled plane: the rubber-band zoom
// with its 20-pixel minimum and aspect match, zooms about a pixel, pans that keep
// offset and extent together, scroll positions and pages, and the overview.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "graphics/zoom_scrolls.h"

namespace {

// screen = plane x scale - offset; a zoom keeps the anchor at the centre.
class PlaneView : public TZoomScrolls {
 public:
  PlaneView() { fixed = RectI(0, 0, 240, 320); }
  void SetViewRect() override {
    view_rect = fixed;
    ScreenToPlane(view_rect.Centre(), anchor);
  }
  void ZoomBy(double factor, const TRedrawOptions*) override {
    scale *= factor;
    factors.push_back(factor);
    CentreOnAnchor();
  }
  void ScreenToPlane(const PointI& s, vector2D& p) const override {
    p = {(s.x + scroll_offset.x) / scale, (s.y + scroll_offset.y) / scale};
  }
  void PlaneToScreen(const vector2D& p, vector2D& s) const override {
    s = {p.x * scale - scroll_offset.x, p.y * scale - scroll_offset.y};
  }
  void PlaneToScreenPoint(const vector2D& p, PointI& s) const override {
    vector2D d;
    PlaneToScreen(p, d);
    s = PointI::FromVector(d);
  }
  void SetScrollV(double position, double page) override { log.push_back("V " + Num(position) + " " + Num(page)); }
  void SetScrollH(double position, double page) override { log.push_back("H " + Num(position) + " " + Num(page)); }
  void ViewMoved(const PointI& d) override { log.push_back("moved " + std::to_string(d.x) + "," + std::to_string(d.y)); }
  void EndViewChange(bool changed) override { log.push_back(changed ? "end changed" : "end unchanged"); }
  void OnZoomRectDone(bool zoomed) override { log.push_back(zoomed ? "zoomed" : "not zoomed"); }
  void RotateBy(const vector2D& d) override { log.push_back("rotate " + Num(d.x) + "," + Num(d.y)); }

  static std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  RectI fixed;
  double scale = 1.0;
  std::vector<double> factors;
  std::vector<std::string> log;
};

TEST(ZoomScrolls, RubberBandUnder20PixelsIsRefusedWithoutMinimumItZooms) {
  PlaneView v;
  v.mode = TZoomScrolls::kModeZoomRect;
  v.BeginDrag(PointI(50, 50));
  v.EndDrag(PointI(69, 150));  // 19 x 100
  EXPECT_EQ(v.log, std::vector<std::string>{"not zoomed"});
  EXPECT_EQ(v.scale, 1.0);
  EXPECT_TRUE(v.ZoomToRect(RectI(50, 50, 69, 150), false, false, nullptr, true));
  EXPECT_NE(v.scale, 1.0);
}

TEST(ZoomScrolls, ZoomRectIsMatchedToTheViewAspectAndCentred) {
  PlaneView v;
  vector2D centre_plane;
  v.ScreenToPlane(RectI(20, 100, 320, 150).Centre(), centre_plane);
  ASSERT_TRUE(v.ZoomToRect(RectI(20, 100, 320, 150), true, true, nullptr, true));  // 300 x 50 on 240 x 320
  ASSERT_EQ(v.factors.size(), 1u);
  EXPECT_DOUBLE_EQ(v.factors[0], 240.0 / 300.0);
  vector2D s;
  v.PlaneToScreen(centre_plane, s);  // the rectangle's centre is now the view's
  EXPECT_NEAR(s.x, 120, 1e-9);
  EXPECT_NEAR(s.y, 160, 1e-9);
}

TEST(ZoomScrolls, ZoomAtKeepsThePlanePointUnderThePixel) {
  const PointI pixels[] = {{30, 40}, {200, 300}, {120, 160}, {5, 310}};
  for (double f : {0.8, 1.25}) {
    for (const PointI& p : pixels) {
      PlaneView v;
      v.scroll_offset = {-37, 12};
      vector2D before;
      v.ScreenToPlane(p, before);
      v.ZoomAt(f, &p, true);
      vector2D after;
      v.PlaneToScreen(before, after);
      EXPECT_NEAR(after.x, p.x, 1.0) << f << " " << p.x << "," << p.y;
      EXPECT_NEAR(after.y, p.y, 1.0) << f << " " << p.x << "," << p.y;
      EXPECT_NEAR(v.scale, 1.0 / f, 0.02);
    }
  }
  PlaneView v;
  v.ZoomIn();  // without a point: about the centre
  EXPECT_DOUBLE_EQ(v.factors.at(0), 1.25);
}

TEST(ZoomScrolls, PanMovesOffsetAndExtentTogether) {
  PlaneView v;
  v.mode = TZoomScrolls::kModePan;
  v.extent = RectI(-100, -100, 500, 700);
  v.BeginDrag(PointI(100, 100));
  EXPECT_TRUE(v.DragMove(PointI(110, 95), true));
  EXPECT_EQ(v.scroll_offset.x, -10);
  EXPECT_EQ(v.scroll_offset.y, 5);
  EXPECT_EQ(v.extent, RectI(-90, -105, 510, 695));
  EXPECT_FALSE(v.DragMove(PointI(120, 95), false));  // pen up: nothing
  EXPECT_EQ(v.scroll_offset.x, -10);
  EXPECT_TRUE(v.EndDrag(PointI(130, 90))) << "a pan that moved uses the release";
  EXPECT_EQ(v.scroll_offset.x, -30);
  EXPECT_EQ(v.scroll_offset.y, 10);
  EXPECT_EQ(v.log.back(), "end changed");
  EXPECT_EQ(v.drag_start.x, TZoomScrolls::kNoDrag);

  v.log.clear();
  v.BeginDrag(PointI(50, 50));
  EXPECT_FALSE(v.EndDrag(PointI(50, 50))) << "a tap leaves the release to the viewer";
  EXPECT_EQ(v.log, std::vector<std::string>{"end unchanged"});

  v.log.clear();
  v.ScrollBy(PointI(4, -6));
  EXPECT_EQ(v.scroll_offset.x, -34);
  EXPECT_EQ(v.scroll_offset.y, 16);
  EXPECT_EQ(v.extent, RectI(-86, -111, 514, 689));
  EXPECT_EQ(v.log.at(0), "moved 4,-6");
  EXPECT_EQ(v.log.at(1), "end changed");
}

TEST(ZoomScrolls, RotateDragsReportTheirSteps) {
  PlaneView v;
  v.mode = TZoomScrolls::kModeRotate;
  EXPECT_FALSE(v.DragMove(PointI(10, 10), true));  // no BeginDrag yet
  v.BeginDrag(PointI(10, 10));
  v.DragMove(PointI(25, 12), true);
  v.DragMove(PointI(20, 12), true);
  EXPECT_EQ(v.log.at(0), "rotate 15,2");
  EXPECT_EQ(v.log.at(2), "rotate -5,0");
}

TEST(ZoomScrolls, ScrollPositionsAndPages) {
  struct Case {
    const char* what;
    RectI extent;
    std::vector<std::string> expected;
  } cases[] = {
      {"extent inside the view", RectI(20, 20, 140, 180), {"V 0 2", "H 0 2"}},
      {"view below the extent's bottom", RectI(-500, -1000, 740, 300), {"V 1 0.246154", "H 0.5 0.193548"}},
      {"view in the middle", RectI(-120, -160, 360, 480), {"V 0.5 0.5", "H 0.5 0.5"}},
      {"extent of height 0", RectI(0, 50, 400, 50), {}},
      {"extent of width 0", RectI(10, -160, 10, 480), {"V 0.5 0.5", "H 0 2.4e+08"}},
      // Data far beyond the view at its smallest scale: corners saturated at the
      // int range, whose sides do not fit an int.
      {"extent of the whole int range", RectI(INT_MIN, INT_MIN, INT_MAX, INT_MAX), {"V 0.5 7.45058e-08", "H 0.5 5.58794e-08"}},
      {"extent from the view to the int range's end", RectI(0, 0, INT_MAX, INT_MAX), {"V 0 1.49012e-07", "H 0 1.11759e-07"}},
  };
  for (const Case& c : cases) {
    PlaneView v;
    v.extent = c.extent;
    v.NotifyScrollPosition();
    EXPECT_EQ(v.log, c.expected) << c.what;
    EXPECT_EQ(v.notifying, 0);
  }
  PlaneView v;
  v.ClearScrollPosition(3);
  EXPECT_EQ(v.log, (std::vector<std::string>{"V 0 -1", "H 0 -1"}));
}

TEST(ZoomScrolls, OverviewKeepsTheExtentProportionsFromTheTopLeft) {
  PlaneView v;
  v.SetViewRect();
  v.extent = RectI(-240, 0, 720, 480);  // twice as wide as high
  RectI used, view;
  v.OverviewRect(RectI(0, 0, 100, 100), used, view);
  EXPECT_EQ(used, RectI(0, 0, 100, 50));
  EXPECT_EQ(view, RectI(25, 0, 50, 33));

  v.extent = RectI(0, 0, 300, 600);  // twice as high as wide
  v.OverviewRect(RectI(10, 10, 110, 110), used, view);
  EXPECT_EQ(used, RectI(10, 10, 60, 110));
  PointI p;
  v.OverviewPointToExtent(RectI(0, 0, 100, 200), PointI(50, 100), p);
  EXPECT_EQ(p, PointI(150, 300));

  // Picking the extent's bottom-right quarter brings it into the view's corner.
  v.log.clear();
  v.ScrollToOverviewRect(RectI(0, 0, 100, 200), RectI(50, 100, 100, 200));
  EXPECT_EQ(v.extent, RectI(-150, -300, 150, 300));
  EXPECT_EQ(v.scroll_offset.x, 150);
  EXPECT_EQ(v.scroll_offset.y, 300);
  EXPECT_EQ(v.log.at(0), "moved -150,-300");

  // An extent saturated at the int range stays there as the view pans.
  v.extent = RectI(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  v.ScrollBy(PointI(7, -7));
  EXPECT_EQ(v.extent, RectI(INT_MIN + 7, INT_MIN, INT_MAX, INT_MAX - 7));
  v.OverviewRect(RectI(0, 0, 100, 100), used, view);
  EXPECT_EQ(used, RectI(0, 0, 100, 100));
  EXPECT_EQ(view, RectI(49, 50, 50, 50));

  RectI untouched(1, 2, 3, 4);
  v.extent = RectI(0, 0, 0, 100);
  v.OverviewRect(RectI(0, 0, 100, 100), used, untouched);
  EXPECT_EQ(untouched, RectI(1, 2, 3, 4));
}

class BandDC : public IDC {
 public:
  void GetSize(int& w, int& h) const override { w = 240, h = 320; }
};

TEST(ZoomScrolls, RubberBandPenWidthFollowsItsSize) {
  BandDC dc;
  PlaneView v;
  v.zoom_dc = &dc;
  v.mode = TZoomScrolls::kModeZoomRect;
  v.BeginDrag(PointI(10, 10));
  v.DragMove(PointI(40, 40), true);
  v.DrawRubberBand(TColorIG::Red);
  EXPECT_EQ(dc.PenWidthCache(), 2);
  v.DragMove(PointI(40, 25), true);  // 15 high
  v.DrawRubberBand(TColorIG::Red);
  EXPECT_EQ(dc.PenWidthCache(), 1);
  EXPECT_EQ(v.zoom_rect, RectI(10, 10, 40, 25));
}

TEST(ZoomScrolls, XorBandInvertsItsOutlineAndLeavesCopyMode) {
  MemoryDC target;
  ASSERT_TRUE(target.Create(60, 60));
  Canvas& c = *target.GetDC();
  c.FillRect(RectI(0, 0, 60, 60), TColorIG::White);
  c.FillRect(RectI(0, 30, 60, 60), TColorIG::Black);
  BandDC dc;
  dc.PushDC(&c);
  PlaneView v;
  v.zoom_dc = &dc;
  v.xor_band = 1;
  v.mode = TZoomScrolls::kModeZoomRect;
  v.BeginDrag(PointI(40, 50));
  v.DragMove(PointI(10, 10), true);
  EXPECT_EQ(v.zoom_rect, RectI(10, 10, 40, 50));
  EXPECT_EQ(c.GetPixel(10, 20), TColorIG::Black);  // white inverted
  const TColorIG white565(0xF8, 0xFC, 0xF8);
  EXPECT_EQ(c.GetPixel(10, 45), white565);  // black inverted
  EXPECT_EQ(c.GetPixel(25, 20), white565);  // inside: untouched
  EXPECT_EQ(c.GetROP2(), kRopCopyPen);
  v.EndDrag(PointI(10, 10));
  dc.PopDC();
}

}  // namespace
