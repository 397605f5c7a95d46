/*
 * Holds a region as a list of disjoint rectangles and answers questions about it from that list.
 * FromPoints and FromShape reduce their input to one rectangle and pass it to SetRect, which
 * stores nothing for an empty one. Combine leaves the set arithmetic to platform::rectset and
 * replaces the destination's list.
 */
#include "core/region.h"

#include <algorithm>
#include <utility>

#include "core/rotated_rect.h"
#include "platform/rect_set.h"

namespace {

using RectList = std::vector<RectI>;
using platform::rectset::Difference;
using platform::rectset::Intersection;

bool IsEmptyRect(const RectI& r) { return platform::rectset::IsEmpty(r); }

}  // namespace

void GdiRegion::SetRect(const RectI& r) {
  // The copy is taken before the list is cleared, so r may refer to one of this region's own
  // rectangles.
  RectI n = r;
  n.Normalize();
  rects_.clear();
  if (!IsEmptyRect(n)) rects_.push_back(n);
}

void GdiRegion::FromPoints(PointI* points, int count) {
  if (count <= 0) {
    rects_.clear();
    return;
  }
  for (int i = 0; i < count; ++i) {
    points[i].x = std::clamp(points[i].x, -8000, 8000);
    points[i].y = std::clamp(points[i].y, -8000, 8000);
  }
  RectI bounds(points[0].x, points[0].y, points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) bounds.Extend(points[i]);
  SetRect(bounds);
}

void GdiRegion::FromShape(const vector2D corners[4], int kind) {
  RectI r;
  switch (kind) {
    case 0: RotatedRect::GetBounds(corners, r); break;
    case 1: RotatedRect::GetBoundsRect(corners, r); break;
    case 2: RotatedRect::EqualAreaRect(corners, r); break;
    default: break;
  }
  SetRect(r);
}

void GdiRegion::MoveFrom(GdiRegion& other) {
  if (&other == this) return;
  rects_ = std::move(other.rects_);
  other.rects_.clear();
}

void GdiRegion::Combine(GdiRegion& destination, const GdiRegion& first, const GdiRegion& second, int mode) {
  // Built apart from the sources, because the destination may be one of them, and swapped in at
  // the end.
  RectList result;
  switch (mode) {
    case kRegionAnd: result = Intersection(first.rects_, second.rects_); break;
    case kRegionOr:
      result = first.rects_;
      // Adding only what lies outside the first source keeps the rectangles disjoint.
      for (const RectI& r : Difference(second.rects_, first.rects_)) result.push_back(r);
      break;
    case kRegionXor:
      result = Difference(first.rects_, second.rects_);
      for (const RectI& r : Difference(second.rects_, first.rects_)) result.push_back(r);
      break;
    case kRegionDiff: result = Difference(first.rects_, second.rects_); break;
    case kRegionCopy: result = first.rects_; break;
    default: return;
  }
  destination.rects_.swap(result);
}

bool GdiRegion::Contains(const PointI& p) const {
  // With (0, 0, 10, 10), x = 0 is inside and x = 10 is not.
  for (const RectI& r : rects_)
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
  return false;
}

RectI GdiRegion::Bounds() const {
  if (rects_.empty()) return {};
  RectI b = rects_[0];
  for (const RectI& r : rects_) b.Extend(r);
  return b;
}
