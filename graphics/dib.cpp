/*
 * Holds a bitmap in memory as two allocations, a header block with masks and palette and an array
 * of padded pixel rows, and reads, writes, converts and copies it. New bitmaps are made in
 * CreateFromInfo, which drops the old contents before it checks the new size. Flips and filters
 * build a second bitmap and take it over, while the change from 24 to 16 bits rewrites the rows
 * where they lie. The canvas and surfaces are made on demand and bound to this object, so a change
 * of layout or owner must drop or rebind them.
 */
#include "graphics/dib.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/beep.h"
#include "graphics/canvas.h"
#include "graphics/kit_surfaces.h"
#include "graphics/rgb565.h"
#include "platform/memory_status.h"

// A null block_ means there is no bitmap; the getters then answer 0 or null.
struct TDibIG::HeaderBlock {
  BitmapInfoHeader header;
  bool hasMasks = false;
  std::uint32_t masks[3] = {0, 0, 0};
  std::vector<RGBQuadIG> colours;
};

// Rounds a row up to whole 32-bit words. Ten pixels of 24 bits are 240 bits: (240 + 31) >> 5 = 8
// words, 32 bytes for 30 of pixels.
int DibRowBytes(int width, int bits) { return static_cast<int>(((std::int64_t(width) * bits + 31) >> 5) * 4); }

// 0 means a depth without a palette and -1 a depth not handled here. Two bits falls under -1,
// which is why CreateTableSize treats it apart.
int PaletteSizeForBits(int bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: return -1;
  }
}

namespace {

// Entries of the table that Create gives a depth (2 bits included).
int CreateTableSize(int bits) { return bits == 2 ? 4 : PaletteSizeForBits(bits) > 0 ? PaletteSizeForBits(bits) : 0; }

bool ValidDepth(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

TDibIG::TDibIG() = default;

TDibIG::~TDibIG() { Free(); }

int TDibIG::GetWidth() const { return block_ ? block_->header.width : 0; }
int TDibIG::GetHeight() const { return block_ ? block_->header.height : 0; }
int TDibIG::GetBitsPerPixel() const { return block_ ? block_->header.bitCount : 0; }
const BitmapInfoHeader* TDibIG::GetHeader() const { return block_ ? &block_->header : nullptr; }
const std::uint32_t* TDibIG::GetMasks() const { return block_ && block_->hasMasks ? block_->masks : nullptr; }

// The pointer leads into the live table and is no longer valid once the bitmap is freed, recreated
// or given other colours.
const RGBQuadIG* TDibIG::GetColourEntry(int i) const {
  if (!block_ || i < 0 || i >= static_cast<int>(block_->colours.size())) return nullptr;
  return &block_->colours[i];
}

void TDibIG::SetColourEntry(int i, const RGBQuadIG& entry) {
  if (block_ && i >= 0 && i < static_cast<int>(block_->colours.size())) block_->colours[i] = entry;
}

void TDibIG::FreeSurfaces() {
  surface16_.reset();
  surface32_.reset();
}

// Surfaces and canvas go first, as they are bound to the pixels released after them. May be called
// on an empty bitmap. The row-bytes override is left as it is.
void TDibIG::Free() {
  FreeSurfaces();
  memory_dc_.reset();
  block_.reset();
  pixels_.reset();
  pixel_bytes_ = 0;
  colour_count_ = 0;
}

// The base bitmap has no source to read a region from, so it reports 0.
int TDibIG::ReadRegion(const RectI&, RectI&, TParamsLeeRaster*) { return 0; }

void TDibIG::SetPelsPerMeter(int x, int y) {
  if (!block_) return;
  block_->header.xPelsPerMeter = x;
  block_->header.yPelsPerMeter = y;
}

// The override changes the distance between rows, not their content: GetImageBytes still counts
// rows at their normal padded length.
int TDibIG::GetRowBytes() const {
  if (row_bytes_override_ > 0) return row_bytes_override_;
  return DibRowBytes(GetWidth(), GetBitsPerPixel());
}

std::int64_t TDibIG::GetImageBytes() const {
  return std::int64_t(DibRowBytes(GetWidth(), GetBitsPerPixel())) * std::abs(GetHeight());
}

bool TDibIG::RowsFit() const {
  const int rows = std::abs(GetHeight());
  if (!pixels_ || rows == 0) return false;
  // The last row needs its own bytes but not a full stride: 3 rows of 40 bytes at a stride of 100
  // need 240, not 300.
  return std::int64_t(GetRowBytes()) * (rows - 1) + DibRowBytes(GetWidth(), GetBitsPerPixel()) <= pixel_bytes_ &&
         GetRowBytes() >= DibRowBytes(GetWidth(), GetBitsPerPixel());
}

// Leaves out the row padding, unlike GetImageBytes: 10 by 3 at 24 bits is 90 bytes here and 96
// there.
std::int64_t TDibIG::GetSizeBytes() const {
  return std::int64_t(std::abs(GetHeight())) * GetBitsPerPixel() * GetWidth() / 8;
}

namespace {

TDibInfo InfoFor(int width, int height, int bits, int count, const RGBQuadIG* entries) {
  TDibInfo info;
  BitmapInfoHeader& h = info.header;
  h.width = width;
  h.height = height;
  h.bitCount = static_cast<std::uint16_t>(bits);
  h.sizeImage = static_cast<std::uint32_t>(((std::int64_t(width) * bits + 31) & ~31) / 8 * std::abs(std::int64_t(height)));
  h.clrUsed = static_cast<std::uint32_t>(CreateTableSize(bits));
  // The masks state the 5-6-5 layout that Rgb565 and ColourFrom565 use for 16-bit pixels.
  if (bits == 16) {
    h.compression = kBiBitfields;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
  } else if (bits <= 8) {
    // A given palette sets the table length. Without one the index itself is the grey level, so 4
    // bits gives greys 0 to 15 and just 8 bits reaches 255.
    if (entries && count > 0) {
      h.clrUsed = static_cast<std::uint32_t>(count);
      for (int i = 0; i < count; ++i) info.colours.push_back({entries[i].blue, entries[i].green, entries[i].red, 0});
    } else {
      for (int i = 0; i < static_cast<int>(h.clrUsed); ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        info.colours.push_back({v, v, v, 0});
      }
    }
  }
  return info;
}

}  // namespace

// A bitmap of the same size, orientation and depth is kept as it is: its pixels are not cleared
// and `entries` is ignored. Otherwise the entries are copied before the old bitmap is freed, so
// they may come from its own palette.
int TDibIG::Create(int width, int height, int bits, int count, const RGBQuadIG* entries) {
  if (block_ && width == GetWidth() && height == GetHeight() && bits == GetBitsPerPixel()) return 1;
  return CreateFromInfo(InfoFor(width, height, bits, count, entries));
}

// Like Create, but new pixels start undefined, so the caller must write all of them.
int TDibIG::CreateForOverwrite(int width, int height, int bits, int count, const RGBQuadIG* entries) {
  if (block_ && width == GetWidth() && height == GetHeight() && bits == GetBitsPerPixel()) return 1;
  return CreateFromInfo(InfoFor(width, height, bits, count, entries), false);
}

// The old bitmap goes first, so old and new are not held together, and any failure leaves this
// object empty.
int TDibIG::CreateFromInfo(const TDibInfo& info, bool cleared) {
  Free();
  const BitmapInfoHeader& h = info.header;
  const int bits = h.bitCount;
  // Widened before abs, since the most negative int has no positive counterpart.
  const std::int64_t rows = std::abs(std::int64_t(h.height));
  if (h.width <= 0 || h.width > kMaxSide || rows <= 0 || rows > kMaxSide || !ValidDepth(bits) ||
      (bits <= 8 && h.clrUsed > 256)) {
    MessageBeepIG(0, "bitmap: size or depth out of range");
    return 0;
  }
  const std::int64_t rowBytes = DibRowBytes(h.width, bits);
  const std::int64_t bytes = rowBytes * rows;
  // nothrow turns a failed allocation into a null pointer, which is reported below together with a
  // failed header block.
  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[bytes]);
  // A large picture: fewer, larger pages, asked for before anything touches it.
  platform::HintLargePages(pixels.get(), static_cast<std::size_t>(bytes));
  // Written whole next (cleared here, or by the caller).
  if (pixels) platform::PrepareForWrite(pixels.get(), static_cast<std::size_t>(bytes));
  if (pixels && cleared) std::memset(pixels.get(), 0, static_cast<std::size_t>(bytes));
  // Pixels the caller writes are left as they come; the padding at each row's
  // end is no pixel, so it is cleared here (files and copies carry it).
  const std::int64_t written = (std::int64_t(h.width) * bits + 7) / 8;
  if (pixels && !cleared && written < rowBytes)
    for (std::int64_t y = 0; y < rows; ++y)
      std::memset(pixels.get() + y * rowBytes + written, 0, static_cast<std::size_t>(rowBytes - written));
  std::unique_ptr<HeaderBlock> block(new (std::nothrow) HeaderBlock);
  // Both allocations are checked before either is installed, so the object is not left with a
  // header but no pixels.
  if (!pixels || !block) {
    MessageBeepIG(0, "bitmap: out of memory");
    return 0;
  }
  block->header = h;
  block->hasMasks = h.compression == kBiBitfields;
  if (block->hasMasks) std::memcpy(block->masks, info.masks, sizeof block->masks);
  // A clrUsed of 0 means the full table for a palette depth. The resize then cuts or pads the
  // given colours to that count, so the table's size agrees with colour_count_.
  const int used = h.clrUsed ? static_cast<int>(h.clrUsed) : (bits <= 8 ? CreateTableSize(bits) : 0);
  block->colours = info.colours;
  block->colours.resize(used);
  colour_count_ = used;
  block_ = std::move(block);
  pixels_ = std::move(pixels);
  pixel_bytes_ = bytes;
  return 1;
}

// The argument is ignored. The canvas belongs to the bitmap and is reused by later calls; the
// pointer must not outlive Free or a change of layout.
Canvas* TDibIG::GetMemoryDC(const Canvas*) {
  if (!block_) return nullptr;
  if (!memory_dc_) {
    memory_dc_ = std::make_unique<Canvas>();
    memory_dc_->Bind(this);
  }
  return memory_dc_.get();
}

std::vector<RGBQuadIG> TDibIG::GetPalette(int& count) const {
  count = 0;
  std::vector<RGBQuadIG> out;
  if (!block_) return out;
  // Above 8 bits the channel masks come back as three entries, each split into bytes from the
  // lowest up: 0xF800 has 0xF8 in green. `count` stays 0, which tells them from real colours.
  if (GetBitsPerPixel() > 8) {
    if (block_->hasMasks) {
      for (std::uint32_t m : block_->masks)
        out.push_back({static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8),
                       static_cast<std::uint8_t>(m >> 16), static_cast<std::uint8_t>(m >> 24)});
    }
    return out;
  }
  out = block_->colours;
  count = static_cast<int>(out.size());
  return out;
}

bool TDibIG::InBounds(int x, int y) const {
  if (!pixels_ || x < 0 || y < 0 || x >= GetWidth() || y >= std::abs(GetHeight())) return false;
  // A row-bytes override may claim more than was allocated: never read past it.
  const std::int64_t end = std::int64_t(GetRowBytes()) * y + (std::int64_t(x + 1) * GetBitsPerPixel() + 7) / 8;
  return end <= pixel_bytes_;
}

// Gives the stored index or 565 word. Depths of 24 and 32 bits yield 0; GetPixel reads those bytes
// itself.
int TDibIG::GetPixelValue(int x, int y) const {
  if (!InBounds(x, y)) return 0;
  const std::uint8_t* row = RowAddress(y);
  switch (GetBitsPerPixel()) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // The leftmost pixel sits in the highest bits. At 2 bits, x 5 is in byte 1 with a shift of 6 -
    // 2 = 4.
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    case 16: {
      std::uint16_t v;
      // Copied as bytes, so the read depends on neither alignment nor the array's type.
      std::memcpy(&v, row + 2 * x, 2);
      return v;
    }
    default: return 0;
  }
}

void TDibIG::SetPixelValue(int x, int y, int value) {
  if (!InBounds(x, y)) return;
  std::uint8_t* row = RowAddress(y);
  switch (GetBitsPerPixel()) {
    case 1: {
      const int bit = 7 - (x & 7);
      // Clears the pixel's own bits, then sets them from the masked value, so neighbours in the
      // same byte survive and excess high bits are dropped.
      row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1 << bit)) | ((value & 1) << bit));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * (x & 3);
      row[x >> 2] = static_cast<std::uint8_t>((row[x >> 2] & ~(3 << shift)) | ((value & 3) << shift));
      break;
    }
    case 4:
      if (x & 1)
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
      else
        row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      break;
    case 8: row[x] = static_cast<std::uint8_t>(value); break;
    case 16: {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(row + 2 * x, &v, 2);
      break;
    }
    default: break;
  }
}

TColorIG TDibIG::GetPixel(int x, int y) const {
  if (!InBounds(x, y)) return TColorIG();
  const int bits = GetBitsPerPixel();
  if (bits == 16) return ColourFrom565(static_cast<std::uint16_t>(GetPixelValue(x, y)));
  if (bits == 24 || bits == 32) {
    // Bytes are stored blue, green, red; at 32 bits the fourth is skipped.
    const std::uint8_t* p = RowAddress(y) + x * (bits / 8);
    return TColorIG(p[2], p[1], p[0]);
  }
  const RGBQuadIG* entry = GetColourEntry(GetPixelValue(x, y));
  return entry ? entry->Colour() : TColorIG();
}

void TDibIG::SetPixel(int x, int y, TColorIG colour) {
  if (!InBounds(x, y)) return;
  const int bits = GetBitsPerPixel();
  if (bits == 16) {
    SetPixelValue(x, y, Rgb565(colour));
  } else if (bits == 24 || bits == 32) {
    std::uint8_t* p = RowAddress(y) + x * (bits / 8);
    // At 32 bits the fourth byte keeps its value.
    p[0] = colour.blue();
    p[1] = colour.green();
    p[2] = colour.red();
  } else {
    SetPixelValue(x, y, PaletteIndexOf(colour, true));
  }
}

// An exact match wins, the lowest index among duplicates. Without `nearest` a missing colour gives
// 0, the same answer as a match on entry 0. With no table, black is 0 and other colours are 1.
int TDibIG::PaletteIndexOf(TColorIG colour, bool nearest) const {
  if (!block_ || block_->colours.empty()) return colour.Value() != 0 ? 1 : 0;
  const auto& table = block_->colours;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].red == colour.red() && table[i].green == colour.green() && table[i].blue == colour.blue())
      return static_cast<int>(i);
  if (!nearest) return 0;
  int best = 0, best_distance = 1 << 30;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Distance is the sum of the channel differences, at most 765, so the first entry beats the
    // starting value. The strict comparison keeps the lower index on a tie.
    const int d = std::abs(table[i].red - colour.red()) + std::abs(table[i].green - colour.green()) +
                  std::abs(table[i].blue - colour.blue());
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void TDibIG::Fill(TColorIG colour) {
  if (!pixels_) return;
  const int bits = GetBitsPerPixel(), width = GetWidth(), rows = std::abs(GetHeight());
  const int stride = GetRowBytes();
  // Needs a full stride for the last row as well, because the 16-bit path writes through to the
  // end of it.
  if (std::int64_t(stride) * rows > pixel_bytes_) return;
  if (bits == 16) {
    const std::uint16_t v = Rgb565(colour);
    auto* words = reinterpret_cast<std::uint16_t*>(pixels_.get());
    // Counts whole strides, so row padding takes the colour too.
    const std::int64_t n = std::int64_t(stride) * rows / 2;
    for (std::int64_t i = 0; i < n; ++i) words[i] = v;
    return;
  }
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = RowAddress(y);
    if (bits == 32) {
      const std::uint32_t v = colour.Value();
      for (int x = 0; x < width; ++x) std::memcpy(row + 4 * x, &v, 4);
    } else if (bits == 24) {
      for (int x = 0; x < width; ++x) {
        row[3 * x] = colour.blue();
        row[3 * x + 1] = colour.green();
        row[3 * x + 2] = colour.red();
      }
    } else {
      int index = PaletteIndexOf(colour, true);
      if (index < 0) index = 0;
      for (int x = 0; x < width; ++x) SetPixelValue(x, y, index);
    }
  }
}

// The 16-bit and 32-bit surfaces are not exchanged; TakeOver deals with them.
void TDibIG::Swap(TDibIG& other) {
  std::swap(block_, other.block_);
  std::swap(pixels_, other.pixels_);
  std::swap(pixel_bytes_, other.pixel_bytes_);
  std::swap(colour_count_, other.colour_count_);
  std::swap(row_bytes_override_, other.row_bytes_override_);
  std::swap(memory_dc_, other.memory_dc_);
  // Each canvas stays with its pixels and learns its new owner.
  if (memory_dc_) memory_dc_->Bind(this);
  if (other.memory_dc_) other.memory_dc_->Bind(&other);
}

// Surfaces made before the swap were bound to the pixels just handed over, so they are dropped.
// Then `other` is emptied, which releases the old picture.
void TDibIG::TakeOver(TDibIG& other) {
  Swap(other);
  FreeSurfaces();
  other.Free();
}

// Each 16-bit row is two thirds of its 24-bit row, so row y written from its
// start ends before source row y + 1 begins: converted from the top, a row
// lands only over rows already read and over its own bytes, which (in the first
// rows, where the two meet) are read from a copy first. The picture is never
// held twice and no fresh memory is touched; the pages past the new end go back.
bool TDibIG::Become565InPlace() {
  // Refuses, with nothing changed, unless the bitmap is 24-bit with normally spaced rows that are
  // all present.
  if (!block_ || GetBitsPerPixel() != 24 || row_bytes_override_ > 0 || !RowsFit()) return false;
  const int width = GetWidth();
  const std::int64_t rows = std::abs(GetHeight());
  const std::int64_t from = DibRowBytes(width, 24), to = DibRowBytes(width, 16), used = 2 * std::int64_t(width);
  std::vector<std::uint8_t> copy;
  for (std::int64_t y = 0; y < rows; ++y) {
    const std::uint8_t* in = pixels_.get() + y * from;
    std::uint8_t* out = pixels_.get() + y * to;
    // For width 5 the rows shrink from 16 to 12 bytes, 10 of them used. Row 2 would end at 34,
    // past its source at 32, so it is copied first; row 3 ends at 46, before 48, and is converted
    // directly.
    if (out + used > in) {
      copy.assign(in, in + 3 * std::int64_t(width));
      in = copy.data();
    }
    Bgr24To565(in, out, width);
    // Stops at (y + 1) * to, which is not beyond the start of the next source row.
    if (to > used) std::memset(out + used, 0, static_cast<std::size_t>(to - used));
  }
  const TDibInfo info = InfoFor(width, GetHeight(), 16, 0, nullptr);
  const BitmapInfoHeader old = block_->header;
  // The fresh header would lose the resolution, so that is carried over; the height keeps its sign
  // and with it the row order.
  block_->header = info.header;
  block_->header.xPelsPerMeter = old.xPelsPerMeter;
  block_->header.yPelsPerMeter = old.yPelsPerMeter;
  block_->hasMasks = true;
  std::memcpy(block_->masks, info.masks, sizeof block_->masks);
  block_->colours.clear();
  colour_count_ = 0;
  // Must come before pixel_bytes_ shrinks, as the old size gives the length of the tail. The array
  // itself remains the same allocation.
  platform::GiveBackPages(pixels_.get() + to * rows, static_cast<std::size_t>(pixel_bytes_ - to * rows));
  pixel_bytes_ = to * rows;
  // The surfaces and the canvas described the old layout.
  FreeSurfaces();
  memory_dc_.reset();
  return true;
}

// Copying an empty bitmap fails and leaves this one empty, because Create frees before it rejects
// the size.
int TDibIG::CopyFrom(const TDibIG& other) {
  if (&other == this) return 1;
  int count = 0;
  const std::vector<RGBQuadIG> palette = other.GetBitsPerPixel() <= 8 ? other.GetPalette(count) : std::vector<RGBQuadIG>();
  if (!Create(other.GetWidth(), other.GetHeight(), other.GetBitsPerPixel(), count, palette.data())) return 0;
  // A kept bitmap of the same layout takes the other's colours too.
  if (block_ && other.block_) block_->colours = other.block_->colours, colour_count_ = other.colour_count_;
  // Limited by both allocations as well as the image size, so neither array is overrun.
  const std::int64_t n = std::min(GetImageBytes(), std::min(pixel_bytes_, other.pixel_bytes_));
  std::memcpy(pixels_.get(), other.pixels_.get(), static_cast<std::size_t>(n));
  return 1;
}

// True asks for a positive height, false for a negative one. If the new bitmap cannot be made,
// this one stays as it was.
void TDibIG::SetTopDown(bool bottomUp) {
  if (!block_ || (GetHeight() > 0) == bottomUp) return;
  int count = 0;
  const std::vector<RGBQuadIG> palette = GetBitsPerPixel() <= 8 ? GetPalette(count) : std::vector<RGBQuadIG>();
  TDibIG flipped;
  if (!flipped.Create(GetWidth(), -GetHeight(), GetBitsPerPixel(), count, palette.data())) return;
  const int rows = std::abs(GetHeight());
  const int stride = DibRowBytes(GetWidth(), GetBitsPerPixel());
  for (int k = 0; k < rows; ++k) {
    // Rows that a row-bytes override places beyond the allocation are not read; their counterparts
    // stay zero.
    if (std::int64_t(GetRowBytes()) * k + stride > pixel_bytes_) break;
    // Rows change places end for end: of three, 0 goes to 2, 1 stays and 2 goes to 0.
    std::memcpy(flipped.RowAddress(rows - 1 - k), RowAddress(k), static_cast<std::size_t>(stride));
  }
  TakeOver(flipped);
}

void TDibIG::ApplyFilter(TFiltroDib& filter, const std::vector<const TDibIG*>* neighbours) {
  if (!block_) return;
  // Zero output bits means there is nothing to do for this bitmap. The filter writes to a separate
  // bitmap, so a result other than 1 leaves this one unchanged.
  if (filter.Bits_Salida(*this) == 0) return;
  TDibIG output;
  if (filter.Aplica(*this, output, neighbours) == 1) TakeOver(output);
}

int TDibIG::GetGapiSurface(const TColorIG* key, int flags1, int flags2) {
  // An existing surface is reused as it is; a different key or flags have no effect until the
  // surfaces are freed.
  if (surface16_ || surface32_) return 1;
  if (!block_) return 0;
  if (GetBitsPerPixel() >= 32) return BindRGBASurface();
  // Converts this bitmap itself, not a copy, so the depth stays 16 afterwards. From 32 bits up the
  // RGBA surface is used instead, without the key.
  if (GetBitsPerPixel() != 16 && !ConvertDepth(16)) return 0;
  auto surface = std::make_unique<CGapiSurfaceQJX>();
  // Bind reports success as 0, the reverse of this function. The surface is stored only once
  // bound, so a failed one is discarded and a later call tries again.
  if (surface->Bind(*this, flags1, flags2) != 0) return 0;
  if (key) surface->SetColorKey(*key);
  surface16_ = std::move(surface);
  return 1;
}

int TDibIG::BindRGBASurface() {
  if (surface32_) return 1;
  surface32_ = std::make_unique<CGapiSurfaceAQJX>();
  return surface32_->Bind(*this) == 0 ? 1 : 0;
}
