// Scaled and turned copies of bitmaps: the dimension rules, the sampling of the
// scaled copy and one sense of rotation whatever the row order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "graphics/dib.h"
#include "graphics/read_progress.h"
#include "graphics/rgb565.h"
#include "tests/common/golden.h"

namespace {

// Pixel (x, y) of a 24-bit test picture: each coordinate in its own channel.
TColorIG Coded(int x, int y) { return TColorIG(x, y, 77); }

TEST(StretchFrom, SamplesRowsAndColumnsFromTheTopLeft) {
  TDibIG source, half;
  ASSERT_EQ(source.Create(100, 100, 24), 1);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) source.SetPixel(x, y, Coded(x, y));
  ASSERT_EQ(half.Create(50, 50, 24), 1);
  ASSERT_EQ(half.StretchFrom(RectI(0, 0, 50, 50), RectI(0, 0, 100, 100), source), 1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(half.GetPixel(x, y), Coded(2 * x, 2 * y)) << x << "," << y;

  // Enlarged four times from an inner rectangle, clipped at the right edge.
  TDibIG big;
  ASSERT_EQ(big.Create(40, 40, 24), 1);
  big.Fill(TColorIG(1, 2, 3));
  ASSERT_EQ(big.StretchFrom(RectI(10, 5, 70, 37), RectI(20, 30, 35, 38), source), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && y >= 5 && y < 37;
      const TColorIG expected = inside ? Coded(20 + (x - 10) / 4, 30 + (y - 5) / 4) : TColorIG(1, 2, 3);
      ASSERT_EQ(big.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(StretchFrom, DepthsAndRefusals) {
  // Same depth below 8 bits: raw indexes, and the colour table comes along.
  TDibIG four, copy;
  const RGBQuadIG table[16] = {{0, 0, 0, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}};
  ASSERT_EQ(four.Create(8, 2, 4, 16, table), 1);
  for (int x = 0; x < 8; ++x) four.SetPixelValue(x, 0, x % 3);
  ASSERT_EQ(copy.Create(4, 1, 4), 1);
  ASSERT_EQ(copy.StretchFrom(RectI(0, 0, 4, 1), RectI(0, 0, 8, 1), four), 1);
  EXPECT_EQ(copy.GetPixelValue(1, 0), 2);
  EXPECT_EQ(copy.GetPixel(1, 0), TColorIG(60, 50, 40));
  // Different depths: colours.
  TDibIG rgb565;
  ASSERT_EQ(rgb565.Create(8, 2, 16), 1);
  ASSERT_EQ(rgb565.StretchFrom(RectI(0, 0, 8, 2), RectI(0, 0, 8, 2), four), 1);
  EXPECT_EQ(rgb565.GetPixel(2, 0), TColorIG(56, 48, 40));

  const struct {
    RectI d, s;
  } refused[] = {
      {RectI(0, 0, 4, 1), RectI(0, 0, 9, 1)},   // beyond the source
      {RectI(0, 0, 4, 1), RectI(-1, 0, 4, 1)},  // left of the source
      {RectI(0, 0, 4, 1), RectI(3, 0, 3, 1)},   // empty source
      {RectI(-1, 0, 4, 1), RectI(0, 0, 8, 1)},  // left of the destination
      {RectI(0, 0, 0, 1), RectI(0, 0, 8, 1)},   // empty destination
  };
  for (const auto& r : refused) EXPECT_EQ(copy.StretchFrom(r.d, r.s, four), 0);
  TDibIG empty;
  EXPECT_EQ(copy.StretchFrom(RectI(0, 0, 4, 1), RectI(0, 0, 8, 1), empty), 0);
}

// The unscaled copy of 24-bit pixels into a 16-bit picture (the map read)
// converts runs 16 pixels at a time: lengths and starts around those blocks,
// at either edge of the source and of the destination, against the per-pixel
// conversion; the same for a copy at nearly the source's scale.
TEST(StretchFrom, UnscaledRgb565RunsMatchThePixelConversion) {
  TDibIG source;
  ASSERT_EQ(source.Create(300, 3, 24), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 300; ++x)
      source.SetPixel(x, y, TColorIG((x * 7 + y) & 255, (x * 13 + 5 * y) & 255, (x * 29 + 11 * y) & 255));
  TDibIG out;
  ASSERT_EQ(out.Create(300, 3, 16), 1);
  for (int left : {0, 1, 15, 16, 17, 250})
    for (int width : {1, 15, 16, 17, 31, 32, 33, 49}) {
      const int right = std::min(300, left + width);
      const int to = 300 - (right - left) - left % 7;
      out.Fill(TColorIG(0, 0, 0));
      ASSERT_EQ(out.StretchFrom(RectI(to, 0, to + right - left, 3), RectI(left, 0, right, 3), source), 1);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 300; ++x) {
          const bool inside = x >= to && x < to + right - left;
          const std::uint16_t expected = inside ? Rgb565(source.GetPixel(left + x - to, y)) : 0;
          ASSERT_EQ(out.GetPixelValue(x, y), expected) << left << "+" << width << " at " << x << "," << y;
        }
    }
  // Nearly unscaled (a zone starting between level pixels): long runs with a
  // column skipped or repeated, sampled as the stepping from the left edge.
  for (const int source_width : {202, 199}) {
    out.Fill(TColorIG(0, 0, 0));
    ASSERT_EQ(out.StretchFrom(RectI(3, 0, 204, 3), RectI(40, 0, 40 + source_width, 3), source), 1);
    for (int y = 0; y < 3; ++y) {
      double sx = 40;
      for (int x = 3; x < 204; ++x, sx += source_width / 201.0)
        ASSERT_EQ(out.GetPixelValue(x, y), Rgb565(source.GetPixel(static_cast<int>(sx), y))) << x << "," << y;
    }
  }
}

TEST(RotateFrom, BoundingBoxDimensions) {
  const struct {
    int width, height;
    double angle;
    int new_width, new_height;
  } cases[] = {
      {10, 20, 0.1, 12, 21},
      // The tiny cosine of pi/2 lifts the height just above 10.
      {10, 20, std::numbers::pi / 2, 20, 11},
      {10, 20, 0.0, 10, 20},
      {7, 7, std::numbers::pi / 4, 10, 10},
  };
  for (const auto& c : cases) {
    for (int sign : {1, -1}) {
      TDibIG source, turned;
      ASSERT_EQ(source.Create(c.width, sign * c.height, 24), 1);
      ReadProgress progress;
      ASSERT_EQ(turned.RotateFrom(source, c.angle, TColorIG(255, 0, 255), true, TColorIG(), &progress), 1);
      EXPECT_EQ(turned.GetWidth(), c.new_width) << c.angle;
      EXPECT_EQ(turned.GetHeight(), sign * c.new_height) << c.angle;
      EXPECT_EQ(turned.GetBitsPerPixel(), 16);
      EXPECT_EQ(progress.total.load(), c.new_height);
      EXPECT_EQ(source.GetBitsPerPixel(), 16);  // bound to the kit
    }
  }
}

// A 21 x 9 arrow pointing right (east): a red head at the right end, green
// elsewhere, in screen coordinates whatever the row order.
void DrawArrow(TDibIG& b, bool topDown) {
  ASSERT_EQ(b.Create(21, topDown ? -9 : 9, 24), 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 21; ++x) {
      const int row = topDown ? y : 8 - y;
      b.SetPixel(x, row, x >= 16 ? TColorIG(255, 0, 0) : TColorIG(0, 255, 0));
    }
}

TEST(RotateFrom, PositiveAnglesTurnClockwiseOnTheScreen) {
  const TColorIG key(255, 0, 255);
  TDibIG turned[2];
  for (bool topDown : {false, true}) {
    TDibIG arrow;
    DrawArrow(arrow, topDown);
    TDibIG& t = turned[topDown];
    ASSERT_EQ(t.RotateFrom(arrow, std::numbers::pi / 2, key), 1);
    ASSERT_EQ(t.GetWidth(), 10);  // 9 and the tiny cosine term
    ASSERT_EQ(std::abs(t.GetHeight()), 21);
    // A quarter turn clockwise: the head now points down (south).
    const int w = t.GetWidth(), h = std::abs(t.GetHeight());
    int red_top = 0, red_bottom = 0, green = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColorIG c = golden::ScreenPixel(t, x, y);
        if (c == TColorIG(248, 0, 0)) (y < h / 2 ? red_top : red_bottom)++;
        if (c == TColorIG(0, 252, 0)) ++green;
      }
    EXPECT_EQ(red_top, 0) << "top-down " << topDown;
    EXPECT_GE(red_bottom, 40) << "top-down " << topDown;
    EXPECT_GE(green, 140) << "top-down " << topDown;
  }
  // Both row orders give the same picture on the screen.
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(golden::ScreenPixel(turned[0], x, y), golden::ScreenPixel(turned[1], x, y)) << x << "," << y;
}

// An arrow turned by 0, 30, 60, 90, 135 and 200 degrees, drawn with its key
// side by side: each turn clockwise from the one before.
TEST(RotateFrom, ArrowsTurnedStepByStep) {
  const TColorIG key(255, 0, 255);
  TDibIG picture;
  ASSERT_EQ(picture.Create(6 * 26, -26, 16), 1);
  picture.Fill(TColorIG(224, 224, 224));
  const int degrees[] = {0, 30, 60, 90, 135, 200};
  for (int i = 0; i < 6; ++i) {
    TDibIG arrow, turned;
    ASSERT_EQ(arrow.Create(21, -9, 24), 1);
    arrow.Fill(key);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 21; ++x)
        if (std::abs(y - 4) <= (x >= 14 ? (20 - x) * 4 / 6 : 1)) arrow.SetPixel(x, y, x >= 14 ? TColorIG(200, 0, 0) : TColorIG(0, 0, 0));
    ASSERT_EQ(turned.RotateFrom(arrow, degrees[i] * std::numbers::pi / 180, key), 1);
    const int w = turned.GetWidth(), h = std::abs(turned.GetHeight());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColorIG c = golden::ScreenPixel(turned, x, y);
        if (c != TColorIG(248, 0, 248)) picture.SetPixel(i * 26 + 13 - w / 2 + x, 13 - h / 2 + y, c);
      }
  }
  EXPECT_TRUE(golden::MatchesGolden(picture, "graphics/rotated_arrows"));
}

TEST(RotateFrom, CornersOutsideThePictureTakeTheBackground) {
  TDibIG source, turned;
  ASSERT_EQ(source.Create(20, -20, 16), 1);
  source.Fill(TColorIG(0, 0, 248));
  ASSERT_EQ(turned.RotateFrom(source, std::numbers::pi / 4, TColorIG(255, 0, 255)), 1);
  const int last = turned.GetWidth() - 1;
  for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
    EXPECT_EQ(turned.GetPixel(x, y), TColorIG(248, 0, 248));
  EXPECT_EQ(turned.GetPixel(last / 2, last / 2), TColorIG(0, 0, 248));

  // A compressed or empty source cannot be turned, and this bitmap is emptied.
  TDibIG empty;
  EXPECT_EQ(turned.RotateFrom(empty, 0.3, TColorIG()), 0);
  EXPECT_TRUE(turned.IsEmpty());
}

}  // namespace
