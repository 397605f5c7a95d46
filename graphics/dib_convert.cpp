// TDibIG::ConvertDepth: every depth to 16, 24 or 32 bits, a row at a time through
// a temporary bitmap that then takes the place of the old pixels (24 to 16 bits
// in place, TDibIG::Become565InPlace).
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/dib.h"
#include "graphics/rgb565.h"

namespace {

// One row of source pixels as blue, green, red and fourth bytes.
void DecodeRow(const TDibIG& dib, const std::uint8_t* row, int width, std::vector<RGBQuadIG>& out) {
  const int bits = dib.GetBitsPerPixel();
  out.resize(width);
  switch (bits) {
    case 16:
      for (int x = 0; x < width; ++x) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        const TColorIG c = ColourFrom565(v);
        out[x] = {c.blue(), c.green(), c.red(), 0};
      }
      return;
    case 24:
      for (int x = 0; x < width; ++x) out[x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
      return;
    case 32:
      for (int x = 0; x < width; ++x) out[x] = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
      return;
    default: {
      const int per_byte = 8 / bits, mask = (1 << bits) - 1;
      for (int x = 0; x < width; ++x) {
        const int shift = 8 - bits * (x % per_byte + 1);
        const RGBQuadIG* entry = dib.GetColourEntry((row[x / per_byte] >> shift) & mask);
        out[x] = entry ? *entry : RGBQuadIG();
      }
    }
  }
}

void EncodeRow(const std::vector<RGBQuadIG>& in, int bits, std::uint8_t* row) {
  const int width = static_cast<int>(in.size());
  if (bits == 16) {
    for (int x = 0; x < width; ++x) {
      const std::uint16_t v = Rgb565(in[x].red, in[x].green, in[x].blue);
      std::memcpy(row + 2 * x, &v, 2);
    }
  } else if (bits == 24) {
    for (int x = 0; x < width; ++x) {
      row[3 * x] = in[x].blue;
      row[3 * x + 1] = in[x].green;
      row[3 * x + 2] = in[x].red;
    }
  } else {
    std::memcpy(row, in.data(), 4 * in.size());
  }
}

}  // namespace

bool TDibIG::ConvertDepth(int bits) {
  if (IsEmpty() || (bits != 16 && bits != 24 && bits != 32)) return false;
  if (GetBitsPerPixel() == bits) return true;
  // 24 to 16 bits, the pictures' usual way to the screen: in the pixels' own memory.
  if (bits == 16 && Become565InPlace()) return true;
  TDibIG converted;
  // Each row is written whole below: not cleared first.
  if (!converted.CreateForOverwrite(GetWidth(), GetHeight(), bits)) return false;
  const int width = GetWidth(), rows = std::abs(GetHeight());
  const int source_bytes = DibRowBytes(width, GetBitsPerPixel());
  std::vector<RGBQuadIG> line;
  // 24 to 16 bits, the pictures' usual way to the screen: straight, with vector instructions.
  const bool straight = GetBitsPerPixel() == 24 && bits == 16;
  int y = 0;
  for (; y < rows; ++y) {
    if (std::int64_t(GetRowBytes()) * y + source_bytes > pixel_bytes_) break;
    if (straight) {
      Bgr24To565(RowAddress(y), converted.RowAddress(y), width);
      continue;
    }
    DecodeRow(*this, RowAddress(y), width, line);
    EncodeRow(line, bits, converted.RowAddress(y));
  }
  // Rows the pixels do not reach are black.
  for (; y < rows; ++y) std::memset(converted.RowAddress(y), 0, static_cast<std::size_t>(converted.GetRowBytes()));
  TakeOver(converted);
  return true;
}

void TDibIG::CopyTo565(std::uint16_t* out, int width, int height, int stride) const {
  if (IsEmpty() || out == nullptr) return;
  const int rows = std::min(height, std::abs(GetHeight()));
  const int source_bytes = DibRowBytes(GetWidth(), GetBitsPerPixel());
  std::vector<RGBQuadIG> line;
  for (int y = 0; y < rows; ++y) {
    const int memory_row = IsTopDown() ? y : std::abs(GetHeight()) - 1 - y;
    if (std::int64_t(GetRowBytes()) * memory_row + source_bytes > pixel_bytes_) continue;
    if (GetBitsPerPixel() == 24) {
      Bgr24To565(RowAddress(memory_row), reinterpret_cast<std::uint8_t*>(out + std::int64_t(y) * stride),
                 std::min(width, GetWidth()));
      continue;
    }
    DecodeRow(*this, RowAddress(memory_row), GetWidth(), line);
    line.resize(static_cast<std::size_t>(std::min(width, GetWidth())));
    EncodeRow(line, 16, reinterpret_cast<std::uint8_t*>(out + std::int64_t(y) * stride));
  }
}
