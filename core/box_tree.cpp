/*
 * Builds a flat tree of bounding boxes and widens it in place. The constructor sorts items by the
 * Hilbert position of their box centres, writes them as level 0, and PackLevels appends the parent
 * levels to the same array. Grow relies on that layout: the parent of place p is place p / kFanout
 * one level up.
 */
#include "core/box_tree.h"

#include <cmath>
#include <utility>

namespace {

// Position of cell (x, y) along the Hilbert curve over a 2^16 x 2^16 grid.
uint64_t HilbertIndex(uint32_t x, uint32_t y) {
  uint64_t d = 0;
  for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    // Quadrants (rx, ry) = (0,0), (0,1), (1,1), (1,0) come 0th to 3rd along the curve, each
    // holding s * s cells.
    d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = s - 1 - (x & (s - 1));
        y = s - 1 - (y & (s - 1));
      }
      std::swap(x, y);
    }
    x &= s - 1;
    y &= s - 1;
  }
  return d;
}

// The cell of v within [lo, hi] on 2^16 cells (a flat extent: cell 0).
uint32_t Cell(double v, double lo, double hi) {
  if (!(hi > lo)) return 0;
  const double c = std::floor((v - lo) / (hi - lo) * 65535.0);
  return static_cast<uint32_t>(std::clamp(c, 0.0, 65535.0));
}

}  // namespace

BoxTree::BoxTree(const std::vector<Box>& boxes) {
  const int n = static_cast<int>(boxes.size());
  if (n == 0) return;
  Box all = boxes[0];
  for (const Box& b : boxes) {
    all.x0 = std::min(all.x0, b.x0);
    all.y0 = std::min(all.y0, b.y0);
    all.x1 = std::max(all.x1, b.x1);
    all.y1 = std::max(all.y1, b.y1);
  }
  std::vector<std::pair<uint64_t, int>> curve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Box& b = boxes[static_cast<size_t>(i)];
    // Halved before adding, so that two huge coordinates do not overflow to infinity.
    const double cx = b.x0 / 2 + b.x1 / 2, cy = b.y0 / 2 + b.y1 / 2;
    curve[static_cast<size_t>(i)] = {HilbertIndex(Cell(cx, all.x0, all.x1), Cell(cy, all.y0, all.y1)), i};
  }
  // Equal curve positions fall back on the item number, so the order is repeatable.
  std::sort(curve.begin(), curve.end());
  items_.resize(static_cast<size_t>(n));
  boxes_.reserve(static_cast<size_t>(n) + static_cast<size_t>(n) / (kFanout - 1) + 2);
  for (const auto& [h, i] : curve) {
    items_[boxes_.size()] = i;
    boxes_.push_back(boxes[static_cast<size_t>(i)]);
  }
  levels_.push_back({0, n});
  PackLevels();
}

// Needs a non-empty level 0 already in levels_. 20 items give levels of 20, 3 and 1 boxes; a
// single item still gets a root, because a search starts at the last level and reads the one
// below.
void BoxTree::PackLevels() {
  // Each level groups kFanout consecutive boxes of the one below, up to a
  // single root (above the items even when they are few).
  do {
    const Level below = levels_.back();
    const int start = static_cast<int>(boxes_.size());
    for (int i = 0; i < below.count; i += kFanout) {
      const size_t a = static_cast<size_t>(below.start + i);
      Box b = boxes_[a];
      for (size_t k = a + 1; k < static_cast<size_t>(below.start + std::min(i + kFanout, below.count)); ++k)
        Join(b, boxes_[k]);
      boxes_.push_back(b);
    }
    levels_.push_back({start, static_cast<int>(boxes_.size()) - start});
  } while (levels_.back().count > 1);
}

void BoxTree::Grow(int item, const Box& b) {
  if (places_.empty()) {
    places_.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) places_[static_cast<size_t>(items_[i])] = static_cast<int>(i);
  }
  int place = places_[static_cast<size_t>(item)];
  // With 100 items, place 70 leads to place 8, then 1, then the root at 0.
  for (const Level& level : levels_) {
    Join(boxes_[static_cast<size_t>(level.start + place)], b);
    place /= kFanout;
  }
}
