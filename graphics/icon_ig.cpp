/*
 * Reads the first image of an icon file into a colour bitmap and a 1-bit mask. SetFile drops the
 * old images; ReadIconFile then checks the directory, loads the first entry's bytes and picks the
 * PNG or BMP reader by their signature. The readers fill bitmaps that ReadIconFile moves into the
 * first pair only once everything has succeeded, so a failed read leaves both pairs empty.
 */
#include "graphics/icon_ig.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib.h"
#include "graphics/png_codec.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"

namespace {

// Larger icon images are not symbols; their bytes are not read.
constexpr std::uint32_t kMaxImageBytes = 1 << 20;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, as a top byte of 128 or more shifted by 24 would not fit
// a signed int.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A 1-bit bitmap, 1 = transparent, the same size and row order as `colour`.
bool MakeMask(const TDibIG& colour, TDibIG& mask) {
  const RGBQuadIG table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  return mask.Create(colour.GetWidth(), colour.GetHeight(), 1, 2, table) == 1;
}

// The PNG form: the mask from the alpha channel.
bool ReadPngImage(const std::vector<std::uint8_t>& bytes, TDibIG& colour, TDibIG& mask) {
  DString error;
  if (!DecodePng(bytes.data(), bytes.size(), colour, error) || !MakeMask(colour, mask)) return false;
  // Only 32-bit pixels carry alpha; at other depths the mask stays as created. The cut is at half:
  // alpha 127 is marked transparent, 128 stays opaque.
  if (colour.GetBitsPerPixel() == 32) {
    const int rows = std::abs(colour.GetHeight());
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < colour.GetWidth(); ++x)
        if (colour.GetBits()[std::ptrdiff_t(colour.GetRowBytes()) * y + 4 * x + 3] < 128) mask.SetPixelValue(x, y, 1);
  }
  return true;
}

// The BMP form: the header's height halved, the colour rows read by the BMP
// reader, then the mask rows.
bool ReadBmpImage(std::vector<std::uint8_t>& bytes, TDibIG& colour, TDibIG& mask) {
  // Forty bytes are the BMP information header, so the height at offset 8 can be read and patched
  // below.
  if (bytes.size() < 40) return false;
  const std::int32_t height = static_cast<std::int32_t>(U32(bytes.data() + 8));
  // The height counts colour and mask rows together, so it must be even: 64 stands for a 32-row
  // image.
  if (height <= 0 || height % 2 != 0) return false;
  const std::uint32_t half = static_cast<std::uint32_t>(height / 2);
  std::memcpy(bytes.data() + 8, &half, 4);
  TFicheroQJXdatos file(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  DString error;
  if (!colour.ReadBMP(file, false, error) || !MakeMask(colour, mask)) return false;
  // The mask rows follow, bottom-up, each padded to 4 bytes; a file without
  // them leaves every pixel opaque.
  const int rows = static_cast<int>(half), stride = DibRowBytes(colour.GetWidth(), 1);
  // The BMP reader has consumed the colour rows, so the file position is where the mask begins. A
  // mask 32 pixels wide takes 4 bytes a row, 128 for 32 rows.
  const std::int64_t at = file.Tell();
  if (at + std::int64_t(stride) * rows > static_cast<std::int64_t>(bytes.size())) return true;
  std::memcpy(mask.GetBits(), bytes.data() + at, static_cast<std::size_t>(stride) * rows);
  return true;
}

}  // namespace

TIconIG::TIconIG() = default;

TIconIG::~TIconIG() { Free(); }

void TIconIG::Free() {
  for (Pair& p : pairs_) {
    p.colour.reset();
    p.mask.reset();
  }
  reserved_words_[0] = reserved_words_[1] = 0;
}

bool TIconIG::SetFile(const char* path) {
  Free();
  if (!path || !FileExists(path)) return false;
  // The reader's result is dropped on purpose: true tells only that the file exists, whether or
  // not it gave an image.
  if (HasExtension(path, "ico")) ReadIconFile(path);
  return true;
}

bool TIconIG::ReadIconFile(const char* path) {
  TFicheroQJX file;
  if (!file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) return false;
  std::uint8_t dir[6], entry[16];
  if (!file.ReadBlock(dir, 6) || U16(dir) != 0 || U16(dir + 2) != 1 || U16(dir + 4) == 0 || !file.ReadBlock(entry, 16))
    return false;
  const std::uint32_t size = U32(entry + 8), offset = U32(entry + 12);
  // At least 8 bytes are needed for the signature test below. The end is summed in 64 bits, since
  // a large offset plus the size could wrap round in 32 bits and pass.
  if (size < 8 || size > kMaxImageBytes || std::int64_t(offset) + size > file.Size() || !file.Seek(offset)) return false;
  std::vector<std::uint8_t> bytes(size);
  if (!file.ReadBlock(bytes.data(), size)) return false;
  auto colour = std::make_unique<TDibIG>(), mask = std::make_unique<TDibIG>();
  const bool png = std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
  if (!(png ? ReadPngImage(bytes, *colour, *mask) : ReadBmpImage(bytes, *colour, *mask))) return false;
  pairs_[0].colour = std::move(colour);
  pairs_[0].mask = std::move(mask);
  return true;
}
