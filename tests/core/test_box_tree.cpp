// The packed R-tree against a plain scan of the same boxes: the items a fixed
// radius reaches, and a nearest search that narrows its radius as it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "core/box_tree.h"

namespace {

double Distance2(const BoxTree::Box& b, const vector2D& q) {
  const double dx = std::max({b.x0 - q.x, 0.0, q.x - b.x1});
  const double dy = std::max({b.y0 - q.y, 0.0, q.y - b.y1});
  return dx * dx + dy * dy;
}

// Random boxes: clustered small ones, some points (empty boxes) and a few long
// thin ones, as the segments of a real line give.
std::vector<BoxTree::Box> Boxes(std::mt19937& g, int n) {
  std::uniform_real_distribution<double> u(-100, 100), s(0, 2), cluster(-5, 5);
  std::vector<BoxTree::Box> boxes;
  for (int i = 0; i < n; ++i) {
    double x = u(g), y = u(g);
    if (i % 3 == 0) x = 40 + cluster(g), y = -20 + cluster(g);
    const double w = i % 7 == 0 ? 0.0 : i % 11 == 0 ? 80 * s(g) : s(g);
    const double h = i % 7 == 0 ? 0.0 : s(g);
    boxes.push_back({x, y, x + w, y + h});
  }
  return boxes;
}

TEST(BoxTree, VisitsExactlyTheItemsWithinTheRadius) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-120, 120), r(0, 30);
  for (int n : {0, 1, 2, 7, 8, 9, 64, 65, 1000}) {
    const std::vector<BoxTree::Box> boxes = Boxes(g, n);
    const BoxTree tree(boxes);
    EXPECT_EQ(tree.Count(), n);
    for (int k = 0; k < 50; ++k) {
      const vector2D q(u(g), u(g));
      // A radius that lands exactly on a box counts that box.
      const double limit2 = k % 5 == 0 && n > 0 ? Distance2(boxes[k % n], q) : r(g) * r(g);
      std::multiset<int> got, want;
      tree.VisitNear(q, [&] { return limit2; }, [&](int i) { got.insert(i); });
      for (int i = 0; i < n; ++i)
        if (Distance2(boxes[i], q) <= limit2) want.insert(i);
      ASSERT_EQ(got, want) << "n " << n << " query " << k;
    }
  }
}

TEST(BoxTree, NarrowingSearchFindsTheNearestAndItsTies) {
  std::mt19937 g(12);
  std::uniform_real_distribution<double> u(-150, 150);
  std::vector<BoxTree::Box> boxes = Boxes(g, 5000);
  // Copies of one box: the nearest is the earliest of them wherever it is.
  for (int i = 0; i < 20; ++i) boxes.push_back(boxes[123]);
  const BoxTree tree(boxes);
  for (int k = 0; k < 500; ++k) {
    const vector2D q = k % 10 == 0 ? vector2D(boxes[123].x0 - 0.5, boxes[123].y0) : vector2D(u(g), u(g));
    double best = 1e300;
    int found = -1, visited = 0;
    tree.VisitNear(q, [&] { return best; }, [&](int i) {
      ++visited;
      const double d = Distance2(boxes[i], q);
      if (d < best || (d == best && i < found)) best = d, found = i;
    });
    int want = 0;
    for (int i = 1; i < static_cast<int>(boxes.size()); ++i)
      if (Distance2(boxes[i], q) < Distance2(boxes[want], q)) want = i;
    ASSERT_EQ(found, want) << "query " << k;
    EXPECT_LT(visited, 300) << "query " << k;  // pruned, not a scan
  }
}

// Packed in the order given (and repacked over the same tree), with empty
// boxes among them; then boxes grown far away are found there and still where
// they were.
TEST(BoxTree, GivenOrderAndGrownBoxesVisitExactlyTheItemsWithinTheRadius) {
  std::mt19937 g(13);
  std::uniform_real_distribution<double> u(-120, 120), r(0, 30);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  BoxTree tree;
  for (int n : {0, 1, 9, 64, 65, 1000, 300}) {
    std::vector<BoxTree::Box> boxes = Boxes(g, n);
    for (int i = 5; i < n; i += 13) boxes[i] = {kInf, kInf, -kInf, -kInf};
    tree.PackInGivenOrder(n, [&](int i) { return boxes[i]; });
    ASSERT_EQ(tree.Count(), n);
    std::vector<BoxTree::Box> covered = boxes;  // what the tree must reach
    for (int round = 0; round < 2; ++round) {
      if (round == 1)
        for (int i = 3; i < n; i += 7) {
          const BoxTree::Box far{u(g) + 300, u(g), u(g) + 301, u(g) + 1};
          tree.Grow(i, far);
          boxes[i] = far;
        }
      for (int k = 0; k < 60; ++k) {
        const vector2D q(k % 2 == 0 ? u(g) : u(g) + 300, u(g));
        const double limit2 = r(g) * r(g);
        std::multiset<int> got, want;
        tree.VisitNear(q, [&] { return limit2; }, [&](int i) {
          if (Distance2(boxes[i], q) <= limit2 || Distance2(covered[i], q) <= limit2) got.insert(i);
        });
        for (int i = 0; i < n; ++i)
          if (Distance2(boxes[i], q) <= limit2 || Distance2(covered[i], q) <= limit2) want.insert(i);
        ASSERT_EQ(got, want) << "n " << n << " round " << round << " query " << k;
      }
    }
  }
}

}  // namespace
