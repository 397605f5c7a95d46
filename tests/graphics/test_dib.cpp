// The bitmap: layout, pixels at every depth, whole-bitmap operations, depth
// conversion and the binding of its pixels to kit surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "graphics/dib.h"
#include "graphics/kit_surfaces.h"
#include "graphics/memory_dc.h"
#include "graphics/rgb565.h"
#include "services/registra.h"

namespace {

const int kDepths[] = {1, 2, 4, 8, 16, 24, 32};

// A bitmap of the depth with a colourful palette and pseudo-random pixels.
void MakeSample(TDibIG& b, int bits, int width, int height, unsigned seed) {
  std::vector<RGBQuadIG> palette;
  const int entries = bits <= 8 ? 1 << bits : 0;
  for (int i = 0; i < entries; ++i)
    palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                       static_cast<std::uint8_t>(i * 73 + 5), 0});
  ASSERT_EQ(b.Create(width, height, bits, entries, palette.data()), 1);
  std::mt19937 rng(seed);
  const int rows = std::abs(height);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      if (bits <= 8) b.SetPixelValue(x, y, static_cast<int>(rng() % entries));
      else b.SetPixel(x, y, TColorIG(rng() & 0xFFFFFF));
    }
}

TEST(Bitmap, LayoutOfTheFirstBitmaps) {
  TDibIG b;
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.GetWidth(), 0);
  int count = -1;
  EXPECT_TRUE(b.GetPalette(count).empty());
  EXPECT_EQ(count, 0);

  ASSERT_EQ(b.Create(10, -5, 16), 1);
  EXPECT_TRUE(b.IsTopDown());
  EXPECT_EQ(b.GetRowBytes(), 20);
  const std::vector<RGBQuadIG> masks = b.GetPalette(count);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(masks.size(), 3u);  // the 12 mask bytes
  std::uint32_t m[3];
  std::memcpy(m, masks.data(), 12);
  EXPECT_EQ(m[0], 0xF800u);
  EXPECT_EQ(m[1], 0x07E0u);
  EXPECT_EQ(m[2], 0x001Fu);

  ASSERT_EQ(b.Create(3, 3, 1), 1);
  EXPECT_EQ(b.GetRowBytes(), 4);
  const std::vector<RGBQuadIG> table = b.GetPalette(count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(table[0], (RGBQuadIG{0, 0, 0, 0}));
  EXPECT_EQ(table[1], (RGBQuadIG{1, 1, 1, 0}));

  // Sizes: padded image bytes, unpadded estimate.
  ASSERT_EQ(b.Create(15, 4, 24), 1);
  EXPECT_EQ(b.GetImageBytes(), 48 * 4);
  EXPECT_EQ(b.GetSizeBytes(), 15 * 3 * 4);
  EXPECT_EQ(PaletteSizeForBits(8), 256);
  EXPECT_EQ(PaletteSizeForBits(3), -1);

  // Out of range sizes fail and leave the bitmap empty.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{TDibIG::kMaxSide + 1, 1}}) {
    EXPECT_EQ(b.Create(w, h, 16), 0);
    EXPECT_TRUE(b.IsEmpty());
  }
  EXPECT_EQ(b.Create(4, 4, 3), 0);
}

TEST(Bitmap, SameLayoutKeepsPixelsAnotherDropsKitSurfaces) {
  TDibIG b;
  ASSERT_EQ(b.Create(8, 8, 16), 1);
  b.SetPixel(3, 3, TColorIG::Red);
  ASSERT_EQ(b.GetGapiSurface(), 1);
  ASSERT_NE(b.GetSurface16(), nullptr);
  ASSERT_EQ(b.Create(8, 8, 16), 1);
  EXPECT_EQ(b.GetPixel(3, 3), TColorIG(0xF8, 0, 0));
  EXPECT_NE(b.GetSurface16(), nullptr);
  ASSERT_EQ(b.Create(8, 8, 24), 1);
  EXPECT_EQ(b.GetSurface16(), nullptr);
  EXPECT_EQ(b.GetPixel(3, 3), TColorIG());
}

TEST(Bitmap, PixelsAtEveryDepth) {
  TDibIG b;
  ASSERT_EQ(b.Create(4, 2, 16), 1);
  b.SetPixelValue(0, 0, 0xF800);
  EXPECT_EQ(b.GetPixel(0, 0).Value(), 0x0000F8u);  // red in the low byte
  b.SetPixel(1, 0, TColorIG(0x0000FFu));
  EXPECT_EQ(b.GetPixelValue(1, 0), 0xF800);
  // Outside: reads 0, writes nothing.
  b.SetPixel(4, 0, TColorIG::White);
  b.SetPixel(0, 2, TColorIG::White);
  b.SetPixel(-1, 0, TColorIG::White);
  EXPECT_EQ(b.GetPixel(4, 0), TColorIG());
  EXPECT_EQ(b.GetPixelValue(0, -1), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      if (!(y == 0 && x < 2)) {
        EXPECT_EQ(b.GetPixelValue(x, y), 0) << x << "," << y;
      }

  // Packing order of the small depths.
  struct Case {
    int bits, x, value, byte_index, byte_value;
  };
  for (const Case& c : {Case{1, 2, 1, 0, 0x20}, Case{1, 9, 1, 1, 0x40}, Case{2, 1, 3, 0, 0x30},
                        Case{4, 0, 0xA, 0, 0xA0}, Case{4, 3, 0x5, 1, 0x05}, Case{8, 2, 200, 2, 200}}) {
    ASSERT_EQ(b.Create(16, 1, c.bits), 1);
    b.SetPixelValue(c.x, 0, c.value);
    EXPECT_EQ(b.GetBits()[c.byte_index], c.byte_value) << c.bits << " bits";
    EXPECT_EQ(b.GetPixelValue(c.x, 0), c.value) << c.bits << " bits";
  }

  ASSERT_EQ(b.Create(2, 1, 32), 1);
  std::memset(b.GetBits(), 0x77, 8);
  b.SetPixel(0, 0, TColorIG(0x10, 0x20, 0x30));
  EXPECT_EQ(b.GetBits()[0], 0x30);  // blue first
  EXPECT_EQ(b.GetBits()[2], 0x10);
  EXPECT_EQ(b.GetBits()[3], 0x77);  // the fourth byte is kept
}

TEST(Bitmap, PaletteLookupAndFill) {
  const RGBQuadIG table[] = {{0, 0, 100, 0}, {0, 0, 110, 0}, {0, 0, 120, 0}, {50, 50, 50, 0}};
  TDibIG b;
  ASSERT_EQ(b.Create(5, 3, 8, 4, table), 1);
  EXPECT_EQ(b.PaletteIndexOf(TColorIG(120, 0, 0), false), 2);
  EXPECT_EQ(b.PaletteIndexOf(TColorIG(105, 0, 0), true), 0);  // equal distance to 0 and 1: lower index
  EXPECT_EQ(b.PaletteIndexOf(TColorIG(106, 0, 0), true), 1);
  EXPECT_EQ(b.PaletteIndexOf(TColorIG(106, 0, 0), false), 0);
  b.Fill(TColorIG(48, 52, 49));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.GetPixelValue(x, y), 3);

  TDibIG plain;
  EXPECT_EQ(plain.PaletteIndexOf(TColorIG::Red, true), 1);  // no table: 1 for any colour but black
  EXPECT_EQ(plain.PaletteIndexOf(TColorIG::Black, true), 0);

  ASSERT_EQ(b.Create(3, 2, 24), 1);
  std::memset(b.GetBits(), 0xEE, static_cast<std::size_t>(b.GetImageBytes()));
  b.Fill(TColorIG(1, 2, 3));
  EXPECT_EQ(b.GetPixel(2, 1), TColorIG(1, 2, 3));
  EXPECT_EQ(b.GetBits()[9], 0xEE);  // row padding left alone

  ASSERT_EQ(b.Create(3, 2, 16), 1);
  b.Fill(TColorIG::Blue);
  const auto* words = reinterpret_cast<const std::uint16_t*>(b.GetBits());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], 0x001F) << i;  // the padding words too
}

TEST(Bitmap, SwapCopyAndRowOrder) {
  TDibIG a, b;
  MakeSample(a, 8, 7, 5, 1);
  MakeSample(b, 24, 3, -2, 2);
  const TColorIG a_pixel = a.GetPixel(6, 4);
  a.Swap(b);
  EXPECT_EQ(a.GetBitsPerPixel(), 24);
  EXPECT_EQ(b.GetPixel(6, 4), a_pixel);

  // A copy into a bitmap of the same layout takes the other's colour table too.
  TDibIG copy;
  MakeSample(copy, 8, 7, 5, 3);
  copy.Fill(TColorIG::Black);
  TDibIG source;
  ASSERT_EQ(source.Create(7, 5, 8), 1);  // grey ramp
  source.SetPixelValue(1, 1, 200);
  ASSERT_EQ(copy.CopyFrom(source), 1);
  EXPECT_EQ(copy.GetPixel(1, 1), TColorIG(200, 200, 200));

  // Row order: memory row k becomes row |h| - 1 - k, pixels keep their screen place.
  TDibIG r;
  MakeSample(r, 4, 5, 3, 4);
  const TColorIG bottom_memory_row = r.GetPixel(2, 0);
  r.SetTopDown(true);  // already bottom-up: nothing
  EXPECT_EQ(r.GetHeight(), 3);
  r.SetTopDown(false);
  EXPECT_EQ(r.GetHeight(), -3);
  EXPECT_EQ(r.GetPixel(2, 2), bottom_memory_row);
}

// ConvertDepth from every depth to every other one, against a plain loop over
// GetPixel; targets below 16 bits are refused and leave the bitmap unchanged.
TEST(Bitmap, ConvertDepthMatchesAReferenceLoop) {
  for (int from : kDepths)
    for (int to : kDepths) {
      TDibIG b;
      MakeSample(b, from, 13, -6, static_cast<unsigned>(from * 100 + to));
      std::vector<TColorIG> before;
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) before.push_back(b.GetPixel(x, y));
      const bool ok = b.ConvertDepth(to);
      const bool supported = to >= 16;
      EXPECT_EQ(ok, supported) << from << " -> " << to;
      EXPECT_EQ(b.GetBitsPerPixel(), supported ? to : from);
      EXPECT_EQ(b.GetHeight(), -6);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) {
          TColorIG expected = before[y * 13 + x];
          if (b.GetBitsPerPixel() == 16) expected = ColourFrom565(Rgb565(expected));
          ASSERT_EQ(b.GetPixel(x, y), expected) << from << " -> " << to << " at " << x << "," << y;
        }
      if (to == 16) {
        EXPECT_NE(b.GetMasks(), nullptr);  // 16-bit data stays 5-6-5
      }
    }
}

// A 24-bit picture shown on the 16-bit screen is converted in its own memory:
// no second copy of its pixels is made (a map read whole was held twice, the
// new block filled while the old one still stood). Narrow and wide, odd widths
// (row padding), both row orders, and a map-sized one.
TEST(Bitmap, TwentyFourToSixteenBitsStaysInThePicturesOwnMemory) {
  const struct {
    int width, height;
  } cases[] = {{1, 1}, {13, 6}, {13, -6}, {2, 300}, {720, 720}, {721, -97}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    TDibIG b;
    MakeSample(b, 24, c.width, c.height, static_cast<unsigned>(c.width * 7 + c.height));
    const int rows = std::abs(c.height);
    std::vector<TColorIG> before;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x) before.push_back(b.GetPixel(x, y));
    const std::uint8_t* pixels = b.GetBits();
    ASSERT_TRUE(b.ConvertDepth(16));
    EXPECT_EQ(b.GetBits(), pixels);
    EXPECT_EQ(b.GetBitsPerPixel(), 16);
    EXPECT_EQ(b.GetHeight(), c.height);
    EXPECT_NE(b.GetMasks(), nullptr);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(b.GetPixel(x, y), ColourFrom565(Rgb565(before[static_cast<size_t>(y) * c.width + x])))
            << x << "," << y;
    // The padding word at an odd width's row end is no pixel: cleared.
    if (c.width % 2 != 0)
      for (int y = 0; y < rows; ++y) ASSERT_EQ(b.GetBits()[y * b.GetRowBytes() + 2 * c.width], 0) << y;
  }
}

// 16-bit pixels are 5-6-5 in every conversion, so colours survive 24 -> 16 -> 24
// within the precision of the 565 channels.
TEST(Bitmap, SixteenBitRoundTripKeepsColours) {
  TDibIG b;
  ASSERT_EQ(b.Create(64, 1, 24), 1);
  for (int x = 0; x < 64; ++x) b.SetPixel(x, 0, TColorIG(x * 4, 255 - x * 4, (x * 53) & 255));
  TDibIG original;
  ASSERT_EQ(original.CopyFrom(b), 1);
  ASSERT_TRUE(b.ConvertDepth(16));
  ASSERT_TRUE(b.ConvertDepth(24));
  for (int x = 0; x < 64; ++x) {
    const TColorIG a = original.GetPixel(x, 0), c = b.GetPixel(x, 0);
    EXPECT_EQ(c.red(), a.red() & 0xF8);
    EXPECT_EQ(c.green(), a.green() & 0xFC);
    EXPECT_EQ(c.blue(), a.blue() & 0xF8);
  }
  TDibIG word;
  ASSERT_EQ(word.Create(1, 1, 16), 1);
  word.SetPixelValue(0, 0, 0x7C00);  // 5-6-5: red 15, green 32
  ASSERT_TRUE(word.ConvertDepth(24));
  EXPECT_EQ(word.GetPixel(0, 0), TColorIG(0x78, 0x80, 0));
}

struct CountingFilter : TFiltroDib {
  int bits;
  int result;
  explicit CountingFilter(int b, int r) : bits(b), result(r) {}
  int Aplica(const TDibIG& source, TDibIG& destination, const std::vector<const TDibIG*>*) override {
    destination.Create(source.GetWidth(), source.GetHeight(), bits);
    destination.Fill(TColorIG::Green);
    return result;
  }
  int Bits_Salida(const TDibIG&) const override { return bits; }
};

TEST(Bitmap, FiltersReplaceThePixelsOnlyWhenTheyApplyAndSucceed) {
  TDibIG b;
  MakeSample(b, 16, 4, 4, 9);
  CountingFilter none(0, 1), failing(24, 0), good(24, 1);
  b.ApplyFilter(none);
  b.ApplyFilter(failing);
  EXPECT_EQ(b.GetBitsPerPixel(), 16);
  b.ApplyFilter(good);
  EXPECT_EQ(b.GetBitsPerPixel(), 24);
  EXPECT_EQ(b.GetPixel(3, 3), TColorIG::Green);
}

TEST(KitSurfaces, BindingConvertsOnceAndDescribesThePixels) {
  TDibIG b;
  MakeSample(b, 24, 15, -3, 5);
  const TColorIG key = TColorIG::Magenta;
  ASSERT_EQ(b.GetGapiSurface(&key), 1);
  EXPECT_EQ(b.GetBitsPerPixel(), 16);
  const CGapiSurfaceQJX* s = b.GetSurface16();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetPitch(), 16);  // stride 32 bytes
  EXPECT_EQ(s->GetWidth(), 15);
  EXPECT_EQ(s->GetHeight(), 3);
  EXPECT_EQ(s->Desc().flags1, 1u);
  EXPECT_EQ(s->Desc().flags2, 258u);
  EXPECT_EQ(s->Desc().byteSize, 96);
  EXPECT_EQ(s->GetColorKey(), 0xF81F);
  EXPECT_EQ(static_cast<const void*>(s->GetBuffer()), static_cast<const void*>(b.GetBits()));
  ASSERT_EQ(b.GetGapiSurface(), 1);  // again: nothing converted or bound anew
  EXPECT_EQ(b.GetSurface16(), s);

  TDibIG rgba;
  ASSERT_EQ(rgba.Create(2, 1, 32), 1);
  const std::uint8_t words[8] = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0};
  std::memcpy(rgba.GetBits(), words, 8);
  ASSERT_EQ(rgba.GetGapiSurface(), 1);
  ASSERT_NE(rgba.GetSurface32(), nullptr);
  EXPECT_EQ(rgba.GetSurface32()->GetPitch(), 2);
  // The surface reads the bytes as they are: binding leaves them alone.
  EXPECT_EQ(std::memcmp(rgba.GetBits(), words, 8), 0);
}

// A 1-bit bitmap is converted like the other table depths, so a bound surface
// always has pixels; an empty bitmap binds nothing and says so.
TEST(KitSurfaces, OneBitBitmapsAreConvertedAndEmptyOnesRefused) {
  const RGBQuadIG black_white[] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  TDibIG b;
  ASSERT_EQ(b.Create(9, 2, 1, 2, black_white), 1);
  b.SetPixelValue(8, 1, 1);
  ASSERT_EQ(b.GetGapiSurface(), 1);
  ASSERT_NE(b.GetSurface16(), nullptr);
  EXPECT_EQ(b.GetSurface16()->GetBuffer()[b.GetSurface16()->GetPitch() + 8], 0xFFFF);
  EXPECT_EQ(b.GetSurface16()->GetBuffer()[7], 0);
  TDibIG empty;
  EXPECT_EQ(empty.GetGapiSurface(), 0);
  EXPECT_EQ(empty.GetSurface16(), nullptr);
}

// A row-bytes override that claims more than the pixels hold binds nothing that
// could write past them.
TEST(KitSurfaces, OversizedRowOverrideIsNotBound) {
  TDibIG b;
  ASSERT_EQ(b.Create(8, 4, 16), 1);
  b.SetRowBytes(64);
  EXPECT_FALSE(b.RowsFit());
  EXPECT_EQ(b.GetGapiSurface(), 0);
  EXPECT_FALSE(b.GetMemoryDC()->CanDraw());
  b.SetRowBytes(-1);
  EXPECT_TRUE(b.RowsFit());
}

TEST(MemorySurfaces, EnsureKeepsTheBitmapWhileTheSizeStays) {
  MemoryDC dc;
  EXPECT_FALSE(dc.IsValid());
  EXPECT_EQ(dc.Pixels(), nullptr);
  ASSERT_TRUE(dc.Create(64, 32));
  EXPECT_EQ(dc.Width(), 64);
  EXPECT_EQ(dc.Pixels()[64 * 32 - 1], 0);
  dc.Pixels()[100] = 0xF800;
  EXPECT_EQ(dc.GetDC()->GetPixel(36, 1), TColorIG(0xF8, 0, 0));  // the canvas draws the same pixels

  ASSERT_TRUE(dc.Ensure(64, 32));
  EXPECT_EQ(dc.Pixels()[100], 0xF800);  // same bitmap, drawing kept
  ASSERT_TRUE(dc.Ensure(32, 64));
  EXPECT_EQ(dc.Height(), 64);
  EXPECT_EQ(dc.Pixels()[100], 0);  // a new, cleared bitmap

  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{MemoryDC::kMaxSide + 1, 1}}) {
    EXPECT_FALSE(dc.Create(w, h)) << w << "x" << h;
    EXPECT_FALSE(dc.IsValid());
    EXPECT_EQ(dc.Pixels(), nullptr);
  }
  ASSERT_TRUE(dc.Ensure(8, 8));
  dc.Release();
  EXPECT_FALSE(dc.IsValid());
  EXPECT_EQ(dc.Pixels(), nullptr);
}

// A bitmap refused (a size out of range here; out of memory alike) beeps into
// the program log, even where the program has not made its log yet, and never
// onto the terminal.
TEST(Bitmap, ARefusalBeepsIntoTheProgramLogNotOntoTheTerminal) {
  testing::internal::CaptureStderr();
  TDibIG b;
  EXPECT_EQ(b.Create(TDibIG::kMaxSide + 1, 7, 16), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::stringstream log;
  log << std::ifstream(ProgramLog().Path().Text(), std::ios::binary).rdbuf();
  EXPECT_NE(log.str().find("Beep 0: bitmap: size or depth out of range"), std::string::npos) << log.str();
}

}  // namespace
