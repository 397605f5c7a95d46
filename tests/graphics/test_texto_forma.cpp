// Names in scripts that join, reorder or run right to left: shaped and put in
// visual order before they are drawn, Chinese and Devanagari from the fonts the
// build packages name, and Latin text drawn exactly as a character at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/memory_dc.h"
#include "tests/common/golden.h"

namespace {

// Arabic "salam", Hebrew "Yerushalayim", Chinese "Beijing", Hindi "Dilli", and a
// Hebrew name with a number and a Latin word inside.
const char* const kArabe = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
const char* const kHebreo = "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D";
const char* const kChino = "\xE5\x8C\x97\xE4\xBA\xAC";
const char* const kDevanagari = "\xE0\xA4\xA6\xE0\xA4\xBF\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80";
const char* const kMixto = "\xD7\x91\xD7\x99\xD7\xAA 12 Tarvo";

std::shared_ptr<const TFont> Fuente(int altura) {
  std::string why;
  if (!TFont::FontsAvailable(&why)) ADD_FAILURE() << why;
  return TFont::Create({"Arial", altura, 0});
}

// A pale green picture of ancho x alto pixels, at `e` times 96 DPI, with the
// font and colour of the names; null when it cannot be made.
Canvas* Lienzo(MemoryDC& dc, int ancho, int alto, int e) {
  if (!dc.Create(ancho * e, alto * e)) return nullptr;
  Canvas* c = dc.GetDC();
  c->FillRect(RectI(0, 0, ancho * e, alto * e), TColorIG(200, 220, 190));
  c->SelectFont(Fuente(14 * e));
  c->SetTextColor(TColorIG(20, 20, 120));
  return c;
}

// Each name on a line of its own, with the halo map labels have, at 96 and 192
// DPI, against their golden pictures.
TEST(TextoForma, NamesInFourScriptsAgainstTheirGoldens) {
  for (const int dpi : {96, 192}) {
    const int e = dpi / 96;
    MemoryDC dc;
    Canvas* c = Lienzo(dc, 160, 110, e);
    ASSERT_NE(c, nullptr);
    c->SetBkMode(kBkHalo);
    c->SetBkColor(TColorIG::White);
    int y = 4 * e;
    for (const char* nombre : {kArabe, kHebreo, kChino, kDevanagari, kMixto}) {
      c->ExtTextOut(6 * e, y, nombre, -1);
      y += 20 * e;
    }
    EXPECT_TRUE(golden::MatchesGolden(dc.Bitmap(), "graphics/names_scripts_" + std::to_string(dpi))) << dpi;
  }
}

// Text drawn upwards (the track graph's axis title) is the text drawn across,
// shaped alike, turned a quarter turn anticlockwise, pixel for pixel.
TEST(TextoForma, UpwardTextIsTheShapedTextTurned) {
  constexpr int kLargo = 160, kAlto = 24;
  for (const char* nombre : {kArabe, kHebreo, kChino, kDevanagari, kMixto, "Tarvolin"}) {
    SCOPED_TRACE(nombre);
    MemoryDC a, b;
    ASSERT_TRUE(a.Create(kLargo, kAlto));
    ASSERT_TRUE(b.Create(kAlto, kLargo));
    for (MemoryDC* dc : {&a, &b}) {
      Canvas* c = dc->GetDC();
      c->FillRect(RectI(0, 0, kLargo, kLargo), TColorIG::White);
      c->SelectFont(Fuente(14));
      c->SetBkMode(kBkTransparent);
      c->SetTextColor(TColorIG(20, 20, 120));
    }
    a.GetDC()->ExtTextOut(0, 0, nombre, -1);
    b.GetDC()->ExtTextOutUp(0, kLargo - 1, nombre, -1);
    int tinta = 0, distintos = 0;
    for (int y = 0; y < kAlto; ++y)
      for (int x = 0; x < kLargo; ++x) {
        const TColorIG p = a.GetDC()->GetPixel(x, y);
        tinta += p != TColorIG::White;
        distintos += p != b.GetDC()->GetPixel(y, kLargo - 1 - x);
      }
    EXPECT_GT(tinta, 20);
    EXPECT_EQ(distintos, 0);
  }
}

// The upward names at 96 and 192 DPI, against their golden pictures.
TEST(TextoForma, UpwardNamesAgainstTheirGoldens) {
  for (const int dpi : {96, 192}) {
    const int e = dpi / 96;
    MemoryDC dc;
    Canvas* c = Lienzo(dc, 110, 120, e);
    ASSERT_NE(c, nullptr);
    int x = 4 * e;
    for (const char* nombre : {kArabe, kHebreo, kChino, kDevanagari, kMixto}) {
      c->ExtTextOutUp(x, 116 * e, nombre, -1);
      x += 20 * e;
    }
    EXPECT_TRUE(golden::MatchesGolden(dc.Bitmap(), "graphics/names_scripts_up_" + std::to_string(dpi))) << dpi;
  }
}

// What shaping changes, glyph by glyph: Arabic letters take their joined forms,
// Hebrew runs right to left, the Devanagari vowel sign i stands before its
// consonant, and the width measured is the width drawn.
TEST(TextoForma, JoinedFormsRightToLeftAndReorderedVowels) {
  const auto f = Fuente(28);
  ASSERT_NE(f, nullptr);
  std::vector<TFont::Placed> g;
  int ancho = 0;
  // Three beh: initial, medial and final forms, none the isolated letter.
  ASSERT_TRUE(f->Shape("\xD8\xA8\xD8\xA8\xD8\xA8", 6, g, ancho));
  ASSERT_EQ(g.size(), 3u);
  for (const TFont::Placed& p : g) EXPECT_NE(p.glyph->coverage, f->GetGlyph(0x0628).coverage);
  EXPECT_EQ(f->TextWidth("\xD8\xA8\xD8\xA8\xD8\xA8", 6), ancho);
  // Alef then bet: alef is drawn on the right.
  ASSERT_TRUE(f->Shape("\xD7\x90\xD7\x91", 4, g, ancho));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].glyph->coverage, f->GetGlyph(0x05D1).coverage);
  EXPECT_EQ(g[1].glyph->coverage, f->GetGlyph(0x05D0).coverage);
  EXPECT_LT(g[0].x, g[1].x);
  // Ka with the vowel sign i: the sign comes first on the line.
  ASSERT_TRUE(f->Shape("\xE0\xA4\x95\xE0\xA4\xBF", 6, g, ancho));
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[1].glyph->coverage, f->GetGlyph(0x0915).coverage);
  EXPECT_LT(g[0].x, g[1].x);
}

// Text that needs no shaping is not shaped: Latin, Greek, Cyrillic and Chinese
// keep the character-at-a-time path and its pictures.
TEST(TextoForma, TextWithoutShapingKeepsItsPath) {
  const auto f = Fuente(14);
  ASSERT_NE(f, nullptr);
  std::vector<TFont::Placed> g;
  int ancho = 0;
  for (const char* t : {"Tarvolin", "Z\xC3\xBCrich", "\xD0\x96\xD1\x91\xD0\xBB", "\xCE\x95\xCE\xBB", kChino, ""})
    EXPECT_FALSE(f->Shape(t, static_cast<int>(std::strlen(t)), g, ancho)) << t;
  EXPECT_TRUE(g.empty());
}

}  // namespace
