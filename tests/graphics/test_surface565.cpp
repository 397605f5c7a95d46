// The RGB565 renderer's pixel rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/rgb565.h"
#include "graphics/surface565.h"

namespace {

// Draws into a plain array of 16-bit words through the renderer, then reads the words back to see
// exactly which pixels changed. A test that paints first calls Make for a zeroed array attached to
// the surface, next sets pen or brush, draws, and counts pixels of the wanted value. Because the
// array starts at zero, a nonzero word is a painted pixel. The pen and brush tests use red 0xF8,
// which packs to the same 0xF800 as this constant, so Count and At see both kinds of drawing
// alike.
constexpr std::uint16_t kInk = 0xF800;

class Surface565Test : public ::testing::Test {
 protected:
  // Rounds the row up to an even number of pixels, as the surface's stride does, and adds 64 zero
  // words after the last row so that a write past the bottom shows up. The surface draws straight
  // into this vector, so it must be attached again whenever the vector is refilled.
  void Make(int w, int h) {
    pixels_.assign(std::size_t(w + (w & 1)) * h + 64, 0);
    s_.Attach(w, h, 565, pixels_.data());
  }
  // Looks at visible columns only; the padding column of an odd width is not counted.
  int Count(std::uint16_t v = kInk) const {
    int n = 0;
    for (int y = 0; y < s_.Height(); ++y)
      for (int x = 0; x < s_.Width(); ++x) n += At(x, y) == v;
    return n;
  }
  std::uint16_t At(int x, int y) const { return pixels_[std::size_t(y) * s_.Stride() + x]; }
  // Pixels set in row y (a span's width).
  int RowCount(int y) const {
    int n = 0;
    for (int x = 0; x < s_.Width(); ++x) n += At(x, y) != 0;
    return n;
  }
  std::vector<std::uint16_t> pixels_;
  Surface565 s_;
};

TEST_F(Surface565Test, StrideFillAndPenHalfWidths) {
  Make(7, 3);
  EXPECT_EQ(s_.Stride(), 8);
  s_.Fill(TColorIG::Blue);
  // Width 7 gives stride 8, so three rows take 24 words, and word 24 is the first that must stay
  // untouched.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(pixels_[i], 0x001F) << i;  // the padding column too
  EXPECT_EQ(pixels_[24], 0);
  s_.Fill(TColorIG::White);  // two equal bytes: a byte fill
  EXPECT_EQ(pixels_[23], 0xFFFF);

  struct Case {
    int width, style, upper, lower, half, gap;
  };
  // The upper and lower halves exclude the centre row: width 8 in style 0 is 4 + 3 + 1, width 7 is
  // 3 + 3 + 1.
  for (const Case& c : {Case{7, 0, 3, 3, 3, 0}, Case{8, 0, 4, 3, 4, 0}, Case{20, 1236, 8, 8, 10, 2},
                        Case{9, 1235, 4, 4, 4, 1}, Case{24, 6, 12, 11, 12, 3}}) {
    Surface565 s;
    s.SetPenWidth(c.width);
    s.SetPenStyle(c.style);
    EXPECT_EQ(s.UpperHalf(), c.upper) << c.width << "/" << c.style;
    EXPECT_EQ(s.LowerHalf(), c.lower) << c.width << "/" << c.style;
    EXPECT_EQ(s.HalfWidth(), c.half) << c.width << "/" << c.style;
    EXPECT_EQ(s.Gap(), c.gap) << c.width << "/" << c.style;
  }
}

TEST_F(Surface565Test, DiscTableRows) {
  Surface565 s;
  const std::vector<std::vector<int>> rows = {{0}, {1, 0}, {1, 1, 0}, {1, 1, 1, 0}};
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j) EXPECT_EQ(s.DiscEntry(int(i), int(j)), rows[i][j]) << i << "," << j;
  // Each row adds up to the half width of the centre row: floor(sqrt(i * i + i)) = i.
  for (int i = 0; i < 16; ++i) {
    int sum = 0;
    for (int j = 0; j < 16; ++j) sum += s.DiscEntry(i, j);
    EXPECT_EQ(sum, i) << i;
  }
}

TEST_F(Surface565Test, OnePixelLinesCountTheirPixels) {
  struct Case {
    PointI a, b;
    int pixels;
  };
  // The last two cases run far past the surface and must paint just its visible part: 40 columns
  // or 30 rows.
  for (const Case& c : {Case{{0, 5}, {10, 5}, 11}, Case{{0, 0}, {10, 3}, 10}, Case{{0, 0}, {3, 10}, 11},
                        Case{{10, 3}, {0, 0}, 10}, Case{{4, 4}, {4, 4}, 1}, Case{{2, 1}, {2, 9}, 9},
                        Case{{-50, 5}, {100, 5}, 40}, Case{{5, -1000000000}, {5, 1000000000}, 30}}) {
    Make(40, 30);
    s_.Line(c.a, c.b, kInk);
    EXPECT_EQ(Count(), c.pixels) << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
  }
  // The steep line of the 8.8 counter steps x every 10/3 rows.
  Make(40, 30);
  s_.Line({0, 0}, {3, 10}, kInk);
  // The column is y * 3 / 10 cut down: row 3 gives 0.9 and stays in column 0, row 4 gives 1.2 and
  // moves to 1, row 7 gives 2.1 and moves to 2.
  for (auto [x, y] : {std::pair{0, 0}, {0, 3}, {1, 4}, {1, 6}, {2, 7}, {3, 10}}) EXPECT_EQ(At(x, y), kInk) << x << "," << y;
}

TEST_F(Surface565Test, ClipSegmentCodes) {
  Make(100, 50);
  struct Case {
    PointI p1, p2;
    int code;
    PointI a, b;
  };
  // The code is a sum of bits: 4 for a visible part, 1 when the first end is kept, 2 when the
  // second is. So 7 is wholly inside, 5 has only its second end moved, 4 has both moved, and 0
  // means nothing is visible.
  for (const Case& c : {Case{{10, 10}, {20, 20}, 7, {10, 10}, {20, 20}},
                        Case{{-5, 10}, {-1, 40}, 0, {}, {}},
                        Case{{10, 60}, {90, 70}, 0, {}, {}},
                        Case{{10, 10}, {200, 10}, 5, {10, 10}, {99, 10}},
                        Case{{-20, 30}, {10, 30}, 6, {0, 30}, {10, 30}},
                        Case{{50, -100}, {50, 100}, 4, {50, 0}, {50, 49}},
                        Case{{-10, -10}, {200, 200}, 4, {0, 0}, {49, 49}},
                        Case{{-10, 60}, {60, -10}, 4, {1, 49}, {50, 0}}}) {
    PointI a, b;
    const int code = s_.ClipSegment(c.p1, c.p2, a, b, nullptr, nullptr, 0);
    EXPECT_EQ(code, c.code) << c.p1.x << "," << c.p1.y;
    // A rejected segment has no end points to compare.
    if (code == 0 || c.code == 0) continue;
    EXPECT_EQ(a, c.a) << c.p1.x << "," << c.p1.y;
    EXPECT_EQ(b, c.b) << c.p1.x << "," << c.p1.y;
  }
  // A margin grows the rectangle; widths follow the moved end.
  PointI a, b;
  EXPECT_EQ(s_.ClipSegment({-3, 10}, {20, 10}, a, b, nullptr, nullptr, 5), 7);
  int u = 10, v = 30;
  EXPECT_EQ(s_.ClipSegment({50, 0}, {50, 100}, a, b, &u, &v, 0), 5);
  EXPECT_EQ(b, PointI(50, 49));
  // The end moves from y 100 to 49, so the width there is 10 + 980 / 100 = 19 in whole numbers.
  EXPECT_EQ(v, 10 + 20 * 49 / 100);
}

TEST_F(Surface565Test, RectanglesAndSpansStayInside) {
  Make(20, 10);
  s_.SetBrushColor(TColorIG(0xF8, 0, 0));
  s_.FillRect(RectI(30, 2, 40, 8));
  // Top equals bottom, so the rectangle is empty.
  s_.FillRect(RectI(2, 5, 8, 5));
  EXPECT_EQ(Count(), 0);
  s_.FillRect(RectI(-5, -5, 3, 2));
  // Right and bottom are exclusive: columns 0 to 2 and rows 0 to 1 remain.
  EXPECT_EQ(Count(), 6);
  // Far coordinates on every public entry point write nothing outside.
  s_.HLine(-1000000000, 1000000000, 3, kInk);
  s_.HLine(0, 5, 10, kInk);
  s_.HLine(0, 5, -1, kInk);
  s_.VLine(25, 0, 5, kInk);
  s_.VLine(4, -2000000000, 2000000000, kInk);
  s_.BlendHLine(-3, 2000000000, 9, 0xFFFF, 128);
  s_.BlendHLine(0, 10, 1000000, 0xFFFF, 128);
  // Width 20 is even, so there is no padding and word 200 is the first one below the last row.
  for (std::size_t i = std::size_t(20) * 10; i < pixels_.size(); ++i) ASSERT_EQ(pixels_[i], 0) << i;
  EXPECT_EQ(RowCount(3), 20);
  // Blending: (alpha * source >> 8) + ((256 - alpha) * pixel >> 8) per channel.
  EXPECT_EQ(At(0, 9), static_cast<std::uint16_t>((128 * 31 >> 8) << 11 | (128 * 63 >> 8) << 5 | (128 * 31 >> 8)));
}

TEST_F(Surface565Test, DiscsFollowTheTable) {
  Make(60, 60);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.FilledCircle({30, 30}, 20);
  // Radius 20 uses table row 10 with every entry for two rows.
  int s = 0;
  for (int k = 0; k <= 20; ++k) {
    // The table entries are the steps by which the half width grows from the top row down, so
    // their running sum s gives a row of 2 * s + 1 pixels.
    s += s_.DiscEntry(10, std::min(k / 2, 15));
    EXPECT_EQ(RowCount(10 + k), 2 * s + 1) << "row " << 10 + k;
  }
  EXPECT_EQ(RowCount(9), 0);
  EXPECT_EQ(RowCount(51), 0);
  Make(20, 20);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.FilledCircle({5, 0}, 3);  // centred on row 0: row 0 is painted
  EXPECT_GT(RowCount(0), 0);
  s_.FilledCircle({-100, 5}, 3);
  s_.FilledCircle({5, 5}, 1000000000);
  EXPECT_EQ(Count(), 20 * 20);
}

TEST_F(Surface565Test, ThickSegmentsHaveTheirWidth) {
  Make(80, 80);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.SetPenWidth(8);
  s_.SetPenStyle(0);
  s_.Segment({10, 20}, {60, 20});
  int rows = 0;
  for (int y = 0; y < 80; ++y) rows += At(30, y) == kInk;
  EXPECT_EQ(rows, 8);  // upper 4 + lower 3 + 1
  // A diagonal: the span across a 45-degree line is about width * sqrt(2).
  Make(80, 80);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.SetPenWidth(8);
  s_.SetPenStyle(0);
  s_.Segment({10, 10}, {70, 70});
  // Half of 8 is 4, times sqrt(2) is 5.66, rounded to 6, which gives 13 pixels with one of
  // tolerance.
  EXPECT_NEAR(RowCount(40), 2 * std::lround(4 * std::sqrt(2.0)) + 1, 1);
  // Square ends: nothing well beyond either end along the line.
  EXPECT_EQ(At(5, 5), 0);
  EXPECT_EQ(At(75, 75), 0);
  // The hollow double style leaves the middle of a wide line empty.
  Make(80, 80);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.SetPenWidth(20);
  s_.SetPenStyle(Surface565::kStyleHollowDouble);
  s_.Segment({10, 10}, {30, 70});
  // This is the midpoint of the segment, so it lies on the centre line.
  EXPECT_EQ(At(20, 40), 0);
  EXPECT_GT(RowCount(40), 0);
}

TEST_F(Surface565Test, TaperedSegments) {
  Make(60, 60);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.TaperedSegment({10, 5}, 4, {40, 50}, 5);
  // A copy is needed because the next Make clears the same vector.
  const std::vector<std::uint16_t> tapered = pixels_;
  Make(60, 60);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.SetPenWidth(4);
  s_.SetPenStyle(0);
  s_.Segment({10, 5}, {40, 50});
  EXPECT_EQ(tapered, pixels_);  // widths 4 and 5: a constant segment of width 4

  Make(60, 60);
  s_.SetPenColor(TColorIG(0xF8, 0, 0));
  s_.TaperedSegment({30, 5}, 2, {30, 55}, 20);
  EXPECT_LT(RowCount(8), RowCount(50));
  // Row 50 is 45 of 50 rows along, where the width is about 2 + 18 * 45 / 50 = 18.2.
  EXPECT_NEAR(RowCount(50), 19, 2);
}

TEST_F(Surface565Test, WarpedImages) {
  Make(40, 40);
  std::vector<std::uint16_t> picture(4 * 4);
  // Values start at 1 so that a copied pixel differs from the zero background.
  for (int i = 0; i < 16; ++i) picture[i] = static_cast<std::uint16_t>(i + 1);
  Surface565 source;
  source.Attach(4, 4, 565, picture.data());
  // The second row is twice the first, so the matrix has no inverse; the call must fail and leave
  // the surface untouched.
  TMatriz3 singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
  EXPECT_FALSE(s_.DrawWarped(RectI(), RectI(0, 0, 4, 4), source, singular));
  EXPECT_EQ(Count(0), 40 * 40);
  // Twice the size, moved by (10, 20).
  TMatriz3 m(2, 0, 10, 0, 2, 20, 0, 0, 1);
  EXPECT_TRUE(s_.DrawWarped(RectI(), RectI(0, 0, 4, 4), source, m));
  EXPECT_EQ(At(10, 20), 1);
  EXPECT_EQ(At(11, 21), 1);
  EXPECT_EQ(At(12, 20), 2);
  // The picture covers columns 10 to 17 and rows 20 to 27; (17, 27) maps back to (3.5, 3.5), the
  // source pixel (3, 3) with value 16.
  EXPECT_EQ(At(17, 27), 16);
  EXPECT_EQ(At(18, 27), 0);
  EXPECT_EQ(At(9, 20), 0);
}

}  // namespace
