// GIF files: ImageMagick's files of every table size, interlaced, transparent
// and with two images, compared with its own decode; damaged files fail or
// stop cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/fatal.h"
#include "graphics/dib.h"
#include "graphics/gif_codec.h"
#include "tests/common/golden.h"
#include "tests/graphics/image_fixtures.h"

namespace {

using imagetest::ImagePath;

TEST(GifFile, DecodesLikeImageMagick) {
  const struct {
    const char* name;
    int width, height, bits, colours;
  } cases[] = {
      {"gif_2", 32, 16, 1, 2},
      {"gif_16", 32, 16, 4, 16},
      {"gif_256", 32, 16, 8, 256},
      {"gif_interlaced", 13, 10, 8, 64},
      {"gif_2_transparent", 32, 16, 1, 256},
      {"gif_256_transparent", 32, 16, 8, 256},
      {"gif_two_frames", 32, 16, 4, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDibIG b;
    DString error;
    ASSERT_EQ(LeeGIF(ImagePath(std::string(c.name) + ".gif").c_str(), b, error), 1) << error.Text();
    EXPECT_EQ(b.GetWidth(), c.width);
    EXPECT_EQ(b.GetHeight(), c.height);  // bottom-up
    EXPECT_EQ(b.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(b.GetColourCount(), c.colours);
    const imagetest::RgbPicture ref = imagetest::ReadPpm(ImagePath(std::string(c.name) + ".ppm"));
    ASSERT_EQ(ref.width, c.width);
    int differing = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) {
        const TColorIG ours = golden::ScreenPixel(b, x, y), theirs = ref.At(x, y);
        if (ours != theirs && differing++ < 3)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << ours.Value() << " instead of "
                        << theirs.Value();
      }
  }
}

TEST(GifFile, TransparencyWidensTheTableWithWhite) {
  TDibIG b;
  DString error;
  ASSERT_EQ(LeeGIF(ImagePath("gif_2_transparent.gif").c_str(), b, error), 1);
  const RGBQuadIG white{255, 255, 255, 0};
  for (int i = 2; i < 256; ++i) ASSERT_EQ(*b.GetColourEntry(i), white) << i;
  TDibIG plain;
  ASSERT_EQ(LeeGIF(ImagePath("gif_2.gif").c_str(), plain, error), 1);
  EXPECT_EQ(plain.GetColourCount(), 2);
  // A full table without white gets white in its last entry.
  ASSERT_EQ(LeeGIF(ImagePath("gif_256_transparent.gif").c_str(), b, error), 1);
  EXPECT_EQ(*b.GetColourEntry(255), white);
  ASSERT_EQ(LeeGIF(ImagePath("gif_256.gif").c_str(), plain, error), 1);
  EXPECT_NE(*plain.GetColourEntry(255), white);
}

TEST(GifFile, FailuresAndDamagedData) {
  const std::string dir = ImagePath("");
  const struct {
    const char* name;
    int result;
    const char* text;  // followed by the path
  } cases[] = {
      {"missing.gif", 0, "Error opening gif:"},
      {"gif_bad_signature.gif", 0, "Error 2 opening gif"},
      // Nothing to show is no success.
      {"gif_bad_trailer_only.gif", 0, "Error 4 opening gif (no image):"},
      {"gif_bad_code_size.gif", 0, "Error 4 opening gif (no image):"},
      {"gif_bad_cut_descriptor.gif", 0, "Error 4 opening gif (no image):"},
      // 900 million pixels from 5 bytes of data: refused before the memory is taken.
      {"gif_bad_huge.gif", 0, "Error 4 opening gif (no image):"},
      // Part of an image is an image.
      {"gif_cut_data.gif", 1, nullptr},
      {"gif_bad_lzw.gif", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDibIG b;
    DString error;
    EXPECT_EQ(LeeGIF((dir + c.name).c_str(), b, error), c.result);
    if (c.text) {
      EXPECT_EQ(error, DString(c.text) + (dir + c.name).c_str());
      EXPECT_TRUE(b.IsEmpty());
    }
  }
  // The cut file keeps the rows it reached: the top rows equal the whole file's.
  TDibIG cut, whole;
  DString error;
  ASSERT_EQ(LeeGIF((dir + "gif_cut_data.gif").c_str(), cut, error), 1);
  ASSERT_EQ(LeeGIF((dir + "gif_16.gif").c_str(), whole, error), 1);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(golden::ScreenPixel(cut, x, 0), golden::ScreenPixel(whole, x, 0));
  EXPECT_EQ(cut.GetPixelValue(5, 0), 0);  // the last memory row (image bottom) was not reached
}

// An image wider than a bitmap can be is this file's error, given as the
// reader's text: nothing is written to the program log.
TEST(GifFile, ASideBeyondTheBitmapLimitFailsQuietly) {
  static std::string logged;
  logged.clear();
  const ProgramLogWriter previous = SetProgramLogWriter([](const char* line) { logged += line; });
  const std::string bytes = std::string("GIF89a") + std::string("\x40\x9C\x01\x00\x80\x00\x00", 7) +
                            std::string("\x00\x00\x00\xFF\xFF\xFF", 6) +
                            std::string("\x2C\x00\x00\x00\x00\x40\x9C\x01\x00\x00", 10) +
                            std::string("\x02\x02\x4C\x01\x00\x3B", 6);
  const std::string path = testenv::ScratchDir() + "gif_40000_wide.gif";
  imagetest::WriteBytes(path, bytes);
  TDibIG b;
  DString error;
  EXPECT_EQ(LeeGIF(path.c_str(), b, error), 0);
  SetProgramLogWriter(previous);
  EXPECT_EQ(error, DString("Error 3 opening gif") + path.c_str());
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(logged, "");
}

// The outcome of one damaged file: a bitmap and no error text, or an empty
// bitmap and one of the decoder's texts naming the file.
void ExpectCleanOutcome(int result, const TDibIG& b, const DString& error, const std::string& path) {
  if (result == 1) {
    EXPECT_FALSE(b.IsEmpty());
    return;
  }
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(b.IsEmpty());
  const std::string text = error.Text();
  bool known = false;
  for (const char* start : {"Error 2 opening gif", "Error 3 opening gif", "Error 4 opening gif (no image):"})
    known = known || text == start + path;
  EXPECT_TRUE(known) << text;
}

// Every prefix and many single-byte damages of real files: no crash, no read
// or write out of bounds (run under ASan), and a clean outcome. A file cut in
// its image data is a success, as is every longer cut; without only its trailer
// it decodes as the whole file.
TEST(GifFile, TruncatedAndCorruptedCopiesFailCleanlyOrKeepWhatWasRead) {
  const std::string scratch = testenv::ScratchDir() + "gif_fuzz.gif";
  for (const char* name : {"gif_256.gif", "gif_interlaced.gif", "gif_2_transparent.gif"}) {
    SCOPED_TRACE(name);
    const std::string bytes = imagetest::FileBytes(ImagePath(name));
    ASSERT_EQ(bytes.back(), ';');
    TDibIG whole;
    DString error;
    ASSERT_EQ(LeeGIF(ImagePath(name).c_str(), whole, error), 1);
    bool decoded_before = false;
    std::size_t first_success = 0;
    for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 16) {
      SCOPED_TRACE(n);
      imagetest::WriteBytes(scratch, bytes.substr(0, n));
      TDibIG b;
      const int result = LeeGIF(scratch.c_str(), b, error);
      ExpectCleanOutcome(result, b, error, scratch);
      if (result == 1) {
        EXPECT_EQ(b.GetWidth(), whole.GetWidth());
        EXPECT_EQ(b.GetHeight(), whole.GetHeight());
        if (!decoded_before) first_success = n;
        decoded_before = true;
      } else {
        EXPECT_FALSE(decoded_before) << "a longer cut than " << first_success << " failed";
      }
    }
    EXPECT_TRUE(decoded_before) << "no cut in the image data decoded";
    EXPECT_LT(first_success, bytes.size() - 1);
    imagetest::WriteBytes(scratch, bytes.substr(0, bytes.size() - 1));
    TDibIG no_trailer;
    ASSERT_EQ(LeeGIF(scratch.c_str(), no_trailer, error), 1);
    for (int y = 0; y < std::abs(whole.GetHeight()); ++y)
      for (int x = 0; x < whole.GetWidth(); ++x)
        ASSERT_EQ(golden::ScreenPixel(no_trailer, x, y), golden::ScreenPixel(whole, x, y)) << x << "," << y;
    unsigned seed = 7;
    for (int k = 0; k < 60; ++k) {
      std::string damaged = bytes;
      seed = seed * 1103515245u + 12345u;
      damaged[13 + (seed >> 8) % (bytes.size() - 13)] = static_cast<char>(seed >> 24);
      imagetest::WriteBytes(scratch, damaged);
      TDibIG b;
      ExpectCleanOutcome(LeeGIF(scratch.c_str(), b, error), b, error, scratch);
    }
  }
}

}  // namespace
