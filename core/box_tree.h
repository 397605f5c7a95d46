#pragma once
// BoxTree: a packed R-tree over a fixed list of boxes (items numbered in the
// order given), for nearest-item searches. Items are sorted along a Hilbert
// curve of their centres and grouped kFanout at a time, level after level, so
// the tree is a few flat arrays and every node is full but the last of its
// level. Searches never modify it; Grow widens one item's box in place.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/vectores.h"

class BoxTree {
 public:
  struct Box {
    double x0, y0, x1, y1;
  };

  BoxTree() = default;
  explicit BoxTree(const std::vector<Box>& boxes);
  // Rebuilds the tree over items 0..n-1 with box_of(i) their boxes, packed in
  // that order with no curve sort: for lists whose neighbours already lie near
  // each other (the segments of a line). One pass, and the memory of the last
  // build is reused. An inverted infinite box (x0 = +inf, x1 = -inf) is never
  // visited.
  template <class BoxOf>
  void PackInGivenOrder(int n, BoxOf box_of) {
    boxes_.clear();
    items_.clear();
    levels_.clear();
    places_.clear();
    if (n <= 0) return;
    boxes_.reserve(static_cast<size_t>(n) + static_cast<size_t>(n) / (kFanout - 1) + 2);
    items_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      boxes_.push_back(box_of(i));
      items_.push_back(i);
    }
    levels_.push_back({0, n});
    PackLevels();
  }

  // Widens item's box and its ancestors' to hold b as well; the item's old box
  // stays covered, so a search still finds it wherever it was (the caller
  // filters on the current box). Linear the first time: it builds the map from
  // items to their places.
  void Grow(int item, const Box& b);

  int Count() const { return static_cast<int>(items_.size()); }

  // Calls visit(item) for every item whose box lies within sqrt(limit2()) of
  // q, the boundary included, nearer nodes first; limit2 is read anew before
  // each node and item, so a search that narrows it prunes as it goes. The
  // order among items is not defined: callers break ties themselves.
  template <class Limit, class Visit>
  void VisitNear(const vector2D& q, Limit limit2, Visit visit) const {
    if (!items_.empty()) Down(static_cast<int>(levels_.size()) - 1, 0, q, limit2, visit);
  }

 private:
  static constexpr int kFanout = 8;

  static double Distance2(const Box& b, const vector2D& q) {
    const double dx = q.x < b.x0 ? b.x0 - q.x : q.x > b.x1 ? q.x - b.x1 : 0.0;
    const double dy = q.y < b.y0 ? b.y0 - q.y : q.y > b.y1 ? q.y - b.y1 : 0.0;
    return dx * dx + dy * dy;
  }

  // Node `node` of level `level` (0: the items themselves).
  template <class Limit, class Visit>
  void Down(int level, int node, const vector2D& q, Limit& limit2, Visit& visit) const {
    const int first = node * kFanout;
    const int end = std::min(first + kFanout, levels_[level - 1].count);
    const Box* boxes = boxes_.data() + levels_[level - 1].start;
    if (level == 1) {
      for (int i = first; i < end; ++i)
        if (Distance2(boxes[i], q) <= limit2()) visit(items_[static_cast<size_t>(i)]);
      return;
    }
    // Children nearest first, so the limit narrows before the far ones.
    double d[kFanout];
    int order[kFanout];
    int n = 0;
    for (int i = first; i < end; ++i, ++n) {
      const double di = Distance2(boxes[i], q);
      int k = n;
      for (; k > 0 && d[k - 1] > di; --k) {
        d[k] = d[k - 1];
        order[k] = order[k - 1];
      }
      d[k] = di;
      order[k] = i;
    }
    for (int k = 0; k < n && d[k] <= limit2(); ++k) Down(level - 1, order[k], q, limit2, visit);
  }

  struct Level {
    int start, count;  // in boxes_
  };
  // Groups each level kFanout boxes at a time into the next, up to one root.
  void PackLevels();
  static void Join(Box& a, const Box& b) {
    a.x0 = std::min(a.x0, b.x0);
    a.y0 = std::min(a.y0, b.y0);
    a.x1 = std::max(a.x1, b.x1);
    a.y1 = std::max(a.y1, b.y1);
  }
  std::vector<Box> boxes_;   // level by level, the items' (in curve order) first
  std::vector<int> items_;   // the item of each box of level 0
  std::vector<Level> levels_;  // the last holds the root alone
  std::vector<int> places_;    // the level-0 place of each item, built by Grow
};
