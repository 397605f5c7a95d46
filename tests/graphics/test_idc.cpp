// The drawing context: pen and brush caches, the stack of canvases, the back
// buffer, the routing to renderer, blitter and canvas, images, and the primitives
// and composite line styles.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/fatal.h"
#include "graphics/dib.h"
#include "graphics/dib_girable.h"
#include "graphics/idc.h"
#include "graphics/kit_surfaces.h"
#include "graphics/memory_dc.h"
#include "graphics/rgb565.h"
#include "tests/graphics/image_fixtures.h"

namespace {

class TestDC : public IDC {
 public:
  TestDC(int w, int h) : w_(w), h_(h) {}
  void GetSize(int& w, int& h) const override { w = w_, h = h_; }
  void Resize(int w, int h) { w_ = w, h_ = h; }

 private:
  int w_, h_;
};

const TColorIG kWhite565(0xF8, 0xFC, 0xF8), kRed565(0xF8, 0, 0), kBlue565(0, 0, 0xF8), kGreen565(0, 0xFC, 0);

class IDCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(target_.Create(100, 80));
    target_.GetDC()->FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  }
  Canvas& C() { return *target_.GetDC(); }
  int Count(TColorIG colour) {
    int n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) n += C().GetPixel(x, y) == colour;
    return n;
  }
  int ColumnsWith(TColorIG colour, int y) {
    int n = 0;
    for (int x = 0; x < 100; ++x) n += C().GetPixel(x, y) == colour;
    return n;
  }
  // Draws on the canvas itself, or into the back buffer cleared to `background`.
  void Begin(bool buffered, TColorIG background) {
    C().FillRect(RectI(0, 0, 100, 80), background);
    if (!buffered) return dc_.PushDC(&C());
    ASSERT_EQ(dc_.BeginBackBuffer(&C()), 1);
    dc_.Clear(background);
  }
  void End(bool buffered) {
    if (buffered) dc_.EndBackBuffer();
    else dc_.PopDC();
  }
  MemoryDC target_;
  TestDC dc_{100, 80};
};

TEST_F(IDCTest, PenAndBrushCaches) {
  dc_.PushDC(&C());
  dc_.SetPen(kRed565, 3, 7);
  EXPECT_EQ(dc_.CompositeStyle(), 7);
  EXPECT_EQ(C().Pen(), (CanvasPen{0, 3, kRed565}));  // composite styles use a solid device pen
  dc_.SetPen(kRed565, 3, 0);
  EXPECT_EQ(dc_.CompositeStyle(), 0);  // cleared although the device pen stays
  EXPECT_EQ(dc_.PenWidthCache(), 3);

  // A composite style cleared: StyledPolyline draws one plain line.
  dc_.SetBrush(kBlue565);
  const PointI line[] = {{0, 70}, {99, 70}};
  dc_.StyledPolyline(line, 2, nullptr, 3);
  EXPECT_EQ(Count(kBlue565), 0);
  EXPECT_EQ(Count(kRed565), 3 * 100);  // three rows across, the round ends cut by the edges
  dc_.RestoreBrush();

  const CanvasBrush original = C().Brush();
  dc_.SetBrush(kBlue565);
  dc_.SetBrush(kBlue565);
  EXPECT_EQ(C().Brush().colour, kBlue565);
  MemoryDC other;
  ASSERT_TRUE(other.Create(10, 10));
  dc_.PushDC(other.GetDC());
  EXPECT_EQ(C().Brush(), original);  // put back on the canvas that was left
  EXPECT_EQ(dc_.BrushColourCache(), -1);
  EXPECT_EQ(dc_.PenColourCache(), -1);
  dc_.SetBrush(kBlue565);  // a new brush on the new canvas
  EXPECT_EQ(other.GetDC()->Brush().colour, kBlue565);
  dc_.PopDC();
  EXPECT_EQ(other.GetDC()->Brush(), original);
  dc_.PopDC();
  EXPECT_EQ(dc_.GetDC(), nullptr);
  EXPECT_THROW(dc_.PopDC(), TXErrorVectoresQM);
}

TEST_F(IDCTest, FontsTextAndVisibility) {
  dc_.PushDC(&C());
  dc_.CreateFont("Arial", 16, 700);
  ASSERT_NE(C().Font(), nullptr);
  EXPECT_EQ(C().Font()->Request().weight, 700);
  EXPECT_EQ(dc_.GetTextExtent("Tarvolin", 3).x, dc_.GetTextExtent("Tar").x);
  EXPECT_GT(dc_.GetTextExtent("Tarvolin", -1).x, dc_.GetTextExtent("Tar").x);
  RectI r(0, 0, 100, 0);
  dc_.DrawText("two\nlines", r, kDtCalcRect);
  EXPECT_EQ(r.bottom, 32);
  dc_.RestoreFont();
  EXPECT_EQ(C().Font()->Request().height, 13);  // the canvas's default font again
  dc_.PopDC();

  EXPECT_TRUE(dc_.IsPointVisible({100, 80}, 0));
  EXPECT_FALSE(dc_.IsPointVisible({101, 40}, 0));
  EXPECT_TRUE(dc_.IsPointVisible({-5, 40}, 5));
  EXPECT_FALSE(dc_.IsPointVisible({-6, 40}, 5));
}

TEST_F(IDCTest, BackBufferIsReusedAndCopiedOut) {
  ASSERT_EQ(dc_.BeginBackBuffer(&C()), 1);
  ASSERT_TRUE(dc_.HasSurface565());
  ASSERT_NE(dc_.KitTarget(), nullptr);
  const TDibIG* picture = dc_.BackBuffer()->Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsTopDown());
  EXPECT_EQ(picture->GetBitsPerPixel(), 16);
  const std::uint8_t* pixels = picture->GetBits();
  dc_.Clear(kGreen565);
  dc_.SetBrush(kRed565);
  dc_.Rectangle(RectI(10, 10, 20, 20));  // the renderer: no outline
  EXPECT_FALSE(dc_.BackBuffer()->IsValid());
  dc_.EndBackBuffer();
  EXPECT_TRUE(dc_.BackBuffer()->IsValid());
  EXPECT_FALSE(dc_.HasSurface565());
  EXPECT_EQ(Count(kRed565), 100);
  EXPECT_EQ(Count(kGreen565), 100 * 80 - 100);

  // Same size: same pixels, drawing kept.
  ASSERT_EQ(dc_.BeginBackBuffer(&C()), 1);
  EXPECT_EQ(dc_.BackBuffer()->Picture()->GetBits(), pixels);
  EXPECT_EQ(dc_.BackBuffer()->Picture()->GetPixel(15, 15), kRed565);
  dc_.SetBrush(kBlue565);
  dc_.Rectangle(RectI(0, 0, 5, 5));
  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  const RectI part(50, 40, 60, 50);
  dc_.EndBackBuffer(&part);  // 10 x 10 from the buffer's top-left, at (50, 40)
  EXPECT_EQ(Count(kBlue565), 25);
  EXPECT_EQ(Count(kGreen565), 75);
  EXPECT_EQ(C().GetPixel(50, 40), kBlue565);

  dc_.Resize(30, 20);
  ASSERT_EQ(dc_.BeginBackBuffer(&C()), 1);
  EXPECT_EQ(dc_.BackBuffer()->Picture()->GetWidth(), 30);
  EXPECT_EQ(dc_.BackBuffer()->Rect(), RectI(0, 0, 30, 20));
  dc_.EndBackBuffer();
  EXPECT_EQ(dc_.GetDC(), nullptr);
}

TEST_F(IDCTest, RoutingOfRectanglesPolylinesAndSpans) {
  // On the canvas a rectangle has the pen's outline.
  dc_.PushDC(&C());
  dc_.SetPen(kRed565, 1, 0);
  dc_.SetBrush(kBlue565);
  dc_.Rectangle(RectI(10, 10, 20, 20));
  EXPECT_EQ(Count(kRed565), 36);
  dc_.BlendSpan(0, 0, 99, 128);  // no renderer: nothing
  EXPECT_EQ(C().GetPixel(0, 0), kWhite565);
  dc_.PopDC();

  // With the renderer: thick polylines get round joints.
  ASSERT_EQ(dc_.BeginBackBuffer(&C()), 1);
  dc_.Clear(TColorIG::White);
  dc_.SetPen(kRed565, 12, 0);
  const PointI corner[] = {{20, 20}, {60, 20}, {60, 60}};
  dc_.DrawPolyline(corner, 3);
  dc_.SetPen(TColorIG::Black, 1, 0);
  dc_.BlendSpan(-1000, 75, 1000, 256);
  dc_.SetPen(kBlue565, 9, 0, 1);  // only the renderer takes it
  EXPECT_EQ(dc_.Software()->PenWidth(), 9);
  EXPECT_EQ(dc_.PenWidthCache(), 1);
  dc_.EndBackBuffer();
  EXPECT_EQ(C().GetPixel(63, 17), kRed565);  // the joint is rounded out beyond both lines
  EXPECT_EQ(C().GetPixel(60, 63), kRed565);  // the end disc
  EXPECT_EQ(ColumnsWith(TColorIG::Black, 75), 100);
}

// In XOR mode the shapes go to the canvas even with a renderer attached, so that
// drawing them again takes them away from the back buffer.
TEST_F(IDCTest, XorShapesOnTheBackBufferVanishWhenDrawnAgain) {
  Begin(true, TColorIG(120, 180, 90));
  dc_.SetPen(kRed565, 5, 0);
  dc_.SetBrush(kBlue565);
  auto pixels = [&] {
    std::vector<std::uint32_t> p;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) p.push_back(dc_.GetDC()->GetPixel(x, y).Value());
    return p;
  };
  const std::vector<std::uint32_t> before = pixels();
  const PointI line[] = {{5, 5}, {90, 40}, {20, 70}};
  auto draw = [&] {
    dc_.DrawPolyline(line, 3);
    dc_.Rectangle(RectI(30, 10, 50, 30));
    dc_.FilledCircle(PointI(70, 60), 9);
    dc_.TaperedSegment(PointI(10, 40), 2, PointI(40, 75), 8);
  };
  dc_.BeginXorMode();
  draw();
  EXPECT_NE(pixels(), before);
  draw();
  EXPECT_EQ(pixels(), before);
  dc_.SetCopyMode();
  End(true);
}

TEST_F(IDCTest, FillRegionFillsOnlyTheRegion) {
  GdiRegion a(RectI(0, 0, 10, 10)), b(RectI(50, 50, 60, 55)), both;
  GdiRegion::Combine(both, a, b, kRegionOr);
  for (bool buffered : {false, true}) {
    Begin(buffered, TColorIG::White);
    dc_.SetPen(kBlue565, 1, 0);
    dc_.SetBrush(kBlue565);
    dc_.FillRegion(both);
    dc_.SetPen(kRed565, 1, 0);
    dc_.SetBrush(kRed565);
    dc_.Rectangle(RectI(90, 0, 95, 5));  // the clip is gone again
    End(buffered);
    EXPECT_EQ(Count(kBlue565), 150) << buffered;
    EXPECT_GT(Count(kRed565), 0) << buffered;
  }
}

// A 4 x 3 bitmap stored bottom-up whose picture has a red top row and a magenta
// (key) pixel at its top-left.
void MakePicture(TDibIG& b, int bits) {
  ASSERT_EQ(b.Create(4, 3, bits), 1);
  b.Fill(kGreen565);
  for (int x = 0; x < 4; ++x) b.SetPixel(x, 2, kRed565);  // memory row 2 = top picture row
  b.SetPixel(0, 2, TColorIG(0xF8, 0, 0xF8));
}

TEST_F(IDCTest, ImagesLookTheSameThroughBlitterAndCanvas) {
  const TColorIG key(0xF8, 0, 0xF8);
  std::vector<std::uint16_t> results[2][2];
  for (int transparent = 0; transparent < 2; ++transparent)
    for (int buffered = 0; buffered < 2; ++buffered) {
      TDibIG picture;
      MakePicture(picture, 24);
      Begin(buffered, kBlue565);
      const RectI dst(10, 10, 18, 16), src(0, 0, 4, 3);  // twice the size
      EXPECT_TRUE(transparent ? dc_.DrawDibTransparent(dst, src, &picture, &key) : dc_.DrawDib(dst, src, &picture));
      End(buffered);
      EXPECT_EQ(C().GetPixel(12, 10), kRed565) << transparent << buffered;  // upright
      EXPECT_EQ(C().GetPixel(12, 15), kGreen565) << transparent << buffered;
      EXPECT_EQ(C().GetPixel(10, 10), transparent ? kBlue565 : key) << transparent << buffered;
      results[transparent][buffered].assign(target_.Pixels(), target_.Pixels() + 100 * 80);
    }
  EXPECT_EQ(results[0][0], results[0][1]);
  EXPECT_EQ(results[1][0], results[1][1]);
}

// A rotatable image draws its current picture with its own key, on both back ends.
TEST_F(IDCTest, RotatableImagesDrawKeyed) {
  TDibIGGirable symbol;
  DString error;
  ASSERT_TRUE(symbol.Load(imagetest::ImagePath("symbol_magenta.bmp").c_str(), error)) << error.Text();
  const int w = symbol.GetWidth(), h = symbol.GetHeight();
  std::vector<std::uint16_t> drawn[2];
  for (int buffered = 0; buffered < 2; ++buffered) {
    Begin(buffered, kBlue565);
    EXPECT_TRUE(dc_.DrawImage(RectI(5, 5, 5 + w, 5 + h), RectI(0, 0, w, h), &symbol));
    EXPECT_FALSE(dc_.DrawImage(RectI(5, 5, 5 + w, 5 + h), RectI(0, 0, w, h), nullptr));
    End(buffered);
    EXPECT_EQ(C().GetPixel(5 + w - 1, 5 + h - 1), kBlue565) << buffered;  // the key corner left out
    drawn[buffered].assign(target_.Pixels(), target_.Pixels() + 100 * 80);
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  EXPECT_NE(std::count(drawn[0].begin(), drawn[0].end(), Rgb565(kBlue565)), 100 * 80);
}

// A 32-bit picture drawn through the blitter is still the same picture for
// every reader afterwards: its pixels, the canvas over it (the overview's way
// of drawing a map) and its conversion to 16 bits (the turned view's way).
// Bound in the blitter's own word layout, it read as blue with no green.
TEST_F(IDCTest, A32BitPictureKeepsItsColoursAfterABlit) {
  const TColorIG colores[] = {TColorIG(200, 150, 40), TColorIG(10, 250, 90), TColorIG(255, 255, 255),
                              TColorIG(0, 0, 0)};
  TDibIG rgba;
  ASSERT_EQ(rgba.Create(4, -1, 32), 1);
  for (int x = 0; x < 4; ++x) {
    rgba.SetPixel(x, 0, colores[x]);
    rgba.GetBits()[4 * x + 3] = 0xFF;
  }
  Begin(true, kBlue565);
  ASSERT_TRUE(dc_.DrawDib(RectI(0, 0, 4, 1), RectI(0, 0, 4, 1), &rgba));
  End(true);
  ASSERT_NE(rgba.GetSurface32(), nullptr);
  MemoryDC otra;
  ASSERT_TRUE(otra.Create(4, 1));
  ASSERT_TRUE(otra.GetDC()->StretchBlt(0, 0, 4, 1, *rgba.GetMemoryDC(nullptr), 0, 0, 4, 1, kSrcCopy));
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(rgba.GetPixel(x, 0), colores[x]) << x;
    EXPECT_EQ(Rgb565(C().GetPixel(x, 0)), Rgb565(colores[x])) << x;
    EXPECT_EQ(Rgb565(otra.GetDC()->GetPixel(x, 0)), Rgb565(colores[x])) << x;
  }
  ASSERT_TRUE(rgba.ConvertDepth(16));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba.GetPixelValue(x, 0), Rgb565(colores[x])) << x;
}

TEST_F(IDCTest, DrawDibExEffects) {
  ASSERT_EQ(dc_.BeginBackBuffer(&C()), 1);
  dc_.Clear(kBlue565);
  // Only the key flag with a 32-bit bitmap: the alpha blit, not the keyed one.
  TDibIG rgba;
  ASSERT_EQ(rgba.Create(2, -1, 32), 1);
  const std::uint8_t bgra[8] = {0, 0, 0xFF, 0x80, 0, 0, 0xFF, 0xFF};
  std::memcpy(rgba.GetBits(), bgra, 8);
  TDibEffects fx;
  fx.flags = kDibFxKey;
  EXPECT_TRUE(dc_.DrawDibEx(RectI(0, 0, 2, 1), RectI(0, 0, 2, 1), &rgba, &fx));
  // Opacity and a quarter turn about the centre.
  TDibIG bar;
  ASSERT_EQ(bar.Create(20, -2, 16), 1);
  bar.Fill(kRed565);
  fx.flags = kDibFxRotation | kDibFxOpacity;
  fx.angle = std::numbers::pi / 2;
  fx.opacity = 255;
  EXPECT_TRUE(dc_.DrawDibEx(RectI(40, 39, 60, 41), RectI(0, 0, 20, 2), &bar, &fx));
  // Zoom places the whole picture by centre.
  fx.flags = kDibFxZoom | kDibFxCentre;
  fx.zoom = 0.5;
  fx.centreX = 80;
  fx.centreY = 10;
  EXPECT_TRUE(dc_.DrawDibEx(RectI(), RectI(), &bar, &fx));
  // No blitter and no warp: false.
  dc_.EndBackBuffer();
  EXPECT_EQ(C().GetPixel(0, 0), TColorIG(0x78, 0, 0x78));  // half red over blue
  EXPECT_EQ(C().GetPixel(1, 0), kRed565);
  EXPECT_EQ(C().GetPixel(50, 33), kRed565);  // turned upright
  EXPECT_EQ(C().GetPixel(55, 40), kBlue565);
  EXPECT_EQ(C().GetPixel(76, 10), kRed565);
  EXPECT_EQ(C().GetPixel(84, 10), kRed565);
  EXPECT_EQ(C().GetPixel(85, 10), kBlue565);
  dc_.PushDC(&C());
  fx.flags = kDibFxRotation;
  EXPECT_FALSE(dc_.DrawDibEx(RectI(0, 0, 2, 1), RectI(0, 0, 2, 1), &bar, &fx));
  EXPECT_FALSE(dc_.DrawDib(RectI(0, 0, 2, 1), RectI(0, 0, 2, 1), nullptr));
  dc_.PopDC();
}

TEST_F(IDCTest, CirclePointCounts) {
  struct Case {
    int r, points;
  };
  for (const Case& c : {Case{15, 17}, Case{16, 33}, Case{300, 33}, Case{301, 129}, Case{600, 129}, Case{601, 257}}) {
    EXPECT_EQ(dc_.CirclePoints({50, 40}, c.r), c.points) << c.r;
    const PointI* p = dc_.PointBuffer(c.points);
    EXPECT_EQ(p[0], PointI(50 + c.r, 40));
    EXPECT_EQ(p[c.points - 1], p[0]);
    EXPECT_GT(p[1].y, 40);  // increasing y first
  }
  EXPECT_EQ(dc_.PointBuffer(INT_MAX), nullptr);  // refused, not a crash
  EXPECT_NE(dc_.PointBuffer(5), nullptr);
}

TEST_F(IDCTest, CompositeStyles) {
  dc_.PushDC(&C());
  // RAIL: a 100-pixel segment with width 4 has 5 ticks 20 pixels apart, the first
  // at its start, each 8 pixels long.
  dc_.SetBrush(kBlue565);
  dc_.SetPen(kRed565, 4, kStyleRail);
  const PointI rail[] = {{10, 40}, {110, 40}};
  dc_.StyledPolyline(rail, 2, nullptr, 4);
  EXPECT_EQ(ColumnsWith(kRed565, 37), 5);
  for (int x : {10, 30, 50, 70, 90}) EXPECT_EQ(C().GetPixel(x, 37), kRed565) << x;
  EXPECT_EQ(C().GetPixel(30, 36), kRed565);
  EXPECT_NE(C().GetPixel(30, 35), kRed565);
  EXPECT_EQ(dc_.CompositeStyle(), kStyleRail);
  // Short segments get no ticks.
  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  const PointI shorts[] = {{10, 10}, {30, 30}, {50, 10}};
  dc_.StyledPolyline(shorts, 3, nullptr, 4);
  EXPECT_EQ(ColumnsWith(kRed565, 10), 1);  // only the line's own start

  // DOUBLE ALTERNATE: a 100-pixel segment with width 30 gets one dash over its
  // first third.
  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  dc_.SetPen(kRed565, 30, kStyleDoubleAlternate);
  dc_.SetBrush(kBlue565);
  const PointI alt[] = {{0, 40}, {100, 40}};
  dc_.StyledPolyline(alt, 2, nullptr, 30);
  EXPECT_EQ(C().GetPixel(15, 40), kRed565);
  EXPECT_EQ(C().GetPixel(50, 40), kBlue565);
  EXPECT_EQ(C().GetPixel(80, 40), kBlue565);
  EXPECT_EQ(dc_.CompositeStyle(), kStyleDoubleAlternate);

  // DOUBLE with width 2: one plain line.
  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  dc_.SetPen(kRed565, 2, kStyleDouble);
  dc_.StyledPolyline(alt, 2, nullptr, 2);
  EXPECT_EQ(Count(kBlue565), 0);
  EXPECT_GT(Count(kRed565), 0);

  // A colour list: each segment in the colour of its end point; entry 0 unused.
  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  dc_.SetPen(kRed565, 1, 0);
  const PointI three[] = {{0, 5}, {40, 5}, {80, 5}};
  const TColorIG colours[] = {kRed565, kGreen565, kBlue565};
  dc_.StyledPolyline(three, 3, colours, 1);
  EXPECT_EQ(C().GetPixel(20, 5), kGreen565);
  EXPECT_EQ(C().GetPixel(60, 5), kBlue565);
  EXPECT_EQ(Count(kRed565), 0);
  dc_.PopDC();
}

TEST_F(IDCTest, ArrowsPolyPolygonsAndOutlines) {
  dc_.PushDC(&C());
  dc_.SetPen(kRed565, 1, 0);
  dc_.SetBrush(kBlue565);
  dc_.Arrow({10, 40}, {60, 40}, 15, true, false, 0, 0.4);
  EXPECT_EQ(C().GetPixel(52, 40), kBlue565);  // the head is filled with the brush
  dc_.Arrow({10, 70}, {60, 70}, 15, false, false, 0, 0.4);
  const PointI w2(TruncToInt(60 - 15 * std::cos(-0.4)), TruncToInt(70 - 15 * std::sin(-0.4)));
  EXPECT_EQ(dc_.CurrentPosition(), w2);

  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  const PointI squares[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {30, 0}, {30, 10}, {20, 10}};
  const int counts[] = {4, 4};
  dc_.SetBrush(kGreen565);
  dc_.PolyPolygon(squares, counts, 2);
  EXPECT_EQ(C().GetPixel(5, 5), kGreen565);
  EXPECT_EQ(C().GetPixel(25, 5), kWhite565);  // the second one white

  C().FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  dc_.RectangleOutline(RectI(10, 10, 20, 20));
  EXPECT_EQ(C().GetPixel(20, 20), kRed565);  // on the right and bottom coordinates
  EXPECT_EQ(dc_.CurrentPosition(), PointI(10, 10));
  dc_.PopDC();

  std::vector<DString> names;
  IDC::FillPenStyleNames(names);
  ASSERT_EQ(names.size(), 11u);
  EXPECT_STREQ(names[8].Text(), "DOUBLE ALTERNATE");
  IDC::FillBrushStyleNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_STREQ(names[1].Text(), "bsClear");
}

TEST_F(IDCTest, LabelExtentFromTheTable) {
  Canvas measure;
  dc_.PushDC(&measure);
  dc_.CreateFont("arial", 14, 0);
  const PointI a = dc_.GetTextExtent("A"), b = dc_.GetTextExtent("B");
  dc_.PopDC();
  const PointI ab = dc_.LabelExtent("AB", 14, 99999, 1);
  EXPECT_EQ(ab, PointI(a.x + b.x, static_cast<int>(std::max(a.y, b.y) * 1.0f)));
  // Every character wraps: the width stays 0 and the height grows.
  const PointI one = dc_.LabelExtent("W", 14, 1, 1), three = dc_.LabelExtent("WWW", 14, 1, 1);
  EXPECT_EQ(three.x, 0);
  EXPECT_GT(three.y, one.y);
  EXPECT_EQ(dc_.LabelExtent("", 14, 100, 1), PointI(0, 0));
  EXPECT_LT(dc_.LabelExtent("AB", 10, 99999, 1).x, ab.x);
}

// Characters are measured whole, from the table (up to U+00FF) or the label font
// (above): a label is as wide as its characters, whatever its script; an invalid
// byte is one character, as wide as the replacement character drawn for it.
TEST_F(IDCTest, LabelExtentCountsCharactersNotBytes) {
  Canvas measure;
  dc_.PushDC(&measure);
  dc_.CreateFont("arial", 14, 0);
  const auto width = [&](const char* text) { return dc_.GetTextExtent(text).x; };
  const struct {
    const char* text;
    std::vector<const char*> characters;
  } rows[] = {
      {"\xC3\xBF", {"\xC3\xBF"}},                                                  // U+00FF, the table's last entry
      {"\xD0\x96\xD1\x91\xD0\xBB", {"\xD0\x96", "\xD1\x91", "\xD0\xBB"}},     // Cyrillic
      {"\xCE\xA9 k\xE2\x82\xAC", {"\xCE\xA9", " ", "k", "\xE2\x82\xAC"}},      // Greek, ASCII, euro sign
      {"a\xFF", {"a", "\xEF\xBF\xBD"}},                                            // an invalid byte
  };
  std::vector<int> expected;
  for (const auto& r : rows) {
    int sum = 0;
    for (const char* c : r.characters) sum += width(c);
    expected.push_back(sum);
  }
  dc_.PopDC();
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(dc_.LabelExtent(rows[i].text, 14, 99999, 1).x, expected[i]) << i;
}

}  // namespace
