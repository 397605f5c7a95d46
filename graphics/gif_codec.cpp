// The GIF decoder: a 16 KiB buffered byte reader, the block reader, the LZW
// decoder and the row writer.
#include "graphics/gif_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/dib.h"
#include "services/fichero.h"

namespace {

constexpr int kBufferSize = 16384;
constexpr int kMaxCodes = 4096;

// The file in 16 KiB pieces; -1 at the end.
class ByteReader {
 public:
  bool Open(const char* path) { return file_.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary); }
  int Byte() {
    if (pos_ == len_ && !Refill()) return -1;
    return buf_[pos_++];
  }
  // n bytes; false when the file ends first.
  bool Read(std::uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
      const int b = Byte();
      if (b < 0) return false;
      out[i] = static_cast<std::uint8_t>(b);
    }
    return true;
  }
  // Bytes of the file not read yet.
  std::int64_t Remaining() { return file_.Size() - file_.Tell() + (len_ - pos_); }
  // Skips data sub-blocks up to and including the empty one.
  void SkipSubBlocks() {
    for (int n = Byte(); n > 0; n = Byte())
      while (n-- > 0 && Byte() >= 0) {
      }
  }
  // The next byte of image data across sub-blocks; -1 at the block terminator
  // or the end of the file.
  int DataByte() {
    if (block_left_ == 0) {
      if (data_ended_) return -1;
      const int n = Byte();
      if (n <= 0) {
        data_ended_ = true;
        return -1;
      }
      block_left_ = n;
    }
    --block_left_;
    const int b = Byte();
    if (b < 0) data_ended_ = true, block_left_ = 0;
    return b;
  }

 private:
  bool Refill() {
    const std::int64_t at = file_.Tell();
    file_.ReadBlock(buf_, kBufferSize);
    len_ = static_cast<int>(file_.Tell() - at);
    pos_ = 0;
    return len_ > 0;
  }
  TFicheroQJX file_;
  std::uint8_t buf_[kBufferSize];
  int pos_ = 0, len_ = 0;
  int block_left_ = 0;
  bool data_ended_ = false;
};

// Where decoded pixels go: rows of one byte per pixel, packed into the bitmap
// as each row ends, in the order of the interlace passes when there are any.
class RowWriter {
 public:
  RowWriter(TDibIG& target, int width, int height, int bits, bool interlaced)
      : target_(target), width_(width), height_(height), bits_(bits), interlaced_(interlaced) {
    if (bits_ != 8) buffer_.resize(width_ + 1);
    StartRow();
  }
  // Room left in the current row, and where it starts.
  int Left() const { return done_ ? 0 : width_ - filled_; }
  std::uint8_t* Cursor() { return row_ + filled_; }
  // n pixels were written at the cursor; false once every row is written.
  bool Advance(int n) {
    filled_ += n;
    pixels_ += n;
    if (filled_ < width_) return true;
    StoreRow(width_);
    NextRow();
    return !done_;
  }
  // The last row as far as it came.
  void Finish() {
    if (!done_ && filled_ > 0) StoreRow(filled_);
  }
  long long Pixels() const { return pixels_; }

 private:
  void StartRow() {
    filled_ = 0;
    row_ = bits_ == 8 ? MemoryRow() : buffer_.data();
  }
  std::uint8_t* MemoryRow() { return target_.GetBits() + std::ptrdiff_t(target_.GetRowBytes()) * (height_ - 1 - y_); }
  void StoreRow(int n) {
    if (bits_ == 8) return;
    std::uint8_t* out = MemoryRow();
    const int per_byte = 8 / bits_, mask = (1 << bits_) - 1;
    std::memset(out, 0, static_cast<std::size_t>((n * bits_ + 7) / 8));
    for (int x = 0; x < n; ++x)
      out[x / per_byte] |= static_cast<std::uint8_t>((row_[x] & mask) << (8 - bits_ * (x % per_byte + 1)));
  }
  void NextRow() {
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    if (!interlaced_) {
      done_ = ++y_ >= height_;
    } else {
      y_ += kStep[pass_];
      while (y_ >= height_ && ++pass_ < 4) y_ = kStart[pass_];
      done_ = pass_ >= 4;
    }
    if (!done_) StartRow();
  }

  TDibIG& target_;
  int width_, height_, bits_;
  bool interlaced_;
  std::vector<std::uint8_t> buffer_;
  std::uint8_t* row_ = nullptr;
  int y_ = 0, pass_ = 0, filled_ = 0;
  bool done_ = false;
  long long pixels_ = 0;
};

// The LZW tables (about 33 KB with the string stack), one set per decoding.
struct LzwTables {
  std::uint16_t prefix[kMaxCodes];
  std::uint16_t length[kMaxCodes];
  std::uint8_t suffix[kMaxCodes];
  std::uint8_t first[kMaxCodes];
  std::uint8_t stack[kMaxCodes + 1];
};

class LzwDecoder {
 public:
  LzwDecoder(LzwTables& t, RowWriter& out) : t_(t), out_(out) {}

  // Decodes one image's data; false for a minimum code size outside 2..9.
  bool DecodificaLZW(ByteReader& in) {
    const int min_size = in.Byte();
    if (min_size < 2 || min_size > 9) return false;
    const int clear = 1 << min_size, end = clear + 1;
    for (int i = 0; i < clear; ++i) {
      t_.suffix[i] = t_.first[i] = static_cast<std::uint8_t>(i);
      t_.length[i] = 1;
      t_.prefix[i] = 0;
    }
    int width = min_size + 1, next = clear + 2, prev = -1;
    std::uint32_t acc = 0;
    int bits = 0;
    for (;;) {
      while (bits < width) {
        const int b = in.DataByte();
        if (b < 0) return true;
        acc |= std::uint32_t(b) << bits;
        bits += 8;
      }
      int code = static_cast<int>(acc & ((1u << width) - 1));
      acc >>= width;
      bits -= width;
      if (code == clear) {
        width = min_size + 1, next = clear + 2, prev = -1;
        continue;
      }
      if (code == end) return true;
      if (prev < 0) {
        // The first code after a clear is output as it is.
        if (code >= next) code = 0;
        if (!Emit(code)) return true;
        prev = code;
        continue;
      }
      bool more;
      if (code < next) {
        more = Emit(code);
        if (next < kMaxCodes) Add(next++, prev, t_.first[code]);
      } else {
        // The string not yet in the table (and any code beyond it): the previous
        // string followed by its own first byte.
        if (code > next) ++out_of_table_codes;
        if (next < kMaxCodes) {
          Add(next, prev, t_.first[prev]);
          code = next++;
          more = Emit(code);
        } else {
          more = Emit(prev) && EmitByte(t_.first[prev]);
          code = prev;
        }
      }
      if (!more) return true;
      prev = code;
      if (next == (1 << width) && width < 12) ++width;
    }
  }

  long long out_of_table_codes = 0;

 private:
  void Add(int code, int prefix, std::uint8_t suffix) {
    t_.prefix[code] = static_cast<std::uint16_t>(prefix);
    t_.suffix[code] = suffix;
    t_.first[code] = t_.first[prefix];
    t_.length[code] = static_cast<std::uint16_t>(t_.length[prefix] + 1);
  }
  // Writes the string of a code; false once every row is written.
  bool Emit(int code) {
    const int n = t_.length[code];
    if (n <= out_.Left()) {
      std::uint8_t* p = out_.Cursor() + n - 1;
      for (int c = code, i = 0; i < n; ++i, c = t_.prefix[c]) *p-- = t_.suffix[c];
      return out_.Advance(n);
    }
    // Across the end of a row: the string reversed into the stack first.
    for (int c = code, i = n - 1; i >= 0; --i, c = t_.prefix[c]) t_.stack[i] = t_.suffix[c];
    for (int i = 0; i < n;) {
      const int piece = std::min(n - i, out_.Left());
      if (piece <= 0) return false;
      std::memcpy(out_.Cursor(), t_.stack + i, static_cast<std::size_t>(piece));
      i += piece;
      if (!out_.Advance(piece)) return false;
    }
    return true;
  }
  bool EmitByte(std::uint8_t b) {
    if (out_.Left() <= 0) return false;
    *out_.Cursor() = b;
    return out_.Advance(1);
  }

  LzwTables& t_;
  RowWriter& out_;
};

struct ColourTable {
  int size = 0;  // working size, also without a table
  bool present = false;
  std::uint8_t rgb[256 * 3] = {};
};

bool ReadTable(ByteReader& in, ColourTable& t, int exponent) {
  t.size = 2 << exponent;
  t.present = true;
  return in.Read(t.rgb, 3 * t.size);
}

// The bitmap's colour table: the file's, widened with white when a transparent
// index is set.
std::vector<RGBQuadIG> BitmapTable(const ColourTable& t, bool transparent) {
  std::vector<RGBQuadIG> out;
  for (int i = 0; i < t.size; ++i) out.push_back({t.rgb[3 * i + 2], t.rgb[3 * i + 1], t.rgb[3 * i], 0});
  if (!transparent) return out;
  const RGBQuadIG white{255, 255, 255, 0};
  const bool had_white = std::find(out.begin(), out.end(), white) != out.end();
  if (out.size() == 256 && !had_white) out[255] = white;
  out.resize(256, white);
  return out;
}

enum class ImageResult { kRead, kNoImage, kNoBitmap };

// Whether `bytes` of LZW data could make `pixels` pixels at all: each code of
// at least 3 bits adds one string, at most one pixel longer than the string
// before and at most 4096 pixels long. Large pictures claimed by a few bytes
// are refused before their memory is taken (a damaged or hostile header);
// files cut short keep far more than this bound.
bool Plausible(std::int64_t pixels, std::int64_t bytes) {
  constexpr std::int64_t kAlwaysAccepted = 1 << 22;
  const std::int64_t codes = bytes * 8 / 3 + 1;
  return pixels <= kAlwaysAccepted || pixels <= std::min(codes * (codes + 1) / 2, codes * kMaxCodes);
}

ImageResult ReadImage(ByteReader& in, ColourTable table, int transparent, TDibIG& target) {
  std::uint8_t d[9];
  if (!in.Read(d, 9)) return ImageResult::kNoImage;
  const int width = d[4] | d[5] << 8, height = d[6] | d[7] << 8;
  if ((d[8] & 0x80) && !ReadTable(in, table, d[8] & 7)) return ImageResult::kNoImage;
  if (width == 0 || height == 0 || !Plausible(std::int64_t(width) * height, in.Remaining()))
    return ImageResult::kNoImage;
  // A side the bitmap cannot hold is this file's error, not a failure to report aloud.
  if (width > TDibIG::kMaxSide || height > TDibIG::kMaxSide) return ImageResult::kNoBitmap;
  const int bits = table.size < 3 ? 1 : table.size < 17 ? 4 : 8;
  if (table.present) {
    const std::vector<RGBQuadIG> entries = BitmapTable(table, transparent >= 0);
    if (!target.Create(width, height, bits, static_cast<int>(entries.size()), entries.data())) return ImageResult::kNoBitmap;
  } else if (!target.Create(width, height, bits)) {
    return ImageResult::kNoBitmap;
  }
  auto tables = std::make_unique<LzwTables>();
  RowWriter rows(target, width, height, bits, (d[8] & 0x40) != 0);
  LzwDecoder decoder(*tables, rows);
  const bool decoded = decoder.DecodificaLZW(in);
  rows.Finish();
  return decoded && rows.Pixels() > 0 ? ImageResult::kRead : ImageResult::kNoImage;
}

}  // namespace

int LeeGIF(const char* path, TDibIG& target, DString& error) {
  target.Free();
  const DString name(path ? path : "");
  auto in = std::make_unique<ByteReader>();
  if (name.IsEmpty() || !in->Open(name.Text())) {
    error = "Error opening gif:";
    error += name;
    return 0;
  }
  std::uint8_t header[13];
  if (!in->Read(header, 13) || std::memcmp(header, "GIF8", 4) != 0) {
    error = "Error 2 opening gif";
    error += name;
    return 0;
  }
  ColourTable table;
  table.size = 2 << (header[10] & 7);
  if ((header[10] & 0x80) && !ReadTable(*in, table, header[10] & 7)) table.present = false;
  int transparent = -1;
  ImageResult result = ImageResult::kNoImage;
  for (int b = in->Byte(); b == 0x21 || b == 0x2C; b = in->Byte()) {
    if (b == 0x2C) {
      result = ReadImage(*in, table, transparent, target);
      break;
    }
    const int label = in->Byte();
    if (label < 0) break;
    if (label == 0xF9) {
      std::uint8_t g[4];
      if (in->Byte() != 4 || !in->Read(g, 4)) break;
      if (g[0] & 1) transparent = g[3];
    }
    in->SkipSubBlocks();
  }
  if (result == ImageResult::kRead) return 1;
  target.Free();
  error = result == ImageResult::kNoBitmap ? "Error 3 opening gif" : "Error 4 opening gif (no image):";
  error += name;
  return 0;
}
