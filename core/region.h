#pragma once
// A clipping region: a set of pixels given as disjoint rectangles. Rectangles
// of a region leave out their right and bottom edges (a region made from
// (0, 0, 10, 10) holds the pixels 0..9 on both axes). The object always holds
// a region, possibly empty.
#include <vector>

#include "core/rect.h"
#include "core/vectores.h"

// How GdiRegion::Combine joins its two sources.
enum RegionMode {
  kRegionAnd = 1,   // pixels in both
  kRegionOr = 2,    // pixels in either
  kRegionXor = 3,   // pixels in exactly one
  kRegionDiff = 4,  // pixels of the first that are not in the second
  kRegionCopy = 5,  // the first
};

class GdiRegion {
 public:
  // An empty region.
  GdiRegion() = default;
  // The pixels of the rectangle (its limits are put in order first).
  explicit GdiRegion(const RectI& r) { SetRect(r); }
  GdiRegion(GdiRegion&& other) noexcept : rects_(std::move(other.rects_)) { other.rects_.clear(); }
  GdiRegion& operator=(GdiRegion&& other) noexcept {
    MoveFrom(other);
    return *this;
  }
  GdiRegion(const GdiRegion&) = delete;
  GdiRegion& operator=(const GdiRegion&) = delete;

  void SetRect(const RectI& r);
  // Clamps every coordinate of the caller's points to -8000..8000 in place and
  // becomes the bounding rectangle of the points; empty for no points.
  void FromPoints(PointI* points, int count);
  // The rectangle derived from a quadrilateral: kind 0 and 1 its rounded
  // bounding rectangle, kind 2 the centred rectangle of equal area, any other
  // kind an empty rectangle.
  void FromShape(const vector2D corners[4], int kind);
  // Takes over the other's region and leaves the other empty.
  void MoveFrom(GdiRegion& other);
  // destination = first <mode> second; any of the three may be the same object.
  // An unknown mode leaves the destination as it was.
  static void Combine(GdiRegion& destination, const GdiRegion& first, const GdiRegion& second, int mode);

  bool IsEmpty() const { return rects_.empty(); }
  bool Contains(const PointI& p) const;
  // The smallest rectangle holding the region; (0, 0, 0, 0) when empty.
  RectI Bounds() const;
  // Disjoint, non-empty rectangles without their right and bottom edges.
  const std::vector<RectI>& Rects() const { return rects_; }

 private:
  std::vector<RectI> rects_;
};
