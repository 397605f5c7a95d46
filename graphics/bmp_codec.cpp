// The BMP reader of TDibIG and the header probe.
#include "graphics/bmp_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/little_endian.h"
#include "graphics/dib.h"
#include "graphics/read_progress.h"
#include "graphics/rgb565.h"
#include "services/fichero.h"

namespace {

constexpr std::uint16_t kBmpMagic = 0x4D42;  // "BM"
constexpr int kProgressStep = 10000;

std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(LeU32(p)); }

bool ReadExact(TFicheroQJX& file, void* data, std::int64_t n) {
  const std::int64_t at = file.Tell();
  return file.ReadBlock(data, n) && file.Tell() - at == n;
}

// The info header from its bytes after the size field (8 or 36 of them); the
// OS/2 core header becomes a Windows header with the other fields 0.
BitmapInfoHeader ParseInfoHeader(std::uint32_t size, const std::uint8_t* b) {
  BitmapInfoHeader h;
  h.size = 40;
  if (size == 12) {
    h.width = LeU16(b);
    h.height = LeU16(b + 2);
    h.planes = LeU16(b + 4);
    h.bitCount = LeU16(b + 6);
    return h;
  }
  h.width = I32(b);
  h.height = I32(b + 4);
  h.planes = LeU16(b + 8);
  h.bitCount = LeU16(b + 10);
  h.compression = LeU32(b + 12);
  h.sizeImage = LeU32(b + 16);
  h.xPelsPerMeter = I32(b + 20);
  h.yPelsPerMeter = I32(b + 24);
  h.clrUsed = LeU32(b + 28);
  h.clrImportant = LeU32(b + 32);
  return h;
}

// A channel of bit-field pixels: where it sits and how wide it is.
struct Channel {
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t mask) {
    if (!mask) return;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
  }
  // The channel as 8 bits, its top bits kept (the program's colour rule).
  int Value8(std::uint32_t pixel) const {
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel >> shift) & ((1u << std::min(bits, 31)) - 1);
    return bits >= 8 ? static_cast<int>(v >> (bits - 8)) : static_cast<int>(v << (8 - bits));
  }
};

// 16-bit pixels of any masks become RGB565 in place.
void To565(std::uint8_t* pixels, std::int64_t rows, int stride, int width, const std::uint32_t masks[3]) {
  if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) return;
  const Channel r(masks[0]), g(masks[1]), b(masks[2]);
  for (std::int64_t y = 0; y < rows; ++y) {
    std::uint8_t* p = pixels + y * stride;
    for (int x = 0; x < width; ++x, p += 2) {
      const std::uint32_t v = LeU16(p);
      const std::uint16_t w = Rgb565(r.Value8(v), g.Value8(v), b.Value8(v));
      p[0] = static_cast<std::uint8_t>(w);
      p[1] = static_cast<std::uint8_t>(w >> 8);
    }
  }
}

// 32-bit pixels of any masks become blue, green, red bytes in place (the
// fourth byte is kept when no mask uses it).
void ToBgr32(std::uint8_t* pixels, std::int64_t rows, int stride, int width, const std::uint32_t masks[3]) {
  if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) return;
  const Channel r(masks[0]), g(masks[1]), b(masks[2]);
  for (std::int64_t y = 0; y < rows; ++y) {
    std::uint8_t* p = pixels + y * stride;
    for (int x = 0; x < width; ++x, p += 4) {
      const std::uint32_t v = LeU32(p);
      p[0] = static_cast<std::uint8_t>(b.Value8(v));
      p[1] = static_cast<std::uint8_t>(g.Value8(v));
      p[2] = static_cast<std::uint8_t>(r.Value8(v));
    }
  }
}

bool Fail(DString& error, const char* part) {
  error = "Error reading the BMP file.";
  error += part;
  return false;
}

// The pixel bytes straight into the bitmap, in steps when progress is followed.
bool ReadPixels(TFicheroQJX& file, std::uint8_t* out, std::int64_t n, ReadProgress* progress) {
  if (!progress) return ReadExact(file, out, n);
  progress->total = n;
  progress->done = 0;
  for (std::int64_t done = 0; done < n;) {
    if (progress->cancel) return false;
    const std::int64_t piece = std::min<std::int64_t>(kProgressStep, n - done);
    if (!ReadExact(file, out + done, piece)) return false;
    done += piece;
    progress->done = done;
  }
  return true;
}

}  // namespace

bool TDibIG::LoadFile(const char* path, DString& error, ReadProgress* progress) {
  Free();
  TFicheroQJX file;
  if (!path || !file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = "Error: File not found: ";
    error += path ? path : "";
    return false;
  }
  return ReadBMP(file, true, error, progress);
}

bool TDibIG::ReadBMP(TFicheroQJX& file, bool fileHeader, DString& error, ReadProgress* progress) {
  Free();
  const std::int64_t start = file.Tell();
  std::uint32_t pixel_offset = 0;
  std::uint8_t b[40];
  if (fileHeader) {
    if (!ReadExact(file, b, 14) || LeU16(b) != kBmpMagic) return Fail(error, " 1");
    pixel_offset = LeU32(b + 10);
  }
  if (!ReadExact(file, b, 4)) return Fail(error, " 2");
  const std::uint32_t header_size = LeU32(b);
  if (header_size != 12 && header_size != 40) return Fail(error, " 3");
  if (!ReadExact(file, b, header_size - 4)) return Fail(error, " Invalid PM 1.x DIB Header");
  TDibInfo info;
  BitmapInfoHeader& h = info.header;
  h = ParseInfoHeader(header_size, b);
  if (h.planes != 1) return Fail(error, "Invalid number of planes in DIB");
  const int bits = h.bitCount;
  const int table_size = PaletteSizeForBits(bits);
  if (table_size < 0) return Fail(error, "Could not read DIB color table");
  // Only plain and bit-field pixels are read: the stored size of compressed
  // data says nothing about the bitmap it would fill.
  const bool bitfields = h.compression == kBiBitfields;
  if ((h.compression != kBiRgb && !bitfields) || (bitfields && bits != 16 && bits != 32))
    return Fail(error, " Unsupported compression (only uncompressed and bit-field BMP files are read)");
  const std::int64_t rows = std::abs(std::int64_t(h.height));
  if (h.width <= 0 || h.width > kMaxSide || rows == 0 || rows > kMaxSide)
    return Fail(error, " Invalid image size");
  const std::int64_t image_bytes = std::int64_t(DibRowBytes(h.width, bits)) * rows;
  h.sizeImage = static_cast<std::uint32_t>(image_bytes);

  // The table as stored: colours used, or the depth's size when 0. A table longer
  // than the depth can index is read up to that length and the rest skipped.
  const std::int64_t stored_entries = h.clrUsed ? h.clrUsed : table_size;
  const std::int64_t kept_entries = bits <= 8 ? std::min<std::int64_t>(stored_entries, table_size) : 0;
  h.clrUsed = static_cast<std::uint32_t>(bits <= 8 ? kept_entries : 0);
  std::uint32_t file_masks[3] = {0, 0, 0};
  if (bitfields) {
    if (!ReadExact(file, b, 12)) return Fail(error, "Could not read DIB color table");
    for (int i = 0; i < 3; ++i) file_masks[i] = LeU32(b + 4 * i);
  } else if (bits == 16) {
    file_masks[0] = 0x7C00, file_masks[1] = 0x03E0, file_masks[2] = 0x001F;
  } else if (bits == 32) {
    file_masks[0] = 0xFF0000, file_masks[1] = 0xFF00, file_masks[2] = 0xFF;
  }
  const int entry_bytes = header_size == 12 ? 3 : 4;
  for (std::int64_t i = 0; i < kept_entries; ++i) {
    if (!ReadExact(file, b, entry_bytes)) return Fail(error, "Could not read DIB color table");
    info.colours.push_back({b[0], b[1], b[2], 0});
  }
  if (stored_entries > kept_entries &&
      (file.Tell() + (stored_entries - kept_entries) * entry_bytes > file.Size() ||
       !file.Skip((stored_entries - kept_entries) * entry_bytes)))
    return Fail(error, "Could not read DIB color table");
  // The bitmap keeps 16-bit pixels as RGB565 and 32-bit ones as blue, green, red.
  if (bits == 16) {
    h.compression = kBiBitfields;
    info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
  } else if (bits == 32 && bitfields) {
    info.masks[0] = 0xFF0000, info.masks[1] = 0xFF00, info.masks[2] = 0xFF;
  }

  if (pixel_offset != 0 && start + pixel_offset > file.Tell() && !file.Seek(start + pixel_offset))
    return Fail(error, "Could not read DIB bits");
  // A file too short for its pixels is refused before the memory is taken.
  if (file.Size() - file.Tell() < image_bytes) return Fail(error, "Could not read DIB bits");
  // Every byte of the pixels (row padding too) comes from the file: not cleared
  // first. A read that stops leaves no bitmap of bytes never written.
  if (!CreateFromInfo(info, false)) return Fail(error, "  Error alocating memory for the bitmap.");
  if (!ReadPixels(file, GetBits(), image_bytes, progress)) {
    Free();
    return Fail(error, "Could not read DIB bits");
  }
  if (bits == 16) To565(GetBits(), rows, GetRowBytes(), h.width, file_masks);
  if (bits == 32) ToBgr32(GetBits(), rows, GetRowBytes(), h.width, file_masks);
  return true;
}

bool ReadBMPSize(const char* path, int& width, int& height, int& bits) {
  TFicheroQJX file;
  if (!path || !file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) return false;
  std::uint8_t b[40] = {};
  if (!ReadExact(file, b, 18) || LeU16(b) != kBmpMagic) return false;
  const std::uint32_t size = LeU32(b + 14);
  if (size != 12 && size != 40) return false;
  if (!ReadExact(file, b, size == 12 ? 8 : 12)) return false;
  const BitmapInfoHeader h = ParseInfoHeader(size, b);
  width = h.width;
  height = h.height;
  bits = h.bitCount;
  return true;
}
