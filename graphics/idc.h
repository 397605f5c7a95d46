#pragma once
// IDC: the drawing context through which everything draws (the map view, elements,
// panels, graphs, dialogs). It wraps one canvas (the current device context) and
// adds cached pens and brushes put back automatically, fonts by face name, a stack
// of canvases, reusable point buffers, an off-screen back buffer, and the two back
// ends that share the back buffer's pixels: the blitter (image blits) and the
// RGB565 renderer (lines, rectangles, discs, fills).
//
// Routing while a renderer is attached (between BeginBackBuffer and EndBackBuffer):
// polylines, rectangles, filled circles, tapered segments, Clear and BlendSpan go
// to the renderer (in copy mode; in XOR mode shapes go to the canvas, which keeps
// the raster operation); polygons, text and single pixels to the canvas; images
// to the blitter. Otherwise everything goes to the canvas.
//
// The primitives and line styles (lines, polylines, circles, arrows, composite
// styles, label measurement) are in idc_primitives.cpp.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/color.h"
#include "core/dstring.h"
#include "core/matriz.h"
#include "core/rect.h"
#include "core/region.h"
#include "core/vectores.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"

class TDibIG;
class TDibIGGirable;

// A pen as elements store it.
struct TPenIG {
  TColorIG colour;
  int width = 1;
  int style = 0;
};

// Composite line styles (0-5 are the canvas pen styles).
constexpr int kStyleDouble = 6;
constexpr int kStyleDoubleFat = 7;
constexpr int kStyleDoubleAlternate = 8;
constexpr int kStyleRail = 9;
constexpr int kStyleDoubleRail = 10;
constexpr int kStyleInnerOnly = 1234;  // the inner pass of a double line alone

// Effects of DrawDibEx.
constexpr int kDibFxKey = 1;
constexpr int kDibFxOpacity = 2;
constexpr int kDibFxRotation = 4;
constexpr int kDibFxCentre = 8;
constexpr int kDibFxZoom = 16;

struct TDibEffects {
  int flags = 0;
  TColorIG key;
  double angle = 0.0;  // radians, counter-clockwise on the screen
  int opacity = 255;
  double zoom = 1.0;
  int centreX = 0;
  int centreY = 0;
  const TMatriz3* warp = nullptr;  // source pixels to destination pixels
};

// Where contexts get the canvas of a window. The window system installs one;
// until then windows have no canvas and the screen canvas only measures text.
class TWindowCanvases {
 public:
  virtual ~TWindowCanvases() = default;
  virtual Canvas* GetWindowDC(std::intptr_t window) = 0;
  virtual void ReleaseWindowDC(std::intptr_t window, Canvas* dc) = 0;
};
// Installs `provider` (not owned); null restores the headless one.
void InstallWindowCanvases(TWindowCanvases* provider);

class IDC {
 public:
  IDC();
  virtual ~IDC();
  IDC(const IDC&) = delete;
  IDC& operator=(const IDC&) = delete;

  // The drawing area in pixels.
  virtual void GetSize(int& width, int& height) const = 0;
  virtual RectI GetRect() const;

  // ---- Attachment and the stack of canvases ----
  // Draws on the window's canvas (see TWindowCanvases) when nothing is
  // pushed; attaching again gives the previous window canvas back first.
  void AttachWindow(std::intptr_t window);
  Canvas* GetDC() const { return dc_; }
  // Puts pen, brush and font back, then draws on `dc` until PopDC.
  void PushDC(Canvas* dc);
  // Detaches blitter and renderer, puts pen, brush and font back and returns to
  // the previous canvas; an empty stack is a fatal container error.
  void PopDC();

  // ---- Pens, brushes, fonts, attributes ----
  // `device` 1: with a renderer attached only the renderer takes the pen.
  void SetPen(TColorIG colour, int width, int style, int device = -1);
  void SetPen(const TPenIG& pen) { SetPen(pen.colour, pen.width, pen.style, -1); }
  void SetBrush(TColorIG colour);
  void SetBrush(TColorIG colour, int /*ignored*/) { SetBrush(colour); }
  void RestorePen();
  void RestoreBrush();
  void CreateFont(const char* face, int height, int weight);
  void SelectFont(const FontRequest& request);
  void RestoreFont();
  void SetTextColor(TColorIG colour);
  void SetBkColor(TColorIG colour);
  void SetBkMode(int mode);
  void BeginXorMode();
  void SetXorMode();
  void SetCopyMode();
  void EndXorMode() {}

  // The caches: -1 while none is selected.
  std::int64_t PenColourCache() const { return pen_colour_; }
  int PenWidthCache() const { return pen_width_; }
  int PenStyleCache() const { return pen_style_; }
  std::int64_t BrushColourCache() const { return brush_colour_; }
  int CompositeStyle() const { return composite_style_; }
  int SizeFactor() const { return size_factor_; }
  void SetSizeFactor(int factor) { size_factor_ = factor; }

  // ---- Text (8-bit text on the canvas) ----
  void TextOut(int x, int y, const char* text);
  void TextOut(const PointI& p, const char* text) { TextOut(p.x, p.y, text); }
  // Text reading upwards (a vertical axis title): the top of its cell along
  // column x, starting at row y.
  void TextOutUp(int x, int y, const char* text);
  void DrawText(const char* text, RectI& rect, unsigned format);
  PointI GetTextExtent(const char* text, int length = -1) const;

  // ---- Pixels, clipping, fills ----
  void SetPixel(const PointI& p, TColorIG colour);
  void ResetClip();
  // The pen-and-brush rectangle of the whole context limited to the region.
  void FillRegion(const GdiRegion& region);
  // Blends the pen colour into pixels x1..x2 of row y (alpha out of 256); only
  // with a renderer.
  void BlendSpan(int x1, int y, int x2, int alpha);
  bool IsPointVisible(const PointI& p, double margin) const;
  bool HasSurface565() const { return software_ != nullptr; }
  Surface565* Software() const { return software_; }
  KitSurface* KitTarget() const { return kit_target_; }

  // ---- Images. Source rectangles are in picture rows from the top, whatever the
  // bitmap's row order. ----
  bool DrawDib(const RectI& destination, const RectI& source, TDibIG* bitmap, std::uint32_t rop = kSrcCopy);
  bool DrawDibTransparent(const RectI& destination, const RectI& source, TDibIG* bitmap, const TColorIG* key);
  bool DrawDibEx(const RectI& destination, const RectI& source, TDibIG* bitmap, const TDibEffects* effects);
  // The rotatable image's current picture, keyed by its key colour.
  bool DrawImage(const RectI& destination, const RectI& source, TDibIGGirable* image);

  // ---- Back buffer ----
  // Draws into the back buffer (created or reused at the context's size) until
  // EndBackBuffer copies it to `dc`; 0 when no buffer could be made (drawing then
  // goes to `dc` directly).
  int BeginBackBuffer(Canvas* dc);
  void EndBackBuffer(const RectI* rect = nullptr);
  bool BlitBackBuffer(IDCBackBuffer& buffer, const RectI& rect);
  bool PresentBackBuffer(IDCBackBuffer& buffer) { return BlitBackBuffer(buffer, buffer.Rect()); }
  IDCBackBuffer* BackBuffer() const { return back_buffer_.get(); }

  // ---- Work buffers: at least n entries, reused; null when memory is short ----
  PointI* PointBuffer(int n);
  std::uint8_t* FlagBuffer(int n);
  vector3D* GetPointBuffer3D(int n);

  // ---- Primitives (idc_primitives.cpp) ----
  void MoveTo(const PointI& p) { position_ = p; }
  const PointI& CurrentPosition() const { return position_; }
  void Line(const PointI& p1, const PointI& p2);
  void Line(int x1, int y1, int x2, int y2) { Line(PointI(x1, y1), PointI(x2, y2)); }
  void Line(const vector2D& a, const vector2D& b) { Line(PointI::FromVector(a), PointI::FromVector(b)); }
  void LineTo(const PointI& p);
  void LineTo(int x, int y) { LineTo(PointI(x, y)); }
  void MoveToDouble(const vector2D& v) { precise_ = v; }
  void LineToDouble(const vector2D& v);
  void DrawPolyline(const PointI* points, int n);
  void Polygon(const PointI* points, int n);
  void PolyPolygon(const PointI* points, const int* counts, int m);
  void Rectangle(const RectI& r);
  void RectangleOutline(const RectI& r);
  void Clear(TColorIG colour);
  void Cross(const PointI& centre, int r);
  // The ring of a circle in the point buffer; the number of points (0 when the
  // buffer could not be had).
  int CirclePoints(const PointI& centre, int r);
  void Circle(const PointI& centre, double radius);
  void Circle(int x, int y, double radius) { Circle(PointI(x, y), radius); }
  void FilledCircle(const PointI& centre, double radius);
  // A polyline in the composite style of the pen; colours (one per point, entry 0
  // unused) give each segment its own colour.
  void StyledPolyline(const PointI* points, int n, const TColorIG* colours, int width);
  void StyledPolyPolyline(const PointI* points, const int* counts, int m);
  void TaperedSegment(const PointI& p1, int w1, const PointI& p2, int w2);
  void Arrow(const PointI& p1, const PointI& p2, int headLength, bool filled, bool middle, int extra,
             double halfAngle);
  // A fast estimate of the size of a label in an Arial font of `size` pixels.
  PointI LabelExtent(const char* text, int size, int maxWidth, int scale);

  static void FillPenStyleNames(std::vector<DString>& list);
  static void FillBrushStyleNames(std::vector<DString>& list);

 private:
  // The renderer while the canvas draws in copy mode; null otherwise, as another
  // raster operation (XOR lines, drawn again to take them away) is the canvas's.
  Surface565* CopyRenderer() const;
  void TicksAndDashes(const PointI* points, int n, int width, TColorIG colour, int pass, bool dashes);
  bool KitBlit(TDibIG* bitmap, const RectI* destination, const RectI* source, unsigned flags, const KitBltFx* fx);

  int size_factor_ = 1;
  vector2D precise_;
  int composite_style_ = 0;
  std::vector<Canvas*> stack_;
  Canvas* dc_ = nullptr;
  std::intptr_t window_ = 0;
  PointI position_;
  std::optional<CanvasPen> previous_pen_;
  std::optional<CanvasBrush> previous_brush_;
  bool has_previous_font_ = false;
  std::shared_ptr<const TFont> previous_font_;
  std::int64_t brush_colour_ = -1;
  std::int64_t pen_colour_ = -1;
  int pen_style_ = -1;
  int pen_width_ = -1;
  KitSurface* kit_target_ = nullptr;
  std::unique_ptr<IDCBackBuffer> back_buffer_;
  std::vector<PointI> points_;
  std::vector<std::uint8_t> flags_;
  std::vector<vector3D> points3d_;
  Surface565* software_ = nullptr;
};
