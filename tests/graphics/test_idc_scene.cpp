// A reference scene through the whole drawing context, against its golden
// picture, and random primitives far outside the surface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>

#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "tests/common/golden.h"

namespace {

// Draws one fixed scene through an IDC and compares it with a stored picture, then throws random
// and extreme primitives at a small surface to see that drawing stays inside it. SceneDC supplies
// just the size, while the pixels live in a MemoryDC whose canvas is lent to the context. Both
// tests reach that canvas in two ways, between BeginBackBuffer and EndBackBuffer or through PushDC
// and PopDC, and close one before opening the other. MakeChecker fills the source picture for the
// bitmap calls. Pen and brush settings carry over from call to call, so the order of calls is part
// of the picture.
class SceneDC : public IDC {
 public:
  SceneDC(int w, int h) : w_(w), h_(h) {}
  void GetSize(int& w, int& h) const override { w = w_, h = h_; }

 private:
  int w_, h_;
};

// A small picture with an asymmetric pattern, so turns and mirrors show.
void MakeChecker(TDibIG& b, int bits) {
  ASSERT_EQ(b.Create(16, 16, bits), 1);  // bottom-up
  // Tiles are 4 pixels wide and high and alternate by the parity of x / 4 + y / 4: pixel (5, 2)
  // gives 1 + 0 and takes the yellow, (5, 6) gives 1 + 1 and takes the blue. The red row and the
  // key pixel overwrite tiles, so they have to come after this loop.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      b.SetPixel(x, y, ((x / 4 + y / 4) % 2) ? TColorIG(240, 200, 40) : TColorIG(40, 40, 160));
  for (int x = 0; x < 16; ++x) b.SetPixel(x, 15, TColorIG(220, 20, 20));  // the top picture row
  b.SetPixel(15, 0, TColorIG(255, 0, 255));                                 // key at the bottom right
}

void DrawScene(SceneDC& dc, Canvas& target) {
  // A failed ASSERT leaves just this function, so the golden comparison in the caller still runs,
  // on a target without the scene.
  ASSERT_EQ(dc.BeginBackBuffer(&target), 1);
  dc.Clear(TColorIG(236, 232, 216));
  // Widths 1 to 20 at 16 angles round a centre.
  const int widths[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 18, 20};
  // Sixteen steps of pi / 8 make a full turn. For i = 4 the angle is pi / 2 and the width 5, so
  // the spoke runs from (90, 112) to (90, 170).
  for (int i = 0; i < 16; ++i) {
    const double a = i * std::numbers::pi / 8;
    dc.SetPen(TColorIG(30 + i * 12, 60, 200 - i * 10), widths[i], 0);
    dc.Line(PointI(90 + TruncToInt(22 * std::cos(a)), 90 + TruncToInt(22 * std::sin(a))),
            PointI(90 + TruncToInt(80 * std::cos(a)), 90 + TruncToInt(80 * std::sin(a))));
  }
  // Thick polylines with joints and ends, and the renderer's double lines.
  dc.SetPen(TColorIG(20, 120, 40), 12, 0);
  const PointI zigzag[] = {{190, 20}, {230, 60}, {260, 25}, {300, 70}};
  dc.DrawPolyline(zigzag, 4);
  dc.SetPen(TColorIG(120, 40, 20), 24, Surface565::kStyleHollowDouble);
  dc.Line(PointI(320, 20), PointI(380, 80));
  dc.SetPen(TColorIG(120, 40, 20), 24, Surface565::kStyleInsetDouble);
  dc.Line(PointI(320, 80), PointI(390, 60));
  // Tapered segments and discs.
  dc.SetPen(TColorIG(160, 30, 120), 1, 0);
  dc.TaperedSegment(PointI(200, 100), 2, PointI(215, 170), 16);
  dc.TaperedSegment(PointI(230, 100), 18, PointI(290, 160), 4);
  dc.TaperedSegment(PointI(300, 100), 6, PointI(330, 110), 12);
  // The pen is set after each disc, so its colour is in force for the next one, and swapping the
  // two calls could change the golden picture. The last disc, centre (380, 170) and radius 40,
  // reaches x = 420 and so runs past the right edge of the 400 pixel surface.
  for (int r : {2, 5, 9, 15, 24, 40})
    dc.FilledCircle(PointI(340 + r, 150 + r / 2), r), dc.SetPen(TColorIG(r * 6, 100, 255 - r * 5), 1, 0);
  // The composite styles: outer in the pen colour, inner in the brush colour.
  const int styles[] = {kStyleDouble, kStyleDoubleFat, kStyleDoubleAlternate, kStyleRail, kStyleDoubleRail,
                        kStyleInnerOnly};
  for (int i = 0; i < 6; ++i) {
    dc.SetBrush(TColorIG(250, 220, 60));
    dc.SetPen(TColorIG(90, 60, 20), 12, styles[i]);
    const PointI road[] = {{10, 190 + i * 16}, {90, 186 + i * 16}, {170, 196 + i * 16}};
    dc.StyledPolyline(road, 3, nullptr, 12);
  }
  // A warped picture (a tilted plane), a turned and a keyed one.
  TDibIG checker;
  MakeChecker(checker, 24);
  // Read by rows, the matrix takes (16, 16) to (318, 228) with w = 1.064, that is to about (298.9,
  // 214.3). The effects hold a pointer to it, so it must outlive the draw call.
  TMatriz3 tilt(6, 2, 190, 0, 3, 180, 0, 0.004, 1);
  TDibEffects fx;
  fx.warp = &tilt;
  fx.flags = kDibFxOpacity;
  EXPECT_TRUE(dc.DrawDibEx(RectI(), RectI(0, 0, 16, 16), &checker, &fx));
  // Back to the defaults, so that the pointer to the warp matrix does not carry over into the
  // turned picture.
  fx = TDibEffects();
  fx.flags = kDibFxRotation | kDibFxOpacity;
  fx.angle = 0.5;
  fx.opacity = 200;
  EXPECT_TRUE(dc.DrawDibEx(RectI(312, 196, 352, 236), RectI(0, 0, 16, 16), &checker, &fx));
  // Has to equal the colour MakeChecker puts at (15, 0), or the keyed draw would have no key pixel
  // to leave out.
  const TColorIG key(255, 0, 255);
  TDibIG keyed;
  MakeChecker(keyed, 24);
  EXPECT_TRUE(dc.DrawDibTransparent(RectI(362, 214, 394, 246), RectI(0, 0, 16, 16), &keyed, &key));
  // Haze band.
  dc.SetPen(TColorIG(255, 255, 255), 1, 0);
  for (int y = 0; y < 12; ++y) dc.BlendSpan(0, 288 + y, 399, 40 + y * 16);
  // Text on the canvas of the back buffer.
  dc.CreateFont("Arial", 18, 700);
  dc.SetBkMode(kBkTransparent);
  dc.SetTextColor(TColorIG(20, 20, 90));
  dc.TextOut(200, 260, "Tarvolin \xC3\x80 l'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC 5\xC2\xB0");
  dc.EndBackBuffer();
  // XOR drawing on the canvas itself: a zoom rectangle.
  dc.PushDC(&target);
  dc.EndXorMode();
  dc.BeginXorMode();
  dc.SetPen(TColorIG::Black, 1, 0);
  dc.RectangleOutline(RectI(60, 60, 250, 150));
  dc.SetCopyMode();
  dc.PopDC();
}

TEST(ReferenceSceneGolden, DrawsAsBefore) {
  MemoryDC target;
  ASSERT_TRUE(target.Create(400, 300));
  SceneDC dc(400, 300);
  DrawScene(dc, *target.GetDC());
  EXPECT_TRUE(golden::MatchesGolden(target.Bitmap(), "graphics/reference_scene"));
}

// Random primitives with coordinates up to 1e9 away: under the address sanitizer
// any write outside the picture stops the test.
TEST(RandomPrimitives, NeverWriteOutsideTheSurface) {
  MemoryDC target;
  ASSERT_TRUE(target.Create(61, 47));  // odd width: a padded row
  SceneDC dc(61, 47);
  // The fixed seed makes a failing run repeatable with the same build. Another compiler or
  // standard library may give other primitives, since the order in which function arguments draw
  // numbers and the method of the distributions are left open by the language.
  std::mt19937 rng(20261214);
  std::uniform_int_distribution<int> far(-1000000000, 1000000000), near(-80, 140), narrow(0, 40);
  // One width in 64 is a 32-bit draw shifted right by one, so it reaches INT_MAX but is never
  // negative; the others are 0 to 40.
  auto width = [&](std::mt19937& r) { return r() % 64 == 0 ? static_cast<int>(r() >> 1) : narrow(r); };
  auto coord = [&] { return rng() % 4 == 0 ? far(rng) : near(rng); };
  auto point = [&] { return PointI(coord(), coord()); };
  // The index drawn for SetPen is rng() % 12, the length of this array, so the two must change
  // together.
  const int styles[] = {0, 1, 2, 5, 6, 7, 8, 9, 10, 1234, Surface565::kStyleHollowDouble, Surface565::kStyleInsetDouble};
  TDibIG picture;
  MakeChecker(picture, 16);
  int drawn = 0;
  for (int round = 0; round < 20; ++round) {
    const bool buffered = round % 2 == 0;
    if (buffered) ASSERT_EQ(dc.BeginBackBuffer(target.GetDC()), 1);
    else dc.PushDC(target.GetDC());
    for (int i = 0; i < 5000; ++i, ++drawn) {
      dc.SetPen(TColorIG(rng() & 0xFFFFFF), width(rng), styles[rng() % 12]);
      dc.SetBrush(TColorIG(rng() & 0xFFFFFF));
      const PointI p[4] = {point(), point(), point(), point()};
      switch (rng() % 12) {
        case 0: dc.Line(p[0], p[1]); break;
        case 1: dc.DrawPolyline(p, 4); break;
        case 2: dc.StyledPolyline(p, 4, nullptr, width(rng)); break;
        case 3: dc.Rectangle(RectI(p[0].x, p[0].y, p[1].x, p[1].y)); break;
        case 4: dc.FilledCircle(p[0], rng() % 8 == 0 ? far(rng) : near(rng)); break;
        case 5: dc.TaperedSegment(p[0], width(rng), p[1], width(rng)); break;
        case 6: dc.BlendSpan(p[0].x, p[0].y, p[1].x, static_cast<int>(rng() % 300)); break;
        case 7: dc.Polygon(p, 4); break;
        case 8: dc.Arrow(p[0], p[1], width(rng), rng() % 2, rng() % 2, width(rng), 0.3); break;
        case 9: dc.Circle(p[0], near(rng)); break;
        case 10: dc.TextOut(p[0], "Wy\xC3\xA9"); break;
        default: {
          TDibEffects fx;
          // Covers each combination of the low five flag bits. The zoom below can be 0, and the
          // angle stops at 6.282, just short of a full turn in radians.
          fx.flags = static_cast<int>(rng() % 32);
          fx.angle = (rng() % 6283) / 1000.0;
          fx.zoom = (rng() % 400) / 100.0;
          fx.opacity = static_cast<int>(rng() % 256);
          fx.centreX = coord();
          fx.centreY = coord();
          dc.DrawDibEx(RectI(p[0].x, p[0].y, p[1].x, p[1].y), RectI(0, 0, 16, 16), &picture, &fx);
        }
      }
    }
    // The ends of the int range.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 30, INT_MAX - 1, INT_MAX};
    // Pairs each extreme with each other one and with itself, 49 pairs a round. RectI(a, b, b, a)
    // is inverted on one axis unless a equals b, when it is empty; with INT_MIN and INT_MAX its
    // width, 4294967295, does not fit an int.
    for (int a : extremes)
      for (int b : extremes) {
        const PointI p[3] = {{a, b}, {b, a}, {30, 20}};
        dc.SetPen(TColorIG::Red, 7, kStyleDoubleRail);
        dc.StyledPolyline(p, 3, nullptr, 7);
        dc.DrawPolyline(p, 3);
        dc.Rectangle(RectI(a, b, b, a));
        dc.FilledCircle(p[0], 40);
        dc.TaperedSegment(p[0], 3, p[1], 12);
        dc.BlendSpan(a, b, b, 100);
        dc.Polygon(p, 3);
        dc.Arrow(p[0], p[1], 9, true, true, 4, 0.4);
        dc.Cross(p[0], 5);
        dc.Circle(p[0], 50);
        dc.TextOut(p[0], "Wy");
        TDibEffects fx;
        fx.flags = kDibFxRotation | kDibFxZoom | kDibFxCentre;
        fx.centreX = a;
        fx.centreY = b;
        dc.DrawDibEx(RectI(a, b, b, a), RectI(0, 0, 16, 16), &picture, &fx);
        dc.DrawDib(RectI(a, b, b, a), RectI(0, 0, 16, 16), &picture);
      }
    if (buffered) dc.EndBackBuffer();
    else dc.PopDC();
  }
  // 20 rounds of 5000 random primitives; the extreme pairs are not counted.
  EXPECT_EQ(drawn, 100000);
}

}  // namespace
