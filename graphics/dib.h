#pragma once
// TDibIG, the program's bitmap: a device-independent bitmap with the Windows DIB
// layout (rows padded to 4 bytes; a positive header height means bottom-up rows,
// a negative one top-down), its own header and colour table and its pixel memory.
// Every raster image of the program is one, and so is the off-screen map picture.
// The same pixels are drawn by the blitter (kit surfaces, graphics/kit.h), the
// RGB565 renderer (graphics/surface565.h) and the software canvas bound to the
// bitmap (GetMemoryDC, graphics/canvas.h); nothing copies them.
//
// Depths: 1, 2, 4 and 8 bits use a colour table; 16 bits are always RGB565 with the
// masks 0xF800/0x07E0/0x001F (5-5-5 data is converted when a file is read); 24 bits
// store blue, green, red bytes; 32 bits blue, green, red and a fourth byte.
// All row arithmetic works on memory rows: row y is the y-th row in memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/dstring.h"
#include "core/rect.h"

class Canvas;
class TFicheroQJX;
struct ReadProgress;
class CGapiSurfaceQJX;
class CGapiSurfaceAQJX;
class TDibIG;
struct TParamsLeeRaster;

// The 40-byte bitmap information header.
struct BitmapInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
};

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// A colour-table entry in file order.
struct RGBQuadIG {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
  TColorIG Colour() const { return TColorIG(red, green, blue); }
  bool operator==(const RGBQuadIG&) const = default;
};

// A complete bitmap description for CreateFromInfo: the header, the channel masks
// (used when the compression is bit fields) and the colour table.
struct TDibInfo {
  BitmapInfoHeader header;
  std::uint32_t masks[3] = {0, 0, 0};
  std::vector<RGBQuadIG> colours;
};

// A bitmap filter (the elevation colouring of the raster layers is one).
class TFiltroDib {
 public:
  virtual ~TFiltroDib() = default;
  // Whether the filter needs the neighbouring tiles.
  virtual bool Usa_Vecinos() const { return false; }
  // Builds `destination` from `source`; 1 on success. `neighbours` may be null.
  virtual int Aplica(const TDibIG& source, TDibIG& destination,
                     const std::vector<const TDibIG*>* neighbours) = 0;
  // The depth of the output for this source; 0: the filter does not apply.
  virtual int Bits_Salida(const TDibIG& source) const = 0;
};

// Bytes of one row: ((width * bits + 31) >> 5) * 4.
int DibRowBytes(int width, int bits);
// Colour-table size of a depth: 1 -> 2, 4 -> 16, 8 -> 256, 16/24/32 -> 0, others -1.
int PaletteSizeForBits(int bits);

class TDibIG {
 public:
  TDibIG();
  virtual ~TDibIG();
  TDibIG(const TDibIG&) = delete;
  TDibIG& operator=(const TDibIG&) = delete;

  // ---- Virtual operations (readers replace the pixel source) ----
  virtual int GetWidth() const;
  // Signed: negative for top-down bitmaps.
  virtual int GetHeight() const;
  // The colour of pixel (x, y) of memory row y; 0 outside or without pixels.
  virtual TColorIG GetPixel(int x, int y) const;
  virtual TColorIG GetColor(int x, int y) const { return GetPixel(x, y); }
  // Releases pixels, header, canvas and kit surfaces; the bitmap is empty after.
  virtual void Free();
  // Reads part of the image through a reader; `source` (in image pixels) comes
  // back as the rectangle of the picture produced. The plain bitmap has none: 0.
  virtual int ReadRegion(const RectI& destination, RectI& source, TParamsLeeRaster* params);
  virtual int HasReader() const { return 0; }
  virtual int GetBitsPerPixel() const;
  // A copy of the colour table with its entry count. Above 8 bits the count is 0
  // and the result holds the three channel masks as three 4-byte entries (empty
  // when the bitmap has none); an empty bitmap gives count 0 and no entries.
  virtual std::vector<RGBQuadIG> GetPalette(int& count) const;
  // Runs a filter: when it applies, its output replaces this bitmap's pixels.
  virtual void ApplyFilter(TFiltroDib& filter, const std::vector<const TDibIG*>* neighbours = nullptr);
  virtual TDibIG* AsBitmap() { return this; }
  virtual const TDibIG* AsConstBitmap() const { return this; }

  // ---- Creation ----
  // 1 on success. Negative height = top-down. Same width, height and depth as now:
  // nothing changes (pixels and colour table kept). 1-8 bits: `entries` (count of
  // them) become the colour table, or a grey ramp of the raw index without them.
  // A failure (size out of range, no memory) beeps, answers 0 and leaves it empty.
  int Create(int width, int height, int bits, int count = 0, const RGBQuadIG* entries = nullptr);
  // Create for a caller that writes every pixel next: the pixels are left
  // uncleared (only the row padding is zeroed), which spares a pass over them.
  int CreateForOverwrite(int width, int height, int bits, int count = 0, const RGBQuadIG* entries = nullptr);
  // Builds the bitmap from a complete description (the image readers use it);
  // `cleared` false leaves the pixels for the caller to write.
  int CreateFromInfo(const TDibInfo& info, bool cleared = true);

  // ---- Files and blits (graphics/bmp_codec.cpp, graphics/dib_blit.cpp) ----
  // Reads a BMP file; false with the reason in `error` ("Error: File not found: "
  // and the path when it cannot be opened). `progress` may be null.
  bool LoadFile(const char* path, DString& error, ReadProgress* progress = nullptr);
  // Reads a BMP from the file's current position: the 14-byte file header first
  // when `fileHeader`, then the info header, masks, colour table and pixels.
  bool ReadBMP(TFicheroQJX& file, bool fileHeader, DString& error, ReadProgress* progress = nullptr);
  // Scaled copy (nearest pixel) of `source` rectangle of `bitmap` into the
  // `destination` rectangle of this bitmap, which must exist already. 1 when
  // the rectangles were usable, 0 when nothing was done.
  int StretchFrom(const RectI& destination, const RectI& source, const TDibIG& bitmap);
  // This bitmap becomes `source` turned by `angle` radians about its centre, in
  // its bounding box filled with `background`. A positive angle turns the
  // picture clockwise on the screen whatever the row order: the blitter turns
  // memory rows counter-clockwise, so the angle is negated for top-down rows.
  // Both bitmaps are bound to the kit, which makes them 16 bits deep unless
  // they are 32; a 32-bit source is blended into a 16-bit copy by its alpha.
  // 1 on success, 0 when the source cannot be turned (this bitmap is then
  // empty). `fillOutside` and `second` are not used by the blitter.
  int RotateFrom(TDibIG& source, double angle, TColorIG background, bool fillOutside = true,
                 TColorIG second = TColorIG(), ReadProgress* progress = nullptr);

  // ---- Layout ----
  bool IsEmpty() const { return block_ == nullptr; }
  bool IsTopDown() const { return GetHeight() < 0; }
  int GetRowBytes() const;
  // Bytes per row to use instead of the computed stride; only values above 0 count.
  void SetRowBytes(int bytes) { row_bytes_override_ = bytes; }
  std::int64_t GetImageBytes() const;
  // Whether rows of GetRowBytes() bytes stay inside the pixel memory (a row-bytes
  // override may claim more); the canvas and the kit only bind such bitmaps.
  bool RowsFit() const;
  // |height| * bits * width / 8, without row padding (memory estimates).
  std::int64_t GetSizeBytes() const;
  std::uint8_t* GetBits() { return pixels_.get(); }
  const std::uint8_t* GetBits() const { return pixels_.get(); }
  std::uint8_t* LockBits() { return pixels_.get(); }
  void UnlockBits() {}
  const BitmapInfoHeader* GetHeader() const;
  // Channel masks (16-bit bitmaps), else null.
  const std::uint32_t* GetMasks() const;
  int GetColourCount() const { return colour_count_; }
  // Colour-table entry i, or null outside the table.
  const RGBQuadIG* GetColourEntry(int i) const;
  // Sets both resolutions of the header (pixels per metre).
  void SetPelsPerMeter(int x, int y);
  // Replaces colour-table entry i; nothing happens outside the table.
  void SetColourEntry(int i, const RGBQuadIG& entry);

  // The software canvas bound to these pixels, created on the first call and kept
  // until the bitmap is freed. `compatible` is the context it should match (unused:
  // every canvas has the same pixel format).
  Canvas* GetMemoryDC(const Canvas* compatible = nullptr);

  // ---- Pixels ----
  // Raw value: palette index at 1, 2, 4 and 8 bits, the word at 16 bits; 0 at other
  // depths and outside.
  int GetPixelValue(int x, int y) const;
  void SetPixelValue(int x, int y, int value);
  // Writes a colour at any depth (nearest palette entry up to 8 bits).
  void SetPixel(int x, int y, TColorIG colour);
  // Table index of a colour: the first exact match, else (when `nearest`) the entry
  // with the smallest sum of channel differences, lower index on ties, else 0.
  int PaletteIndexOf(TColorIG colour, bool nearest) const;
  void Fill(TColorIG colour);

  // ---- Whole-bitmap operations ----
  // Exchanges everything but the kit surfaces.
  void Swap(TDibIG& other);
  // Becomes a copy of `other` (pixels and colour table); 1 on success.
  int CopyFrom(const TDibIG& other);
  // Changes the row order: bottom-up when `bottomUp`, else top-down.
  void SetTopDown(bool bottomUp);
  // Converts the pixels in place to 16, 24 or 32 bits from any depth; true when the
  // bitmap has that depth afterwards. Other targets leave it unchanged (false).
  bool ConvertDepth(int bits);
  // The pixels as RGB565 (as Rgb565 converts a colour) into `out`, top row first
  // whatever the row order, as many rows and columns as both have (`stride`
  // pixels apart); a row at a time, for pictures the window system's surfaces show.
  void CopyTo565(std::uint16_t* out, int width, int height, int stride) const;

  // ---- Kit surfaces (graphics/kit_surfaces.h) ----
  // Binds the pixels to a kit surface once: 32-bit bitmaps to the RGBA surface,
  // which reads their blue, green, red and alpha bytes as they are (every other
  // reader of the bitmap, the canvas, GetPixel and ConvertDepth among them, still
  // finds them so after a blit), every other depth to the 16-bit surface after
  // conversion to 16 bits. 1 when a surface is bound, 0 when none could be (an
  // empty bitmap, a failed conversion).
  int GetGapiSurface(const TColorIG* key = nullptr, int flags1 = -1, int flags2 = -1);
  int BindRGBASurface();
  CGapiSurfaceQJX* GetSurface16() const { return surface16_.get(); }
  CGapiSurfaceAQJX* GetSurface32() const { return surface32_.get(); }

  // Largest width or |height| accepted; larger bitmaps fail to create.
  static constexpr int kMaxSide = 32767;

 private:
  struct HeaderBlock;
  std::uint8_t* RowAddress(int y) { return pixels_.get() + std::int64_t(GetRowBytes()) * y; }
  const std::uint8_t* RowAddress(int y) const { return pixels_.get() + std::int64_t(GetRowBytes()) * y; }
  bool InBounds(int x, int y) const;
  void FreeSurfaces();
  // Takes over the pixels of `other` (a temporary of the new layout) and drops the
  // kit surfaces, whose memory is gone.
  void TakeOver(TDibIG& other);
  // ConvertDepth's 24 to 16 bits in the pixels' own memory; false (nothing
  // changed) where the layout does not allow it.
  bool Become565InPlace();

  std::unique_ptr<CGapiSurfaceQJX> surface16_;
  std::unique_ptr<CGapiSurfaceAQJX> surface32_;
  std::unique_ptr<HeaderBlock> block_;  // header, masks and colour table; null = empty
  std::unique_ptr<std::uint8_t[]> pixels_;
  std::int64_t pixel_bytes_ = 0;  // allocated, bounds every access
  int colour_count_ = 0;
  int row_bytes_override_ = -1;
  std::unique_ptr<Canvas> memory_dc_;
};
