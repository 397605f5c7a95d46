#pragma once
// BoxTree: a packed R-tree over a fixed list of boxes (items numbered in the
// order given), for nearest-item searches. Items are sorted along a Hilbert
// curve of their centres and grouped kFanout at a time, level after level, so
// the tree is a few flat arrays and every node is full but the last of its
// level. Built once; searches never modify it.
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
  std::vector<Box> boxes_;   // level by level, the items' (in curve order) first
  std::vector<int> items_;   // the item of each box of level 0
  std::vector<Level> levels_;  // the last holds the root alone
};
