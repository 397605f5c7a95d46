#pragma once
// Canvas: the software drawing surface that stands where the handheld's GDI device
// context stood. It draws into 16-bit RGB565 pixels (a bitmap's, or a window's
// surface) with a selected pen, brush and font, a raster operation, text and
// background colours, and a clip of rectangles or a region. Selecting an object
// answers the one it replaces, so a caller can put it back.
//
// A canvas bound to a bitmap of another depth, or to nothing, draws nothing but can
// still be measured with (text extents) and be the source of a blit.
//
// Coordinates are ints of any size: everything is clipped to the surface and the
// clip before a pixel is written. Rectangles leave out their right and bottom edges.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/rect.h"
#include "core/region.h"
#include "graphics/font.h"

class TDibIG;
struct PointD;

// Pen styles; widths above 1 draw solid whatever the style.
constexpr int kPenSolid = 0;
constexpr int kPenDash = 1;
constexpr int kPenDot = 2;
constexpr int kPenDashDot = 3;
constexpr int kPenDashDotDot = 4;
constexpr int kPenNull = 5;

struct CanvasPen {
  int style = kPenSolid;
  int width = 1;
  TColorIG colour;
  bool operator==(const CanvasPen&) const = default;
};

struct CanvasBrush {
  TColorIG colour = TColorIG::White;
  bool hollow = false;
  bool operator==(const CanvasBrush&) const = default;
};

// Raster operations of pen and brush drawing (text and blits ignore them).
constexpr int kRopNot = 6;         // the destination inverted
constexpr int kRopXorPen = 7;      // destination XOR pen
constexpr int kRopNotXorPen = 10;  // NOT (destination XOR pen)
constexpr int kRopCopyPen = 13;    // the pen

// Background modes of text. A halo is an outline of the glyphs in the background
// colour, about an eighth of the font's height wide (2 pixels at 13), that keeps
// a label readable over lines of its own colour, as map labels are drawn.
constexpr int kBkTransparent = 1;
constexpr int kBkOpaque = 2;
constexpr int kBkHalo = 3;

// Raster operations of blits.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kSrcPaint = 0x00EE0086;   // OR
constexpr std::uint32_t kSrcAnd = 0x008800C6;
constexpr std::uint32_t kSrcInvert = 0x00660046;  // XOR
constexpr std::uint32_t kNotSrcCopy = 0x00330008;
constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;

// DrawText formats.
constexpr unsigned kDtLeft = 0x0;
constexpr unsigned kDtCenter = 0x1;
constexpr unsigned kDtRight = 0x2;
constexpr unsigned kDtVCenter = 0x4;
constexpr unsigned kDtBottom = 0x8;
constexpr unsigned kDtWordBreak = 0x10;
constexpr unsigned kDtSingleLine = 0x20;
constexpr unsigned kDtNoClip = 0x100;
constexpr unsigned kDtCalcRect = 0x400;
// With kDtWordBreak: a word wider than the box is broken where the line is
// full, so that all of it shows (a long file name in a dialog).
constexpr unsigned kDtBreakWords = 0x2000;

// One line of a laid-out text: its first byte and its length in bytes.
struct TextLine {
  int start;
  int length;
};
// The lines DrawText puts the n bytes of text in for a box `width` pixels wide: at
// line breaks and, with kDtWordBreak, at the blank before a word that would pass
// the width (a word wider than the box keeps a line of its own, uncut, unless
// kDtBreakWords breaks it at the last whole character that fits).
std::vector<TextLine> LayOutText(const TFont& font, const char* text, int n, int width, unsigned format);

class Canvas {
 public:
  Canvas();
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // ---- Binding ----
  // Draws into the bitmap's pixels (16-bit bitmaps; others are only read). The
  // bitmap stays the owner; binding again picks up a new size or memory.
  void Bind(TDibIG* bitmap);
  // Draws into top-down RGB565 memory of another owner (a window's surface).
  void BindPixels(std::uint16_t* pixels, int width, int height, int strideBytes);
  void Unbind();
  bool CanDraw() const { return base_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const TDibIG* Bitmap() const { return bitmap_; }
  // Start of screen row y (0 = top) of a drawable canvas.
  std::uint16_t* Row(int y) const { return base_ + std::ptrdiff_t(y) * pitch_; }

  // ---- Objects and attributes (each answers the previous one) ----
  CanvasPen SelectPen(const CanvasPen& pen);
  CanvasBrush SelectBrush(const CanvasBrush& brush);
  std::shared_ptr<const TFont> SelectFont(std::shared_ptr<const TFont> font);
  const CanvasPen& Pen() const { return pen_; }
  const CanvasBrush& Brush() const { return brush_; }
  // The selected font, or the default one (Liberation Sans, height 13).
  const TFont* Font() const;
  TColorIG SetTextColor(TColorIG colour);
  TColorIG SetBkColor(TColorIG colour);
  int SetBkMode(int mode);
  int SetROP2(int rop);
  int GetROP2() const { return rop_; }

  // ---- Clipping ----
  // Null removes the clip; a region is copied.
  void SelectClipRgn(const GdiRegion* region);
  void SelectClipRect(const RectI* rect);
  // The rectangles pixels may be written in (inside the surface).
  const std::vector<RectI>& ClipRects() const { return clip_; }
  // Limits every write to these rectangles (a window's dirty, uncovered part
  // while it paints), whatever clip is selected later: removing the clip comes
  // back to them, not to the whole surface. Null lifts the limit; binding
  // lifts it too.
  void LimitTo(const std::vector<RectI>* rects);

  // ---- Pixels and shapes (pen and brush, raster operation) ----
  // Both answer 0xFFFFFFFF outside the surface.
  TColorIG SetPixel(int x, int y, TColorIG colour);
  TColorIG GetPixel(int x, int y) const;
  // Lines between the points with the pen; the last point is left out.
  void Polyline(const PointI* points, int n);
  // Filled with the brush (alternate rule), outlined with the pen.
  void Polygon(const PointI* points, int n);
  // Outline with the pen along the inside of the edges, inside with the brush;
  // with the null pen the brush covers one pixel less on the right and bottom.
  void Rectangle(int left, int top, int right, int bottom);
  // Fills with a colour, raster operation copy, no pen.
  void FillRect(const RectI& r, TColorIG colour);

  // ---- Text (text colour, background colour and mode; no raster operation) ----
  // Draws with the top-left of the text cell at (x, y).
  void ExtTextOut(int x, int y, const char* text, int n);
  // The text turned a quarter turn anticlockwise, reading upwards, without a
  // background: the top of its cell lies along column x and it starts at row y.
  // Text whose script needs it is shaped as ExtTextOut shapes it.
  void ExtTextOutUp(int x, int y, const char* text, int n);
  // Lays the text out in `rect` by the format; answers the height of the text.
  // With kDtCalcRect nothing is drawn and `rect` gets the text's size.
  int DrawText(const char* text, int n, RectI& rect, unsigned format);
  // Width and height of the first n bytes (n < 0: the whole text).
  PointI GetTextExtent(const char* text, int n) const;

  // ---- Blits (the source may be any canvas bound to a bitmap) ----
  bool BitBlt(int x, int y, int width, int height, const Canvas& src, int sx, int sy, std::uint32_t rop);
  bool StretchBlt(int x, int y, int width, int height, const Canvas& src, int sx, int sy, int sw, int sh,
                  std::uint32_t rop);
  // A scaled copy that leaves out the source pixels of the key colour.
  bool TransparentImage(int x, int y, int width, int height, const Canvas& src, int sx, int sy, int sw,
                        int sh, TColorIG key);

  // Writes pixels x0..x1 of row y in the pen's raster operation, clipped.
  void Span(int y, int x0, int x1, std::uint16_t value);

 private:
  // ExtTextOut of text already shaped (TFont::Shape), `width` pixels wide.
  void ExtTextOutShaped(int x, int y, const std::vector<TFont::Placed>& glyphs, int width);
  void ResetClipToSurface();
  void ThinLine(PointI a, PointI b, std::uint16_t value, int& pattern_pos, bool last);
  // A segment of a wide pen: a rectangle and a disc at each end, its rows
  // given to span(y, x0, x1). `joint` is the centre of the disc last painted,
  // left out at the start; it becomes this segment's end (NaN when none).
  // `disc`, when given, holds the rows of the pen's disc about a pixel centre.
  struct DiscRows;
  template <class SpanFn>
  void WideLine(PointI a, PointI b, SpanFn& span, PointD& joint, const DiscRows* disc);
  void FillPolygon(const PointI* points, int n);
  template <class SpanFn>
  void Disc(double cx, double cy, double radius, SpanFn& span);
  std::uint16_t SourcePixel(int x, int y) const;
  // Blends a glyph's coverage in `value` with its top-left at (gx, gy), inside the clip.
  void BlendGlyph(long long gx, long long gy, const TFont::Glyph& g, std::uint16_t value);
  // A glyph turned a quarter turn anticlockwise: its baseline along column
  // `baseline` (its down offset already added), its pen `along` pixels up
  // from row y.
  void BlendGlyphUp(long long baseline, long long y, long long along, const TFont::Glyph& g, std::uint16_t value);

  TDibIG* bitmap_ = nullptr;
  std::uint16_t* base_ = nullptr;
  std::ptrdiff_t pitch_ = 0;  // pixels from one screen row to the next; negative for bottom-up
  int width_ = 0;
  int height_ = 0;
  std::vector<RectI> clip_;
  bool clipped_ = false;
  std::vector<RectI> clip_source_;
  bool limited_ = false;
  std::vector<RectI> limit_;

  CanvasPen pen_;
  CanvasBrush brush_;
  std::shared_ptr<const TFont> font_;
  TColorIG text_colour_;
  TColorIG bk_colour_ = TColorIG::White;
  int bk_mode_ = kBkOpaque;
  int rop_ = kRopCopyPen;
};
