#pragma once
// Surface565: the RGB565 software renderer. It draws straight into 16-bit pixel
// memory it does not own (the off-screen map picture, which the blitter and the
// canvas write too): thick lines with squared ends, the double-line styles,
// tapered lines, filled discs, rectangle fills, translucent spans and a projective
// warp of images. All work is integer except the warp's row setup.
//
// Every public operation clips: no coordinate, however far outside, writes outside
// the pixels. Rows are `stride` pixels apart: the width, plus one when it is odd
// (the 4-byte row padding of a 16-bit bitmap).
#include <cstdint>

#include "core/color.h"
#include "core/matriz.h"
#include "core/rect.h"

class Surface565 {
 public:
  // Pen styles of the renderer's own double lines.
  static constexpr int kStyleHollowDouble = 1235;  // only the two outer strips of each span
  static constexpr int kStyleInsetDouble = 1236;   // spans shortened by the gap at both ends
  // Wider pens draw as this wide (the integer arithmetic stays in range).
  static constexpr int kMaxPenWidth = 32767;

  Surface565();

  void Attach(int width, int height, int format, std::uint16_t* pixels);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  std::uint16_t* Pixels() const { return pixels_; }

  void SetPenColor(TColorIG colour);
  void SetBrushColor(TColorIG colour);
  void SetPenWidth(int width);
  void SetPenStyle(int style);
  void ResetClip();

  int PenValue() const { return pen_value_; }
  int BrushValue() const { return brush_value_; }
  int PenWidth() const { return pen_width_; }
  int UpperHalf() const { return upper_; }
  int LowerHalf() const { return lower_; }
  int HalfWidth() const { return half_; }
  int Gap() const { return gap_; }
  int Style() const { return style_; }
  // Entry (i, j) of the disc table: half-width increment of row j of a disc of
  // radius i + 1/2.
  int DiscEntry(int i, int j) const { return disc_[i][j]; }

  // Every pixel, the row padding included.
  void Fill(TColorIG colour);
  void HLine(int x1, int x2, int y, std::uint16_t value);
  void VLine(int x, int y1, int y2, std::uint16_t value);
  // Per channel: (alpha * source >> 8) + ((256 - alpha) * pixel >> 8).
  void BlendHLine(int x1, int x2, int y, std::uint16_t value, int alpha);
  // The brush over the part inside the clip (right and bottom edges outside).
  void FillRect(const RectI& r);
  // One pixel wide, in `value`.
  void Line(PointI p1, PointI p2, std::uint16_t value);
  // With the pen's width and style.
  void Segment(PointI p1, PointI p2);
  // A disc of radius upper half width - 1 (round joints of thick lines).
  void Disc(PointI centre);
  void FilledCircle(PointI centre, int r);
  void TaperedSegment(PointI p1, int w1, PointI p2, int w2);
  // Draws `source` (through M, which maps source pixels to these) by nearest
  // neighbour; false for a singular M or nothing on the surface.
  bool DrawWarped(const RectI& destination, const RectI& source, const Surface565& surface, const TMatriz3& m);

  // Clips the segment to the clip rectangle grown by `margin`: 0 nothing visible,
  // else 7 minus 1 when a was moved and minus 2 when b was moved. Widths u (at p1)
  // and v (at p2) follow a move of b when u > 0.
  int ClipSegment(PointI p1, PointI p2, PointI& a, PointI& b, int* u, int* v, int margin) const;

 private:
  void SpanAcross(bool steep, int major, int from, int to, std::uint16_t value);
  void StyledSpan(bool steep, int major, int from, int to, std::uint16_t value);
  void ThickDiagonal(PointI a, PointI b, int code);

  int width_ = 0;
  int height_ = 0;
  int clip_left_ = 0;
  int clip_top_ = 0;
  int clip_right_ = 0;
  int clip_bottom_ = 0;
  int stride_ = 0;
  int format_ = 565;
  int pen_value_ = 0;
  TColorIG pen_colour_;
  int brush_value_ = 0xFFFF;
  TColorIG brush_colour_ = TColorIG::White;
  int pen_width_ = 1;
  int upper_ = 0;
  int lower_ = 0;
  int gap_ = 0;
  int half_ = 0;
  int style_ = 0;
  std::uint16_t* pixels_ = nullptr;
  std::uint8_t disc_[16][16] = {};
};
