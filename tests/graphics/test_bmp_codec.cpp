// BMP files: every depth and header ImageMagick writes, compared with its own
// decode of the same files; damaged and hostile files refused with their texts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/bmp_codec.h"
#include "graphics/dib.h"
#include "graphics/read_progress.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "tests/common/golden.h"
#include "tests/graphics/image_fixtures.h"

namespace {

using imagetest::ImagePath;

TEST(BmpFile, DecodesLikeImageMagick) {
  const struct {
    const char* name;
    int bits;          // depth of the bitmap after reading
    int colours;       // colour-table entries
    bool top_down;
  } cases[] = {
      {"bmp_os2_24", 24, 0, false}, {"bmp_os2_8", 8, 256, false}, {"bmp_1", 1, 2, false},
      {"bmp_4", 4, 16, false},      {"bmp_8", 8, 256, false},    {"bmp_16_565", 16, 0, false},
      {"bmp_16_555", 16, 0, false}, {"bmp_16_plain", 16, 0, false}, {"bmp_24", 24, 0, false},
      {"bmp_24_topdown", 24, 0, true}, {"bmp_32", 32, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ImagePath(std::string(c.name) + ".bmp");
    TDibIG b;
    DString error;
    ASSERT_TRUE(b.LoadFile(path.c_str(), error)) << error.Text();
    const imagetest::RgbPicture ref = imagetest::ReadPpm(ImagePath(std::string(c.name) + ".ppm"));
    ASSERT_EQ(ref.width, 13);
    EXPECT_EQ(b.GetWidth(), ref.width);
    EXPECT_EQ(std::abs(b.GetHeight()), ref.height);
    EXPECT_EQ(b.IsTopDown(), c.top_down);
    EXPECT_EQ(b.GetBitsPerPixel(), c.bits);
    if (c.colours) {
      EXPECT_EQ(b.GetColourCount(), c.colours);
    }
    int differing = 0;
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x) {
        const TColorIG ours = golden::ScreenPixel(b, x, y), theirs = ref.At(x, y);
        // 16-bit channels (5 bits in these files) are kept as their top bits;
        // ImageMagick widens them.
        const bool same = c.bits == 16 ? (ours.Value() & 0xF8F8F8) == (theirs.Value() & 0xF8F8F8) : ours == theirs;
        if (!same && differing++ < 3)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << ours.Value() << " instead of "
                        << theirs.Value();
      }
    // The header probe agrees with the reader.
    int w = 0, h = 0, bits = 0;
    ASSERT_TRUE(ReadBMPSize(path.c_str(), w, h, bits));
    EXPECT_EQ(w, 13);
    EXPECT_EQ(h, c.top_down ? -7 : 7);
  }
}

TEST(BmpFile, RefusesDamagedAndHostileFiles) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"bmp_bad_magic.bmp", "Error reading the BMP file. 1"},
      {"bmp_bad_header108.bmp", "Error reading the BMP file. 3"},
      {"bmp_bad_short_header.bmp", "Error reading the BMP file. Invalid PM 1.x DIB Header"},
      {"bmp_bad_planes.bmp", "Error reading the BMP file.Invalid number of planes in DIB"},
      {"bmp_bad_short_table.bmp", "Error reading the BMP file.Could not read DIB color table"},
      {"bmp_bad_colours.bmp", "Error reading the BMP file.Could not read DIB color table"},
      {"bmp_bad_bits.bmp", "Error reading the BMP file.Could not read DIB color table"},
      {"bmp_bad_short_pixels.bmp", "Error reading the BMP file.Could not read DIB bits"},
      // 30000 x 30000 pixels claimed by a 334-byte file: refused before any
      // memory is taken.
      {"bmp_bad_huge.bmp", "Error reading the BMP file.Could not read DIB bits"},
      {"bmp_bad_width.bmp", "Error reading the BMP file. Invalid image size"},
      {"bmp_bad_height_min.bmp", "Error reading the BMP file. Invalid image size"},
      {"bmp_rle8.bmp",
       "Error reading the BMP file. Unsupported compression (only uncompressed and bit-field BMP files are read)"},
      {"bmp_bad_bitfields24.bmp",
       "Error reading the BMP file. Unsupported compression (only uncompressed and bit-field BMP files are read)"},
      {"missing.bmp", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ImagePath(c.name);
    TDibIG b;
    DString error;
    EXPECT_FALSE(b.LoadFile(path.c_str(), error));
    EXPECT_EQ(error, c.text ? DString(c.text) : DString("Error: File not found: ") + path.c_str());
    EXPECT_TRUE(b.IsEmpty());
  }
  int w, h, bits;
  EXPECT_FALSE(ReadBMPSize(ImagePath("bmp_bad_magic.bmp").c_str(), w, h, bits));
  EXPECT_FALSE(ReadBMPSize(ImagePath("bmp_bad_header108.bmp").c_str(), w, h, bits));
  EXPECT_FALSE(ReadBMPSize(ImagePath("missing.bmp").c_str(), w, h, bits));
}

// Every prefix of a file fails cleanly, and so does every single damaged byte
// of its headers (run under ASan: nothing read or written out of bounds). The
// copies are read from memory.
TEST(BmpFile, TruncatedAndCorruptedCopiesNeverCrash) {
  auto read = [](const std::string& bytes) {
    TFicheroQJXdatos file(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    TDibIG b;
    DString error;
    return b.ReadBMP(file, true, error);
  };
  for (const char* name : {"bmp_8.bmp", "bmp_16_565.bmp", "bmp_os2_8.bmp"}) {
    const std::string bytes = imagetest::FileBytes(ImagePath(name));
    ASSERT_TRUE(read(bytes)) << name;
    for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(read(bytes.substr(0, n))) << name << " cut at " << n;
    for (std::size_t i = 0; i < 70 && i < bytes.size(); ++i)
      for (int v : {0x00, 0x7F, 0x80, 0xFF}) {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(v);
        read(damaged);
      }
  }
}

// 32-bit bit fields in another channel order (red in the low byte) and 16-bit
// 4-4-4 fields: the bitmap keeps its own layouts.
TEST(BmpFile, BitFieldsOfAnyOrder) {
  auto le32 = [](std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  auto file = [&](int bits, const std::uint32_t masks[3], const std::string& pixels) {
    std::string b = "BM";
    le32(b, 0);
    le32(b, 0);
    le32(b, 14 + 40 + 12);
    le32(b, 40);
    le32(b, 2);  // width
    le32(b, 1);  // height
    b += std::string("\x01\x00", 2) + static_cast<char>(bits) + '\0';
    le32(b, 3);  // bit fields
    for (int i = 0; i < 5; ++i) le32(b, 0);
    for (int i = 0; i < 3; ++i) le32(b, masks[i]);
    return b + pixels;
  };
  const std::uint32_t rgba[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
  const std::string p32 = file(32, rgba, std::string("\x10\x20\x30\x00\xF0\xE0\xD0\x00", 8));
  TFicheroQJXdatos f32(TFicheroQJX::kRead | TFicheroQJX::kBinary, p32.data(), static_cast<std::int64_t>(p32.size()));
  TDibIG b;
  DString error;
  ASSERT_TRUE(b.ReadBMP(f32, true, error)) << error.Text();
  EXPECT_EQ(b.GetPixel(0, 0), TColorIG(0x10, 0x20, 0x30));
  EXPECT_EQ(b.GetPixel(1, 0), TColorIG(0xF0, 0xE0, 0xD0));
  const std::uint32_t x444[3] = {0x0F00, 0x00F0, 0x000F};
  const std::string p16 = file(16, x444, std::string("\x5A\x0F\xFF\x0F", 4));
  TFicheroQJXdatos f16(TFicheroQJX::kRead | TFicheroQJX::kBinary, p16.data(), static_cast<std::int64_t>(p16.size()));
  ASSERT_TRUE(b.ReadBMP(f16, true, error)) << error.Text();
  EXPECT_EQ(b.GetPixel(0, 0), TColorIG(0xF0, 0x50, 0xA0));
  EXPECT_EQ(b.GetPixel(1, 0), TColorIG(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(b.GetMasks()[0], 0xF800u);
}

TEST(BmpFile, ProgressAndCancel) {
  const std::string path = ImagePath("bmp_24.bmp");
  ReadProgress progress;
  TDibIG b;
  DString error;
  ASSERT_TRUE(b.LoadFile(path.c_str(), error, &progress));
  EXPECT_EQ(progress.total.load(), b.GetImageBytes());
  EXPECT_EQ(progress.done.load(), progress.total.load());
  progress.cancel = true;
  EXPECT_FALSE(b.LoadFile(path.c_str(), error, &progress));
  EXPECT_EQ(error, "Error reading the BMP file.Could not read DIB bits");
  // Nothing half read is left: the pixels are not cleared before the read.
  EXPECT_TRUE(b.IsEmpty());
}

// A file without a file header (as embedded in icons) read from an open file.
TEST(BmpFile, ReadsFromAnOpenFileWithoutFileHeader) {
  const std::string bytes = imagetest::FileBytes(ImagePath("bmp_4.bmp"));
  const std::string scratch = testenv::ScratchDir() + "bmp_headerless.dib";
  imagetest::WriteBytes(scratch, "xyz" + bytes.substr(14));
  TFicheroQJX file;
  ASSERT_TRUE(file.Abre(scratch.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  ASSERT_TRUE(file.Skip(3));
  TDibIG b, reference;
  DString error;
  ASSERT_TRUE(b.ReadBMP(file, false, error)) << error.Text();
  ASSERT_TRUE(reference.LoadFile(ImagePath("bmp_4.bmp").c_str(), error));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(b.GetPixel(x, y), reference.GetPixel(x, y));
}

}  // namespace
