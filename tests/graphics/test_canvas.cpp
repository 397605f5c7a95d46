// The software canvas: pens, brushes, raster operations, clipping, text and blits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/memory_dc.h"
#include "graphics/png_codec.h"
#include "graphics/rgb565.h"
#include "platform/codepage.h"
#include "tests/common/golden.h"

namespace {

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dc_.Create(40, 30));
    c_ = dc_.GetDC();
    c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  }
  int Count(TColorIG colour) const {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) n += c_->GetPixel(x, y) == colour;
    return n;
  }
  MemoryDC dc_;
  Canvas* c_ = nullptr;
};

const TColorIG kRed(0xF8, 0, 0), kBlue(0, 0, 0xF8), kBlack;

TEST_F(CanvasTest, RectangleOutlinesInsideItsEdgesAndFillsTheRest) {
  c_->SelectPen({kPenSolid, 1, kRed});
  c_->SelectBrush({kBlue, false});
  c_->Rectangle(2, 3, 12, 8);  // pixels 2..11 x 3..7
  EXPECT_EQ(Count(kRed), 2 * 10 + 2 * 3);
  EXPECT_EQ(Count(kBlue), 8 * 3);
  EXPECT_EQ(c_->GetPixel(11, 7), kRed);
  EXPECT_EQ(c_->GetPixel(12, 7), TColorIG(0xF8, 0xFC, 0xF8));

  // The null pen: the brush covers one pixel less on the right and bottom.
  c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  c_->SelectPen({kPenNull, 1, kRed});
  c_->Rectangle(2, 3, 12, 8);
  EXPECT_EQ(Count(kBlue), 9 * 4);
  EXPECT_EQ(Count(kRed), 0);

  // A hollow brush leaves the inside alone.
  c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  c_->SelectPen({kPenSolid, 1, kRed});
  c_->SelectBrush({kBlue, true});
  c_->Rectangle(2, 3, 12, 8);
  EXPECT_EQ(Count(kBlue), 0);
}

TEST_F(CanvasTest, PolylineLeavesOutItsLastPointAndDashes) {
  c_->SelectPen({kPenSolid, 1, kBlack});
  const PointI line[] = {{1, 1}, {11, 1}};
  c_->Polyline(line, 2);
  EXPECT_EQ(Count(kBlack), 10);
  EXPECT_EQ(c_->GetPixel(11, 1), TColorIG(0xF8, 0xFC, 0xF8));

  c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  c_->SelectPen({kPenDot, 1, kBlack});
  const PointI dotted[] = {{0, 5}, {12, 5}};
  c_->Polyline(dotted, 2);
  EXPECT_EQ(Count(kBlack), 6);  // 3 on, 3 off
  EXPECT_EQ(c_->GetPixel(3, 5), TColorIG(0xF8, 0xFC, 0xF8));

  // Wide pens: round ends, the width across the line.
  c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  c_->SelectPen({kPenSolid, 5, kBlack});
  const PointI wide[] = {{10, 15}, {30, 15}};
  c_->Polyline(wide, 2);
  for (int y = 13; y <= 17; ++y) EXPECT_EQ(c_->GetPixel(20, y), kBlack) << y;
  EXPECT_NE(c_->GetPixel(20, 12), kBlack);
  EXPECT_NE(c_->GetPixel(20, 18), kBlack);
  EXPECT_EQ(c_->GetPixel(8, 15), kBlack);  // the round end
}

TEST_F(CanvasTest, NotXorDrawnTwiceRestoresThePicture) {
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) c_->SetPixel(x, y, TColorIG(x * 6, y * 8, 90));
  std::vector<std::uint16_t> before(dc_.Pixels(), dc_.Pixels() + 40 * 30);
  c_->SetROP2(kRopNotXorPen);
  c_->SelectPen({kPenSolid, 1, kBlack});
  c_->SelectBrush({kBlack, true});
  c_->Rectangle(5, 5, 30, 20);
  EXPECT_NE(std::memcmp(before.data(), dc_.Pixels(), before.size() * 2), 0);
  // Black NOT-XOR inverts.
  EXPECT_EQ(dc_.Pixels()[5 * 40 + 10], static_cast<std::uint16_t>(~before[5 * 40 + 10]));
  c_->Rectangle(5, 5, 30, 20);
  EXPECT_EQ(std::memcmp(before.data(), dc_.Pixels(), before.size() * 2), 0);
}

// A wide line in XOR touches each of its pixels once, however its pieces (the
// quads of the segments and the discs of their ends) overlap: black NOT-XOR on
// white covers exactly what the copy operation paints, with no holes.
TEST_F(CanvasTest, WideXorLinesTouchEachPixelOnce) {
  const PointI line[] = {{3, 4}, {30, 12}, {12, 26}, {36, 27}};
  c_->SelectPen({kPenSolid, 5, kBlack});
  c_->Polyline(line, 4);
  std::vector<std::uint16_t> copied(dc_.Pixels(), dc_.Pixels() + 40 * 30);
  c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  const std::vector<std::uint16_t> blank(dc_.Pixels(), dc_.Pixels() + 40 * 30);
  c_->SetROP2(kRopNotXorPen);
  c_->Polyline(line, 4);
  EXPECT_EQ(std::memcmp(copied.data(), dc_.Pixels(), copied.size() * 2), 0);
  c_->Polyline(line, 4);
  EXPECT_EQ(std::memcmp(blank.data(), dc_.Pixels(), blank.size() * 2), 0);
}

TEST_F(CanvasTest, ClipRegionLimitsEveryShape) {
  GdiRegion a(RectI(0, 0, 10, 10)), b(RectI(20, 20, 40, 30)), both;
  GdiRegion::Combine(both, a, b, kRegionOr);
  c_->SelectClipRgn(&both);
  c_->SelectPen({kPenNull, 1, kBlack});
  c_->SelectBrush({kBlue, false});
  const PointI triangle[] = {{-100, -100}, {1000, -100}, {-100, 1000}};
  c_->Polygon(triangle, 3);
  EXPECT_EQ(Count(kBlue), 100 + 20 * 10);
  c_->SelectClipRgn(nullptr);
  c_->SelectPen({kPenSolid, 3, kRed});
  const PointI line[] = {{-5, 15}, {45, 15}};
  c_->Polyline(line, 2);
  EXPECT_EQ(c_->GetPixel(15, 15), kRed);
}

TEST_F(CanvasTest, PolygonFillsPixelCentresInside) {
  c_->SelectPen({kPenNull, 1, kBlack});
  c_->SelectBrush({kBlue, false});
  const PointI square[] = {{2, 2}, {12, 2}, {12, 7}, {2, 7}};
  c_->Polygon(square, 4);
  EXPECT_EQ(Count(kBlue), 50);
  // Alternate rule: the inner square of a doubly wound outline stays empty.
  c_->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
  const PointI nested[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
  c_->Polygon(nested, 10);
  EXPECT_EQ(c_->GetPixel(15, 15), TColorIG(0xF8, 0xFC, 0xF8));
  EXPECT_EQ(c_->GetPixel(5, 5), kBlue);
}

// Shapes with coordinates anywhere in the int range stay inside the clip: every
// pixel outside it (a wrong row or column as much as a wrong address) keeps its
// value, and the pixels inside are drawn.
TEST_F(CanvasTest, FarCoordinatesNeverWriteOutside) {
  GdiRegion upper(RectI(5, 4, 18, 14)), lower(RectI(22, 16, 36, 27)), clip;
  GdiRegion::Combine(clip, upper, lower, kRegionOr);
  const auto inside = [](int x, int y) {
    return (x >= 5 && x < 18 && y >= 4 && y < 14) || (x >= 22 && x < 36 && y >= 16 && y < 27);
  };
  c_->SelectClipRgn(&clip);
  const std::vector<std::uint16_t> before(dc_.Pixels(), dc_.Pixels() + 40 * 30);
  const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 5, INT_MAX - 1, INT_MAX};
  c_->SelectFont(TFont::Create({"Arial", 14, 0, false, true}));
  c_->SetBkMode(kBkOpaque);
  for (int a : extremes)
    for (int b : extremes) {
      const PointI p[3] = {{a, b}, {b, a}, {a, a}};
      c_->ExtTextOut(a, b, "Wq", 2);
      c_->Rectangle(a, b, b, a);
      c_->FillRect(RectI(a, b, b, a), kRed);
      c_->Polyline(p, 3);
      c_->Polygon(p, 3);
      c_->BitBlt(a, b, 40, 30, *c_, b, a, kSrcCopy);
    }
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX), near(-60, 100);
  for (int i = 0; i < 3000; ++i) {
    auto coord = [&] { return rng() % 3 ? near(rng) : any(rng); };
    const PointI p[4] = {{coord(), coord()}, {coord(), coord()}, {coord(), coord()}, {coord(), coord()}};
    c_->SelectPen({static_cast<int>(rng() % 5), static_cast<int>(rng() % 6), TColorIG(rng() & 0xFFFFFF)});
    c_->SetROP2(rng() % 2 ? kRopCopyPen : kRopXorPen);
    switch (i % 4) {
      case 0: c_->Polyline(p, 4); break;
      case 1: c_->Polygon(p, 4); break;
      case 2: c_->Rectangle(p[0].x, p[0].y, p[1].x, p[1].y); break;
      default: c_->ExtTextOut(p[0].x, p[0].y, "Wq", 2);
    }
  }
  const auto outside_untouched = [&] {
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (!inside(x, y)) {
          ASSERT_EQ(dc_.Pixels()[y * 40 + x], before[y * 40 + x]) << "pixel " << x << "," << y << " outside the clip";
        }
  };
  outside_untouched();
  // The whole int range filled: exactly the clip's pixels change, to the edges.
  c_->FillRect(RectI(INT_MIN, INT_MIN, INT_MAX, INT_MAX), kBlue);
  outside_untouched();
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (inside(x, y)) {
        ASSERT_EQ(c_->GetPixel(x, y), kBlue) << x << "," << y;
      }
}


// A window's paint limits the canvas to its dirty parts: a clip selected
// inside stays within them, and removing it (as a context does before it
// blits its back buffer) comes back to them, not to the whole surface.
TEST_F(CanvasTest, PaintLimitOutlastsEveryClip) {
  const std::vector<RectI> sucias{RectI(0, 0, 10, 10), RectI(30, 20, 50, 40)};  // the second leaves the surface
  c_->LimitTo(&sucias);
  c_->FillRect(RectI(0, 0, 40, 30), kRed);
  EXPECT_EQ(Count(kRed), 100 + 10 * 10);
  const RectI clip(5, 5, 35, 25);
  c_->SelectClipRect(&clip);
  c_->FillRect(RectI(0, 0, 40, 30), kBlue);
  EXPECT_EQ(Count(kBlue), 25 + 5 * 5);
  c_->SelectClipRgn(nullptr);
  MemoryDC src;
  ASSERT_TRUE(src.Create(40, 30));
  src.GetDC()->FillRect(RectI(0, 0, 40, 30), TColorIG::Magenta);
  ASSERT_TRUE(c_->BitBlt(0, 0, 40, 30, *src.GetDC(), 0, 0, kSrcCopy));
  EXPECT_EQ(Count(TColorIG(0xF8, 0, 0xF8)), 200);
  c_->LimitTo(nullptr);
  c_->FillRect(RectI(0, 0, 40, 30), kRed);
  EXPECT_EQ(Count(kRed), 40 * 30);
}

TEST_F(CanvasTest, BlitsCopyScaleAndKeyOut) {
  MemoryDC src;
  ASSERT_TRUE(src.Create(4, 2));
  Canvas* s = src.GetDC();
  s->FillRect(RectI(0, 0, 4, 2), kRed);
  s->SetPixel(1, 0, TColorIG::Magenta);
  ASSERT_TRUE(c_->BitBlt(10, 10, 4, 2, *s, 0, 0, kSrcCopy));
  EXPECT_EQ(Count(kRed), 7);
  ASSERT_TRUE(c_->StretchBlt(0, 20, 8, 4, *s, 0, 0, 4, 2, kSrcCopy));
  EXPECT_EQ(c_->GetPixel(2, 20), TColorIG(0xF8, 0, 0xF8));
  EXPECT_EQ(c_->GetPixel(3, 21), TColorIG(0xF8, 0, 0xF8));
  c_->FillRect(RectI(0, 0, 40, 30), kBlue);
  ASSERT_TRUE(c_->TransparentImage(0, 0, 4, 2, *s, 0, 0, 4, 2, TColorIG::Magenta));
  EXPECT_EQ(c_->GetPixel(1, 0), kBlue);
  EXPECT_EQ(c_->GetPixel(2, 0), kRed);
  EXPECT_FALSE(c_->StretchBlt(0, 0, 0, 4, *s, 0, 0, 4, 2, kSrcCopy));

  // A bitmap of another depth is a source too (read through its colours).
  TDibIG grey;
  ASSERT_EQ(grey.Create(2, 2, 8), 1);  // bottom-up, grey ramp
  grey.SetPixelValue(0, 1, 255);       // memory row 1 = screen row 0
  ASSERT_TRUE(c_->BitBlt(30, 0, 2, 2, *grey.GetMemoryDC(), 0, 0, kSrcCopy));
  EXPECT_EQ(c_->GetPixel(30, 0), TColorIG(0xF8, 0xFC, 0xF8));
  EXPECT_EQ(c_->GetPixel(30, 1), kBlack);
}

const TFont* RequireFont(const Canvas& c) {
  std::string why;
  EXPECT_TRUE(TFont::FontsAvailable(&why)) << why;
  return c.Font();
}

// Ink bounding box of everything not white.
RectI InkBox(const Canvas& c) {
  RectI box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.GetPixel(x, y) != TColorIG(0xF8, 0xFC, 0xF8)) box.Extend(PointI(x, y));
  return box;
}

TEST(CanvasText, ExtentMatchesTheGlyphsDrawn) {
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(400, 60));
  Canvas* c = dc.GetDC();
  ASSERT_NE(RequireFont(*c), nullptr);
  for (int height : {12, 14, 20, 28}) {
    c->SelectFont(TFont::Create({"Arial", height, 0}));
    for (const char* text : {"HIH", "Tarvolin 42", "MWM", "E\xC3\x89\xC3\x88"}) {
      c->FillRect(RectI(0, 0, 400, 60), TColorIG::White);
      c->SetBkMode(kBkTransparent);
      c->SetTextColor(kBlack);
      c->ExtTextOut(10, 10, text, -1);
      const PointI extent = c->GetTextExtent(text, -1);
      const RectI ink = InkBox(*c);
      EXPECT_EQ(extent.y, c->Font()->Height());
      // The ink lies within the text cell, and reaches its sides within a pixel.
      EXPECT_GE(ink.left, 10 - 1) << text << " " << height;
      EXPECT_LE(ink.left, 10 + 1 + height / 10) << text << " " << height;
      EXPECT_LE(ink.right, 10 + extent.x) << text << " " << height;
      EXPECT_GE(ink.right, 10 + extent.x - 2 - height / 10) << text << " " << height;
      // Accented capitals may rise above the cell, as they do in the font's design.
      if (text[0] != 'E') {
        EXPECT_GE(ink.top, 10 - 1) << text << " " << height;
      }
      EXPECT_LE(ink.bottom, 10 + extent.y);
    }
  }
  c->SelectFont(TFont::Create({"Arial", 14, 0}));
  EXPECT_EQ(c->GetTextExtent("Tarvolin", 3).x, c->GetTextExtent("Tar", -1).x);
}

TEST(CanvasText, EveryCharacterDrawsItsOwnGlyph) {
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(40, 30));
  Canvas* c = dc.GetDC();
  ASSERT_NE(RequireFont(*c), nullptr);
  c->SelectFont(TFont::Create({"Arial", 20, 0}));
  auto draw = [&](const char* text) {
    c->FillRect(RectI(0, 0, 40, 30), TColorIG::White);
    c->ExtTextOut(2, 2, text, -1);
    return std::vector<std::uint16_t>(dc.Pixels(), dc.Pixels() + 40 * 30);
  };
  const auto e = draw("e"), e_acute = draw("\xC3\xA9"), euro = draw("\xE2\x82\xAC"), c_cedil = draw("\xC3\x87"),
             question = draw("?"), box = draw("\xEE\x80\x80"), zhe = draw("\xD0\x96"), omega = draw("\xCE\xA9");
  EXPECT_NE(e, e_acute);      // an accent is drawn
  EXPECT_NE(euro, question);  // the euro sign, not a replacement
  EXPECT_NE(c_cedil, draw("C"));
  // Greek and Cyrillic are in the font: neither is the box of a missing glyph.
  for (const auto* drawn : {&euro, &zhe, &omega}) EXPECT_NE(*drawn, box);
  EXPECT_NE(zhe, omega);
  // The accent lies above the letter: the ink of e-acute starts higher than that of e.
  auto top = [](const std::vector<std::uint16_t>& px) {
    for (int i = 0; i < 40 * 30; ++i)
      if (px[i] != 0xFFFF) return i / 40;
    return 30;
  };
  EXPECT_LT(top(e_acute), top(e));
  // An invalid byte (a Windows-1252 name) draws as the replacement character.
  EXPECT_EQ(draw("\xE9"), draw("\xEF\xBF\xBD"));
  EXPECT_NE(draw("\xE9"), box);
}

// A character the font lacks comes from the font fontconfig prefers among those
// that have it (the tests' fonts are tests/data/fonts/fonts.conf's);
// one no font has is the outline of a box the size of a capital H.
TEST(CanvasText, MissingCharactersComeFromAFallbackFontElseABox) {
  Canvas measure;
  ASSERT_NE(RequireFont(measure), nullptr);
  for (int height : {20, 40}) {
    const auto font = TFont::Create({"Arial", height, 0});
    const TFont::Glyph& h = font->GetGlyph('H');
    // Private use, Yi (no font of the tests has it), a control character.
    for (char32_t none : {char32_t(0xE000), char32_t(0xA000), char32_t(0x0009)}) {
      const TFont::Glyph& g = font->GetGlyph(none);
      EXPECT_EQ(g.advance, h.advance) << std::hex << static_cast<unsigned>(none);
      EXPECT_EQ(g.left, h.left);
      EXPECT_EQ(g.top, h.top);
      ASSERT_EQ(g.width, h.width);
      ASSERT_EQ(g.rows, h.rows);
      const int stroke = height == 20 ? 1 : 2;
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
          const bool edge = y < stroke || x < stroke || y >= g.rows - stroke || x >= g.width - stroke;
          ASSERT_EQ(g.coverage[std::size_t(y) * g.width + x], edge ? 255 : 0) << x << "," << y << " " << height;
        }
    }
    const std::vector<std::uint8_t>& box = font->GetGlyph(0xE000).coverage;
    // The replacement character, a smiling face and a snowman are DejaVu Sans's,
    // Chinese the CJK font's the build packages name, Devanagari Lohit's.
    for (char32_t fallback : {char32_t(0xFFFD), char32_t(0x1F600), char32_t(0x2603), char32_t(0x4E2D),
                              char32_t(0x0915)}) {
      const TFont::Glyph& g = font->GetGlyph(fallback);
      EXPECT_GT(g.width, 0) << std::hex << static_cast<unsigned>(fallback);
      EXPECT_NE(g.coverage, box) << std::hex << static_cast<unsigned>(fallback);
    }
    EXPECT_EQ(&font->GetGlyph(platform::kInvalidChar), &font->GetGlyph(0xFFFD));
  }
}

// A text is as wide as the sum of its characters' advances, each character
// decoded whole (the code points are written out beside each text).
TEST(CanvasText, WidthIsTheSumOfTheCharactersAdvances) {
  Canvas c;
  ASSERT_NE(RequireFont(c), nullptr);
  const auto font = TFont::Create({"Arial", 14, 0});
  c.SelectFont(font);
  const struct {
    const char* text;
    std::vector<char32_t> characters;
  } rows[] = {
      {"Tarvolin", {'T', 'a', 'r', 'v', 'o', 'l', 'i', 'n'}},
      {"\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9", {0x416, 0x451, 0x43B, 0x442, 0x44B, 0x439}},
      {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", {0x395, 0x3BB, 0x3BB, 0x3AC, 0x3B4, 0x3B1}},
      {"\xE5\x8C\x97\xE4\xBA\xAC", {0x5317, 0x4EAC}},  // from the CJK font
      {"\xF0\x9F\x98\x80!", {0x1F600, '!'}},
      {"caf\xE9", {'c', 'a', 'f', 0xFFFD}},    // a Windows-1252 byte
      {"\xE2\x82", {0xFFFD, 0xFFFD}},          // a sequence cut short: each byte alone
      {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
  };
  for (const auto& r : rows) {
    int sum = 0;
    for (char32_t ch : r.characters) sum += font->GetGlyph(ch).advance;
    const int n = static_cast<int>(std::strlen(r.text));
    EXPECT_EQ(font->TextWidth(r.text, n), sum) << r.text;
    EXPECT_EQ(c.GetTextExtent(r.text, -1).x, sum) << r.text;
  }
}

// Word wrap breaks at blanks only: at every width, each line of the text is whole
// characters (valid UTF-8), fits the width unless it is a single word, and the
// lines hold the text's words in order.
TEST(CanvasText, WrappedLinesEndOnWholeCharacters) {
  Canvas c;
  ASSERT_NE(RequireFont(c), nullptr);
  const auto font = TFont::Create({"Arial", 14, 0});
  const char* const texts[] = {
      // Zholtyj dom u reki (Cyrillic), a long word, then Greek.
      "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xD0\xB4\xD0\xBE\xD0\xBC \xD1\x83 "
      "\xD1\x80\xD0\xB5\xD0\xBA\xD0\xB8 \xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9\xD0\x96\xD1\x91\xD0\xBB"
      "\xD1\x82\xD1\x8B\xD0\xB9 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
      // Accented Latin, an emoji and a box between words.
      "\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80 \xE5\x8C\x97 \xC3\xA0 l'\xC3\xA9" "cole",
  };
  for (const char* text : texts) {
    const int n = static_cast<int>(std::strlen(text));
    const int full = font->TextWidth(text, n);
    for (int width = 1; width <= full + 4; width += 2) {
      std::string joined;
      for (const TextLine& l : LayOutText(*font, text, n, width, kDtWordBreak)) {
        const std::string_view line(text + l.start, static_cast<std::size_t>(l.length));
        EXPECT_TRUE(platform::IsValidUtf8(line)) << width << ": " << line;
        EXPECT_TRUE(font->TextWidth(line.data(), l.length) <= width || line.find(' ') == std::string_view::npos)
            << width << ": " << line;
        joined += (joined.empty() ? "" : " ") + std::string(line);
      }
      EXPECT_EQ(joined, text) << width;
    }
    EXPECT_EQ(LayOutText(*font, text, n, full, kDtWordBreak).size(), 1u);
  }
}

// kDtBreakWords breaks a word wider than the box at the last whole character
// that fits: every line is whole characters and fits the width unless it is a
// single character; between lines only blanks are dropped, never a character
// of a word.
TEST(CanvasText, BrokenWordsFitTheBoxOnWholeCharacters) {
  Canvas c;
  ASSERT_NE(RequireFont(c), nullptr);
  const auto font = TFont::Create({"Arial", 14, 0});
  const char* const texts[] = {
      "Loading Travesia_Pirenaica_GR11_etapa_03_de_Candanchu_a_Sallent.gpx",
      // Cyrillic and an emoji inside one long word, then a short one.
      "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9\xF0\x9F\x98\x80\xD0\x96\xD1\x91\xD0\xBB"
      "\xD1\x82\xD1\x8B\xD0\xB9\xC3\x89t\xC3\xA9 \xE5\x8C\x97",
  };
  const auto sin_blancos = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
  };
  for (const char* text : texts) {
    const int n = static_cast<int>(std::strlen(text));
    const int full = font->TextWidth(text, n);
    for (int width = 1; width <= full + 4; width += 3) {
      std::string joined;
      for (const TextLine& l : LayOutText(*font, text, n, width, kDtWordBreak | kDtBreakWords)) {
        const std::string_view line(text + l.start, static_cast<std::size_t>(l.length));
        EXPECT_TRUE(platform::IsValidUtf8(line)) << width << ": " << line;
        const char* p = line.data();
        if (!line.empty()) TFont::NextChar(p, line.data() + line.size());
        EXPECT_TRUE(font->TextWidth(line.data(), l.length) <= width || p == line.data() + line.size())
            << width << ": " << line;
        joined += std::string(line);
      }
      EXPECT_EQ(sin_blancos(joined), sin_blancos(text)) << width;
    }
    EXPECT_EQ(LayOutText(*font, text, n, full, kDtWordBreak | kDtBreakWords).size(), 1u);
  }
}

TEST(CanvasText, UnderlinedFontsDrawALineUnderTheText) {
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(100, 40));
  Canvas* c = dc.GetDC();
  ASSERT_NE(RequireFont(*c), nullptr);
  c->FillRect(RectI(0, 0, 100, 40), TColorIG::White);
  c->SetBkMode(kBkTransparent);
  c->SelectFont(TFont::Create({"Arial", 20, 0, false, true}));
  ASSERT_TRUE(c->Font()->Request().underline);
  c->ExtTextOut(5, 5, "ab", 2);
  const int width = c->GetTextExtent("ab", 2).x;
  int full_rows = 0;
  for (int y = 5 + c->Font()->Ascent(); y < 5 + c->Font()->Height(); ++y) {
    int ink = 0;
    for (int x = 5; x < 5 + width; ++x) ink += c->GetPixel(x, y) != TColorIG(0xF8, 0xFC, 0xF8);
    full_rows += ink == width;
  }
  EXPECT_GE(full_rows, 1);
  EXPECT_FALSE(TFont::Create({"Arial", 20, 0})->Request().underline);  // a plain font of its own
}

TEST(CanvasText, DrawTextAlignsWrapsAndMeasures) {
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(200, 100));
  Canvas* c = dc.GetDC();
  ASSERT_NE(RequireFont(*c), nullptr);
  c->SelectFont(TFont::Create({"Arial", 14, 0}));
  RectI calc(0, 0, 60, 0);
  const int h = c->DrawText("one two three four five six", -1, calc, kDtWordBreak | kDtCalcRect);
  EXPECT_GE(h, 3 * 14);  // wrapped into several lines
  EXPECT_EQ(h % 14, 0);
  EXPECT_LE(calc.Width(), 60);
  EXPECT_EQ(calc.bottom, h);
  RectI one(0, 0, 200, 0);
  EXPECT_EQ(c->DrawText("one two three four", -1, one, kDtSingleLine | kDtCalcRect), 14);

  c->FillRect(RectI(0, 0, 200, 100), TColorIG::White);
  c->SetBkMode(kBkTransparent);
  RectI box(50, 20, 150, 60);
  c->DrawText("centre", -1, box, kDtCenter | kDtVCenter | kDtSingleLine);
  const RectI ink = InkBox(*c);
  const int w = c->GetTextExtent("centre", -1).x;
  EXPECT_NEAR(ink.left, 50 + (100 - w) / 2, 2);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 40, 3);
}

TEST(Png, PicturesRoundTripAndBadDataFails) {
  TDibIG picture;
  ASSERT_EQ(picture.Create(7, -3, 16), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) picture.SetPixel(x, y, TColorIG(x * 36, y * 100, 255 - x * 30));
  const std::string path = testenv::ScratchDir() + "round.png";
  DString error;
  ASSERT_TRUE(SavePng(path.c_str(), picture, error)) << error.Text();
  TDibIG back;
  ASSERT_TRUE(LoadPng(path.c_str(), back, error)) << error.Text();
  EXPECT_EQ(back.GetBitsPerPixel(), 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.GetPixel(x, y), picture.GetPixel(x, y));

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodePng(picture, bytes, error));
  for (std::size_t cut : {std::size_t(0), std::size_t(8), std::size_t(40), bytes.size() - 20}) {
    TDibIG out;
    EXPECT_FALSE(DecodePng(bytes.data(), cut, out, error)) << cut;
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(error.IsEmpty());
  }
  EXPECT_FALSE(LoadPng((testenv::ScratchDir() + "missing.png").c_str(), back, error));

  // A small file declaring 20,000 x 20,000 pixels (each side within the bitmap's
  // limit) is refused before the memory is taken.
  const auto declare = [&bytes](std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> v = bytes;
    for (int i = 0; i < 4; ++i) {
      v[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
      v[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), &v[12], 17);  // chunk type and header
    for (int i = 0; i < 4; ++i) v[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return v;
  };
  const std::vector<std::uint8_t> huge = declare(20000, 20000);
  TDibIG out;
  EXPECT_FALSE(DecodePng(huge.data(), huge.size(), out, error));
  EXPECT_EQ(error, "PNG: image too large");
  EXPECT_TRUE(out.IsEmpty());
  // The same header patch with the true size still reads: the patch itself is sound.
  const std::vector<std::uint8_t> same = declare(7, 3);
  EXPECT_TRUE(DecodePng(same.data(), same.size(), out, error)) << error.Text();
}

// Pens, brushes, XOR, clipping and text together, against the golden picture.
TEST(CanvasGolden, Scene) {
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(160, 100));
  Canvas* c = dc.GetDC();
  c->FillRect(RectI(0, 0, 160, 100), TColorIG(230, 230, 210));
  c->SelectBrush({TColorIG(60, 140, 220), false});
  c->SelectPen({kPenSolid, 1, TColorIG::Black});
  const PointI star[] = {{40, 5}, {50, 35}, {78, 35}, {55, 52}, {64, 82}, {40, 64}, {16, 82}, {25, 52}, {2, 35}, {30, 35}};
  c->Polygon(star, 10);
  for (int style = 0; style < 5; ++style) {
    c->SelectPen({style, 1, TColorIG(200, 30, 30)});
    const PointI line[] = {{85, 6 + style * 6}, {155, 10 + style * 6}};
    c->Polyline(line, 2);
  }
  c->SelectPen({kPenSolid, 6, TColorIG(30, 150, 60)});
  const PointI road[] = {{90, 90}, {110, 45}, {150, 70}};
  c->Polyline(road, 3);
  GdiRegion clip(RectI(0, 60, 120, 100));
  c->SelectClipRgn(&clip);
  c->SelectFont(TFont::Create({"Arial", 16, 700}));
  c->SetBkMode(kBkTransparent);
  c->SetTextColor(TColorIG(20, 20, 120));
  c->ExtTextOut(4, 74, "Tarvolin \xC3\xA9t\xC3\xA9", -1);
  c->SelectClipRgn(nullptr);
  c->SetROP2(kRopNotXorPen);
  c->SelectPen({kPenSolid, 1, TColorIG::Black});
  c->SelectBrush({TColorIG::Black, true});
  c->Rectangle(8, 20, 120, 95);
  EXPECT_TRUE(golden::MatchesGolden(dc.Bitmap(), "graphics/canvas_scene"));
}

}  // namespace
