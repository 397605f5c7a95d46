#pragma once
// Integer rectangles derived from a quadrilateral of four corners (a rotated
// rectangle on the screen), used to clip and invalidate what a rotated map
// draws.
#include "core/rect.h"
#include "core/vectores.h"

struct RotatedRect {
  // The bounding rectangle of the corners, each rounded with RoundNearest first.
  static void GetBounds(const vector2D corners[4], RectI& out);
  // The same result, through a copy of the corners.
  static void GetBoundsRect(const vector2D corners[4], RectI& out);
  // The rectangle with the quadrilateral's area and the bounding rectangle's
  // aspect ratio, centred in the bounding rectangle; the bounding rectangle
  // itself when that is less than 1 high or wide.
  static void EqualAreaRect(const vector2D corners[4], RectI& out);
};
