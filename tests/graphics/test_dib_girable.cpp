// Rotatable images: the key colour of BMP symbols, icons with their masks, the
// turned copy kept per 0.02 radian, and drawing unturned when turning fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "graphics/dib_girable.h"
#include "graphics/icon_ig.h"
#include "graphics/kit_surfaces.h"
#include "tests/graphics/image_fixtures.h"

namespace {

using imagetest::ImagePath;

TEST(DibIGGirable, BmpSymbolTakesItsKeyFromTheBottomRightPixel) {
  TDibIGGirable g;
  DString error;
  ASSERT_TRUE(g.Load(ImagePath("symbol_magenta.bmp").c_str(), error)) << error.Text();
  EXPECT_EQ(g.Key(), TColorIG(255, 0, 255));
  EXPECT_EQ(g.Key().Value(), 0x00FF00FFu);
  TDibIG* dib = g.GetDib();
  EXPECT_EQ(dib->GetBitsPerPixel(), 16);
  EXPECT_TRUE(dib->IsTopDown());
  EXPECT_EQ(g.GetWidth(), 9);
  EXPECT_EQ(g.GetSignedHeight(), -5);
  EXPECT_EQ(g.GetHeight(), 5);
  EXPECT_EQ(dib->GetPixel(0, 0), TColorIG(248, 252, 248));  // top-left white as RGB565
  ASSERT_NE(dib->GetSurface16(), nullptr);
  EXPECT_EQ(dib->GetSurface16()->GetColorKey(), 0xF81F);
  EXPECT_TRUE(g.Mask().IsEmpty());

  // Other extensions load nothing and leave the text alone.
  TDibIGGirable other;
  DString untouched("before");
  EXPECT_FALSE(other.Load(ImagePath("symbol_magenta.png").c_str(), untouched));
  EXPECT_EQ(untouched, "before");
  EXPECT_TRUE(other.GetDib()->IsEmpty());
  // A reader failure gives the reader's text.
  EXPECT_FALSE(other.Load(ImagePath("bmp_rle8.bmp").c_str(), error));
  EXPECT_EQ(std::string(error.Text()).rfind("Error reading the BMP file.", 0), 0u);
}

TEST(DibIGGirable, TurnedCopyIsKeptWithin002Radian) {
  TDibIGGirable g;
  DString error;
  ASSERT_TRUE(g.Load(ImagePath("symbol_magenta.bmp").c_str(), error));
  // Near 0 on a fresh image: no copy.
  EXPECT_TRUE(g.Rotate(0.015));
  EXPECT_FALSE(g.HasRotatedCopy());
  TDibIG* const image = g.GetDib();

  ASSERT_TRUE(g.Rotate(0.5));
  ASSERT_TRUE(g.HasRotatedCopy());
  TDibIG* const turned = g.GetDib();
  EXPECT_NE(turned, image);
  EXPECT_EQ(g.GetWidth(), 11);  // ceil(9 cos 0.5 + 5 sin 0.5)
  EXPECT_EQ(turned->GetSurface16()->GetColorKey(), 0xF81F);
  // 0.51 is within the step: the same copy.
  EXPECT_TRUE(g.Rotate(0.51));
  EXPECT_EQ(g.GetDib(), turned);
  EXPECT_DOUBLE_EQ(g.Angle(), 0.5);
  // Back to 0 drops the copy; 0.51 then makes a new one.
  EXPECT_TRUE(g.Rotate(0.0));
  EXPECT_FALSE(g.HasRotatedCopy());
  EXPECT_EQ(g.GetDib(), image);
  EXPECT_TRUE(g.Rotate(0.51));
  EXPECT_TRUE(g.HasRotatedCopy());
  EXPECT_DOUBLE_EQ(g.Angle(), 0.51);
}

// A copy that cannot be made is dropped: the image is drawn unturned instead
// of not at all.
TEST(DibIGGirable, FailedTurnDrawsTheImageUnturned) {
  TDibIGGirable g;
  EXPECT_FALSE(g.Rotate(0.5));
  EXPECT_FALSE(g.HasRotatedCopy());
  EXPECT_EQ(g.GetDib()->IsEmpty(), true);
  EXPECT_EQ(g.GetWidth(), 0);
}

TEST(DibIGGirable, IconsDrawWithTheirMaskAsKey) {
  for (const char* name : {"icon_32.ico", "icon_4.ico"}) {
    SCOPED_TRACE(name);
    TDibIGGirable g;
    DString error;
    ASSERT_TRUE(g.Load(ImagePath(name).c_str(), error));
    TDibIG* dib = g.GetDib();
    ASSERT_EQ(dib->GetWidth(), 16);
    EXPECT_EQ(dib->GetHeight(), -16);
    EXPECT_EQ(g.Key(), TDibIGGirable::kIconKey);
    EXPECT_EQ(dib->GetPixel(0, 0), TColorIG(32, 64, 192));
    EXPECT_EQ(dib->GetPixel(5, 4), TColorIG(248, 224, 0));
    EXPECT_EQ(dib->GetPixel(15, 15), TColorIG(248, 0, 248));  // transparent corner
    EXPECT_EQ(dib->GetPixel(12, 15), TColorIG(32, 64, 192));
    EXPECT_EQ(g.Mask().GetPixelValue(14, 14), 1);
    EXPECT_EQ(g.Mask().GetPixelValue(1, 1), 0);
  }
}

TEST(IconIG, SetFileNeedsAFileAndKeepsTheHandle) {
  TIconIG icon;
  EXPECT_FALSE(icon.SetFile(ImagePath("").c_str()));  // a folder
  EXPECT_FALSE(icon.SetFile(ImagePath("missing.ico").c_str()));
  ASSERT_TRUE(icon.SetFile(ImagePath("icon_32.ico").c_str()));
  ASSERT_NE(icon.Colour(0), nullptr);
  EXPECT_EQ(icon.Colour(1), nullptr);
  EXPECT_EQ(icon.GetHandle(), 0);
  // A file that exists but holds no icon: true, and no images.
  ASSERT_TRUE(icon.SetFile(ImagePath("bmp_24.ppm").c_str()));
  EXPECT_EQ(icon.Colour(0), nullptr);
  const std::string scratch = testenv::ScratchDir() + "not_an_icon.ico";
  imagetest::WriteBytes(scratch, imagetest::FileBytes(ImagePath("bmp_24.bmp")));
  ASSERT_TRUE(icon.SetFile(scratch.c_str()));
  EXPECT_EQ(icon.Colour(0), nullptr);
  TDibIGGirable g;
  DString error;
  EXPECT_FALSE(g.Load(scratch.c_str(), error));
}

// The outcome of loading one damaged icon: an image whose transparent pixels
// (by its mask of the same size) hold the key, or nothing at all.
void ExpectCleanIcon(bool loaded, TDibIGGirable& g) {
  TDibIG* dib = g.GetDib();
  if (!loaded) {
    EXPECT_TRUE(dib->IsEmpty());
    EXPECT_TRUE(g.Mask().IsEmpty());
    return;
  }
  ASSERT_FALSE(dib->IsEmpty());
  ASSERT_EQ(g.Mask().GetWidth(), dib->GetWidth());
  ASSERT_EQ(std::abs(g.Mask().GetHeight()), std::abs(dib->GetHeight()));
  for (int y = 0; y < std::abs(dib->GetHeight()); ++y)
    for (int x = 0; x < dib->GetWidth(); ++x)
      if (g.Mask().GetPixelValue(x, y)) {
        ASSERT_EQ(dib->GetPixel(x, y), TColorIG(248, 0, 248)) << x << "," << y;
      }
}

// Every prefix of an icon file, and single damaged bytes in its directory and
// headers, load or fail without touching memory they should not, and leave
// either a whole image with its mask or nothing. A prefix that loads means the
// image data was all there: every longer one loads too.
TEST(IconIG, DamagedIconFilesLoadWholeOrNotAtAll) {
  const std::string scratch = testenv::ScratchDir() + "icon_fuzz.ico";
  for (const char* name : {"icon_32.ico", "icon_4.ico"}) {
    SCOPED_TRACE(name);
    const std::string bytes = imagetest::FileBytes(ImagePath(name));
    bool loaded_before = false;
    for (std::size_t n = 0; n <= bytes.size(); n += 1 + n / 8) {
      SCOPED_TRACE(n);
      imagetest::WriteBytes(scratch, bytes.substr(0, n));
      TDibIGGirable g;
      DString error;
      const bool loaded = g.Load(scratch.c_str(), error);
      ExpectCleanIcon(loaded, g);
      if (loaded_before) {
        EXPECT_TRUE(loaded);
      }
      loaded_before = loaded_before || loaded;
    }
    for (std::size_t i = 0; i < 70; i += 2)
      for (int v : {0x00, 0xFF}) {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(v);
        imagetest::WriteBytes(scratch, damaged);
        TDibIGGirable g;
        DString error;
        ExpectCleanIcon(g.Load(scratch.c_str(), error), g);
      }
  }
}

}  // namespace
