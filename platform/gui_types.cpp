/*
 * Computes the overlap and the bounding box of rectangles; every empty overlap becomes all zeros,
 * so such results compare equal whatever the inputs were.
 */
#include "platform/gui_types.h"

#include <algorithm>

namespace platform {

Rect Rect::Intersect(const Rect& o) const {
  const Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  return r.IsEmpty() ? Rect{} : r;
}

Rect Rect::Union(const Rect& o) const {
  if (IsEmpty()) return o;
  if (o.IsEmpty()) return *this;
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

}  // namespace platform
