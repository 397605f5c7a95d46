// Integer points and rectangles, world boxes, screen rectangles, rotated
// rectangle bounds, regions and memory surfaces.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <vector>

#include "core/rect.h"
#include "core/region.h"
#include "core/rotated_rect.h"

// Readable failure messages.
static void PrintTo(const RectI& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
// gtest finds PrintTo by argument-dependent lookup, so the overloads stand outside the unnamed
// namespace that holds the tests.
static void PrintTo(const PointI& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

TEST(Rects, PointOperations) {
  // The limit of 32000 itself is still in range on both axes. INT_MIN has no positive counterpart
  // in int, so a check built on abs() would overflow there.
  EXPECT_TRUE(PointI(32000, -32000).InDrawingRange());
  EXPECT_FALSE(PointI(32001, 0).InDrawingRange());
  EXPECT_FALSE(PointI(0, -32001).InDrawingRange());
  EXPECT_FALSE(PointI(INT_MIN, 0).InDrawingRange());

  PointI p(3, 4);
  EXPECT_EQ(p.Length(), 5.0);
  p += PointI(1, 1);
  EXPECT_EQ(p, PointI(4, 5));
  EXPECT_EQ(p - PointI(1, 2), PointI(3, 3));
  EXPECT_EQ(PointI(3, -3) * 1.5, PointI(4, -4));  // truncated toward zero
  // Both parts are cut toward zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(PointI::FromVector({2.9, -2.9}), PointI(2, -2));
  // Converting a double outside the int range is undefined in C++, so FromVector has to clamp
  // before it casts.
  EXPECT_EQ(PointI::FromVector({1e12, -1e12}), PointI(INT_MAX, INT_MIN));  // saturates
  // Differences in int, squares in double: no overflow for far points.
  EXPECT_EQ(PointI::DistanceSq({0, 0}, {100000, 0}), 1e10);
}

TEST(Rects, RectConstructionAndRounding) {
  // The two points may be any opposite corners: x is ordered from 5 and 2 to 2..5, while y is
  // already in order.
  EXPECT_EQ(RectI::FromPoints({5, 1}, {2, 7}), RectI(2, 1, 5, 7));
  EXPECT_EQ(RectI::FromSize({2, 3}, 10, 20), RectI(2, 3, 12, 23));

  struct BoxCase {
    double v;
    int expected;
  };
  // (int)(v + 0.5) truncates toward zero.
  const BoxCase box_cases[] = {{-1.3, 0}, {2.5, 3}, {2.4, 2}, {-0.6, 0}, {-1.6, -1}, {-2.5, -2}};
  // The four sides hold the same value, so left alone shows the rounding. For -1.3 the sum is
  // -0.8, cut to 0; for -1.6 it is -1.1, cut to -1; for -2.5 it is exactly -2.
  for (const BoxCase& c : box_cases) EXPECT_EQ(RectI::FromBox(BoxD(c.v, c.v, c.v, c.v)).left, c.expected) << c.v;
  // BoxD takes xmin, xmax, ymax, ymin. 3.4 + 0.5 is cut to 3 for the top, and 20.5 + 0.5 gives 21
  // for the bottom.
  EXPECT_EQ(RectI::FromBox(BoxD(1.2, 9.7, 20.5, 3.4)), RectI(1, 3, 10, 21));  // top from ymin

  // The rectangle starts as a single point, so the first Extend already has a valid extent to grow
  // from.
  ScreenRectD sr(vector2D(2.5, -2.5));
  sr.Extend({10.6, 7.5});
  sr.Extend({4, -3.5});
  // The edges stay in double until FromScreenRect rounds them: 2.5 to 2, -3.5 to -4, 10.6 to 11
  // and 7.5 to 7.
  EXPECT_EQ(sr.x0, 2.5);
  EXPECT_EQ(sr.y0, -3.5);
  EXPECT_EQ(sr.y1, 7.5);
  // Half-way edges go down.
  EXPECT_EQ(RectI::FromScreenRect(sr), RectI(2, -4, 11, 7));
}

TEST(Rects, RectGeometry) {
  struct CentreCase {
    RectI r;
    PointI centre;
  };
  // The centre is half the sum of the edges, cut toward zero: -3 + 0 and -4 + 1 both halve to -1.
  // Writing it as left + width / 2 would give -2 in both cases.
  const CentreCase centres[] = {
      {{0, 0, 3, 3}, {1, 1}}, {{-3, -3, 0, 0}, {-1, -1}}, {{-4, 0, 1, 5}, {-1, 2}}, {{10, 10, 10, 10}, {10, 10}},
  };
  for (const CentreCase& c : centres) EXPECT_EQ(c.r.Centre(), c.centre);

  // The steps below work on the same rectangle, so each expectation depends on the ones before it.
  // Offset moves by (5, 5), then by (-1, 1), a total of (4, 6).
  RectI r(0, 0, 10, 20);
  r.Offset(5, 5);
  r.Offset(PointI(-1, 1));
  EXPECT_EQ(r, RectI(4, 6, 14, 26));
  // Inflate moves both sides of an axis outward, so the width grows by 4 and the height by 6.
  r.Inflate(2, 3);
  EXPECT_EQ(r, RectI(2, 3, 16, 29));
  r.Extend(PointI(20, 1));
  EXPECT_EQ(r, RectI(2, 1, 20, 29));
  r.Extend(RectI(-5, 0, 0, 40));
  EXPECT_EQ(r, RectI(-5, 0, 20, 40));
  // Sizes are plain differences without an added pixel: 20 - (-5) = 25.
  EXPECT_EQ(r.Width(), 25);
  EXPECT_EQ(r.Height(), 40);
  EXPECT_EQ(r.TopRight(), PointI(20, 0));
  EXPECT_EQ(r.BottomRight(), PointI(20, 40));
  EXPECT_EQ(r.BottomLeft(), PointI(-5, 40));

  RectI reversed(10, 20, 0, 5);
  reversed.Normalize();
  EXPECT_EQ(reversed, RectI(0, 5, 10, 20));
  // Each y becomes 100 - y, which turns the order round, so top and bottom are exchanged as well:
  // 100 - 20 = 80 is the new top and 100 - 5 = 95 the new bottom.
  reversed.FlipVertical(100);
  EXPECT_EQ(reversed, RectI(0, 80, 10, 95));

  // The shorter side sets the square, by its integer half around the centre. For 3 by 9 the half
  // is 3 / 2 = 1 around (1, 4), so the square has side 2, not 3.
  EXPECT_EQ(RectI(0, 0, 10, 4).CentredSquare(), RectI(3, 0, 7, 4));
  EXPECT_EQ(RectI(0, 0, 3, 9).CentredSquare(), RectI(0, 3, 2, 5));
}

TEST(Rects, IntersectAndContainsTreatEdgesAsInside) {
  struct Case {
    RectI a, b;
    bool result;
    RectI out;
  };
  // The marker -9 shows which edges Intersect has written. When x already fails, left = max(0, 11)
  // and right = min(10, 20) are set but top and bottom are left alone. When only y fails, the four
  // edges are written, with top 11 below bottom 10. The output is therefore no rectangle unless
  // the result is true.
  const RectI untouched(-9, -9, -9, -9);
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true, {10, 10, 10, 10}},  // corners touch
      {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {11, -9, 10, -9}},   // vertical edges only
      {{0, 0, 10, 10}, {5, 11, 20, 20}, false, {5, 11, 10, 10}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
      {{0, 0, 10, 10}, {-5, -5, 5, 5}, true, {0, 0, 5, 5}},
  };
  for (const Case& c : cases) {
    RectI out = untouched;
    EXPECT_EQ(RectI::Intersect(c.a, c.b, out), c.result);
    EXPECT_EQ(out, c.out);
  }

  // The right and bottom edges count as inside here, unlike in GdiRegion, which leaves them out.
  const RectI r(0, 0, 10, 10);
  struct PointCase {
    PointI p;
    bool inside;
  };
  const PointCase points[] = {{{0, 0}, true},   {{10, 10}, true},  {{10, 0}, true}, {{5, 5}, true},
                              {{11, 5}, false}, {{5, -1}, false}, {{-1, 10}, false}};
  for (const PointCase& c : points) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_TRUE(r.Contains(RectI(0, 0, 10, 10)));
  EXPECT_TRUE(r.Contains(RectI(2, 2, 3, 3)));
  EXPECT_FALSE(r.Contains(RectI(2, 2, 11, 3)));
  EXPECT_FALSE(r.Contains(RectI(-1, 2, 3, 3)));
}

TEST(Rects, SlopeAndMatchAspect) {
  // A zero width cannot divide the height, so a fixed steep value stands in for the quotient.
  EXPECT_EQ(RectI(5, 0, 5, 10).Slope(), 10000.0);
  EXPECT_EQ(RectI(0, 0, 4, 2).Slope(), 0.5);

  struct Case {
    const char* what;
    RectI r, reference, expected;
  };
  // The rectangle only grows, around its centre, until height / width equals that of the
  // reference. 100 by 50 against a square needs height 100 around y = 25, hence -25..75. 10 by 5
  // against 10 by 8 needs -1.5..6.5, cut to -1..6, so the result is 7 high and not 8.
  const Case cases[] = {
      {"taller", {0, 0, 100, 50}, {0, 0, 10, 10}, {0, -25, 100, 75}},
      {"wider", {0, 0, 50, 100}, {0, 0, 10, 10}, {-25, 0, 75, 100}},
      {"same ratio", {0, 0, 40, 20}, {0, 0, 4, 2}, {0, 0, 40, 20}},
      {"flat rectangle against a square", {0, 0, 100, 0}, {0, 0, 10, 10}, {0, -50, 100, 50}},
      // r < s but no height: the width cannot follow, nothing changes.
      {"no height, flatter reference", {0, 0, 0, 0}, {0, 0, 10, 1}, {0, 0, 0, 0}},
      {"half pixels truncate toward zero", {0, 0, 10, 5}, {0, 0, 10, 8}, {0, -1, 10, 6}},
  };
  for (const Case& c : cases) {
    RectI r = c.r;
    r.MatchAspect(c.reference);
    EXPECT_EQ(r, c.expected) << c.what;
  }
}

TEST(Rects, BoxPredicatesOnTheirEdges) {
  const BoxD box(0, 10, 20, 5);  // xmin, xmax, ymax, ymin
  struct Case {
    // The argument type picks the edge rule: the vector2D overload of Contains counts the border
    // as inside, the PointF overload does not.
    vector2D p;
    bool inclusive, strict;
  };
  const Case cases[] = {
      {{5, 10}, true, true},   {{0, 10}, true, false},  {{10, 20}, true, false}, {{5, 5}, true, false},
      {{-0.1, 10}, false, false}, {{5, 20.1}, false, false}, {{10.5, 4}, false, false},
  };
  // Both axes are the wrong way round, yet the vector2D overload must answer as for the ordered
  // box.
  BoxD reversed(10, 0, 5, 20);
  for (const Case& c : cases) {
    EXPECT_EQ(box.Contains(c.p), c.inclusive) << c.p.x << "," << c.p.y;
    EXPECT_EQ(reversed.Contains(c.p), c.inclusive) << "reversed " << c.p.x << "," << c.p.y;
    EXPECT_EQ(box.Contains(PointF{float(c.p.x), float(c.p.y)}), c.strict) << c.p.x << "," << c.p.y;
  }

  struct OverlapCase {
    BoxD other;
    bool overlaps;
  };
  // Touching counts as overlapping. In the row that lies around the box, no corner of the other
  // box is inside this one, so a test of corners alone would miss it.
  const OverlapCase overlaps[] = {
      {{10, 15, 20, 5}, true},    // shares the right edge
      {{-5, 0, 5, 0}, true},      // touches a corner
      {{2, 3, 8, 7}, true},       // inside
      {{-5, 20, 30, 0}, true},    // around
      {{11, 15, 20, 5}, false},   {{-5, -1, 20, 5}, false}, {{0, 10, 4, 0}, false}, {{0, 10, 30, 21}, false},
  };
  for (const OverlapCase& c : overlaps)
    EXPECT_EQ(box.Overlaps(c.other), c.overlaps) << c.other.xmin << " " << c.other.xmax << " " << c.other.ymax;

  BoxD out;
  EXPECT_TRUE(BoxD::Intersect(box, BoxD(10, 30, 40, 20), out));  // a single corner point
  EXPECT_EQ(out.xmin, 10.0);
  EXPECT_EQ(out.ymin, 20.0);
  // The common part takes the inner side of each pair: xmax = min(10, 5) and ymax = min(20, 8).
  EXPECT_TRUE(BoxD::Intersect(box, BoxD(-5, 5, 8, 0), out));
  EXPECT_EQ(out.xmax, 5.0);
  EXPECT_EQ(out.ymax, 8.0);
  // This one fails on y alone, since ymax 4 lies below ymin 5; the next fails on x alone, since 11
  // lies beyond 10.
  EXPECT_FALSE(BoxD::Intersect(box, BoxD(0, 10, 4, 0), out));
  EXPECT_FALSE(BoxD::Intersect(box, BoxD(11, 12, 20, 5), out));
}

TEST(Rects, BoxBuilding) {
  const BoxD zero;
  EXPECT_EQ(zero.xmin, 0.0);
  EXPECT_EQ(zero.ymax, 0.0);

  BoxD b = BoxD::FromPoints(vector2D(5, -1), vector2D(2, 3));
  EXPECT_EQ(b.xmin, 2.0);
  EXPECT_EQ(b.xmax, 5.0);
  EXPECT_EQ(b.ymax, 3.0);
  EXPECT_EQ(b.ymin, -1.0);
  // A point moves only the sides it lies beyond: (7, 0) moves xmax, and (3, -4) moves ymin.
  b.Extend(7, 0);
  b.Extend(vector2D(3, -4));
  EXPECT_EQ(b.xmax, 7.0);
  EXPECT_EQ(b.ymin, -4.0);
  b.Inflate(1, 2);
  EXPECT_EQ(b.xmin, 1.0);
  EXPECT_EQ(b.ymax, 5.0);
  const BoxD f = BoxD::FromPoints(PointF{1.5f, 2}, PointF{-1, 4});
  EXPECT_EQ(f.xmin, -1.0);
  EXPECT_EQ(f.ymax, 4.0);

  // Normalize also puts x in order, but an exchange on x alone returns false. With ymax 1 and ymin
  // 5 exchanged too, it returns true.
  BoxD x_only(10, 0, 5, 1);
  EXPECT_FALSE(x_only.Normalize());
  EXPECT_EQ(x_only.xmin, 0.0);
  BoxD y_too(10, 0, 1, 5);
  EXPECT_TRUE(y_too.Normalize());
  EXPECT_EQ(y_too.ymax, 5.0);
}

TEST(Rects, RotatedRectangleBounds) {
  struct Case {
    const char* what;
    vector2D corners[4];
    RectI bounds, equal_area;
  };
  // Each row gives the rounded bounds and then a rectangle with the shape's area and the bounds'
  // proportions. In the flat, thin and point rows a side of the bounds is 0, so there is no ratio
  // to work with and the bounds themselves come back.
  const Case cases[] = {
      {"axis-aligned", {{0, 0}, {10, 0}, {10, 6}, {0, 6}}, {0, 0, 10, 6}, {0, 0, 10, 6}},
      // A square of area 200 turned by 45 degrees: half side (int)(sqrt(200) / 2) = 7.
      {"45 degrees", {{40, 50}, {50, 40}, {60, 50}, {50, 60}}, {40, 40, 60, 60}, {43, 43, 57, 57}},
      // Corners are rounded with halves going down before the bounds are taken.
      {"half-way corners", {{0.5, -0.5}, {10.5, -0.5}, {10.5, 5.5}, {0.5, 5.5}}, {0, -1, 10, 5}, {0, -1, 10, 5}},
      {"flat", {{0, 3}, {10, 3.2}, {20, 3.4}, {5, 3.1}}, {0, 3, 20, 3}, {0, 3, 20, 3}},
      {"thin", {{3, 0}, {3.2, 10}, {3.4, 20}, {3.1, 5}}, {3, 0, 3, 20}, {3, 0, 3, 20}},
      {"a point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    RectI b, copy, e;
    RotatedRect::GetBounds(c.corners, b);
    RotatedRect::GetBoundsRect(c.corners, copy);
    RotatedRect::EqualAreaRect(c.corners, e);
    EXPECT_EQ(b, c.bounds) << c.what;
    EXPECT_EQ(copy, c.bounds) << c.what;
    EXPECT_EQ(e, c.equal_area) << c.what;
  }
  // A wide rhombus keeps the bounding rectangle's 2:1 ratio at half its area.
  const vector2D rhombus[4] = {{0, 10}, {20, 0}, {40, 10}, {20, 20}};
  RectI e;
  // The area is half the product of the diagonals, 40 * 20 / 2 = 400. The halves 7 and 14 are laid
  // around the centre (20, 10).
  RotatedRect::EqualAreaRect(rhombus, e);
  EXPECT_EQ(e, RectI(6, 3, 34, 17));  // area 400, s = 2: half-height (int)7.07, half-width (int)14.1
}

// Pixel-by-pixel model of a region on a small grid.
using Grid = std::vector<bool>;
// Cells 0..23 stand for coordinates -2..21. The random corners lie in 0..20, so a margin remains
// on every side where a stray pixel would show.
constexpr int kGrid = 24;

Grid Pixels(const GdiRegion& r) {
  Grid g(kGrid * kGrid);
  // Cells are stored row by row. Index 50 is row 2, column 2, which is the pixel (0, 0).
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) g[y * kGrid + x] = r.Contains({x - 2, y - 2});
  return g;
}

TEST(Regions, CombineMatchesPixelModel) {
  // A fixed seed makes the case number in a failure message repeatable.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> coord(0, 20);
  // Corners come in any order and may coincide, so reversed and empty rectangles are covered too.
  // Joining two rectangles gives shapes that a single one cannot describe.
  const auto random_region = [&] {
    GdiRegion r(RectI(coord(rng), coord(rng), coord(rng), coord(rng)));
    GdiRegion other(RectI(coord(rng), coord(rng), coord(rng), coord(rng)));
    GdiRegion::Combine(r, r, other, kRegionOr);
    return r;
  };
  for (int i = 0; i < 300; ++i) {
    const GdiRegion a = random_region(), b = random_region();
    const Grid ga = Pixels(a), gb = Pixels(b);
    // The loop counts through the mode constants, so they must be consecutive. A value without a
    // case below would be expected to give an empty region.
    for (int mode = kRegionAnd; mode <= kRegionCopy; ++mode) {
      GdiRegion out;
      GdiRegion::Combine(out, a, b, mode);
      const Grid g = Pixels(out);
      for (int k = 0; k < kGrid * kGrid; ++k) {
        bool want = false;
        switch (mode) {
          case kRegionAnd: want = ga[k] && gb[k]; break;
          case kRegionOr: want = ga[k] || gb[k]; break;
          case kRegionXor: want = ga[k] != gb[k]; break;
          case kRegionDiff: want = ga[k] && !gb[k]; break;
          case kRegionCopy: want = ga[k]; break;
        }
        // An assertion stops at the first wrong pixel instead of printing up to 576 messages per
        // combination.
        ASSERT_EQ(g[k], want) << "case " << i << " mode " << mode << " pixel " << k;
      }
      // The rectangles stay disjoint.
      const auto& rects = out.Rects();
      for (size_t p = 0; p < rects.size(); ++p)
        for (size_t q = p + 1; q < rects.size(); ++q) {
          RectI common;
          const bool touch = RectI::Intersect(rects[p], rects[q], common);
          // Intersect also returns true for rectangles that merely share an edge, so only a common
          // part with positive width and height counts as overlap.
          EXPECT_FALSE(touch && common.right > common.left && common.bottom > common.top);
        }
    }
  }
  // The destination may be a source; an unknown mode changes nothing.
  GdiRegion a(RectI(0, 0, 10, 10)), b(RectI(5, 5, 15, 15));
  GdiRegion::Combine(a, a, b, kRegionDiff);
  EXPECT_TRUE(a.Contains({4, 9}));
  EXPECT_FALSE(a.Contains({5, 5}));
  // Had mode 99 been taken for some combination of b with itself that keeps b, (12, 12) would now
  // be inside a.
  GdiRegion::Combine(a, b, b, 99);
  EXPECT_FALSE(a.Contains({12, 12}));
}

TEST(Regions, BuildingRegions) {
  // Right and bottom edges are left out.
  const GdiRegion r(RectI(0, 0, 10, 10));
  EXPECT_TRUE(r.Contains({0, 0}));
  EXPECT_TRUE(r.Contains({9, 9}));
  EXPECT_FALSE(r.Contains({10, 5}));
  EXPECT_FALSE(r.Contains({5, 10}));
  EXPECT_EQ(r.Bounds(), RectI(0, 0, 10, 10));
  EXPECT_TRUE(GdiRegion().IsEmpty());
  EXPECT_TRUE(GdiRegion(RectI(3, 3, 3, 9)).IsEmpty());
  // Reversed corners are put in order first; only a zero width or height makes the region empty.
  EXPECT_EQ(GdiRegion(RectI(10, 10, 0, 0)).Bounds(), RectI(0, 0, 10, 10));

  PointI points[] = {{9000, -9000}, {100, 200}, {-8500, 50}};
  GdiRegion fp;
  // FromPoints clamps the coordinates to -8000..8000 in the caller's own array, so the points
  // themselves are changed, as the next checks show.
  fp.FromPoints(points, 3);
  EXPECT_EQ(points[0], PointI(8000, -8000));
  EXPECT_EQ(points[1], PointI(100, 200));
  EXPECT_EQ(points[2], PointI(-8000, 50));
  EXPECT_EQ(fp.Bounds(), RectI(-8000, -8000, 8000, 200));
  // A single point encloses no area, and the call replaces the earlier region instead of adding to
  // it. A null array is accepted with a count of 0.
  fp.FromPoints(points + 1, 1);
  EXPECT_TRUE(fp.IsEmpty());
  fp.FromPoints(nullptr, 0);
  EXPECT_TRUE(fp.IsEmpty());

  const vector2D diamond[4] = {{40, 50}, {50, 40}, {60, 50}, {50, 60}};
  const RectI expected[] = {{40, 40, 60, 60}, {40, 40, 60, 60}, {43, 43, 57, 57}, {0, 0, 0, 0}};
  // Kinds 0 and 1 have the same bounds here, kind 2 gives the equal-area square of RotatedRect,
  // and kind 3 leaves the region empty.
  for (int kind = 0; kind < 4; ++kind) {
    GdiRegion shape;
    shape.FromShape(diamond, kind);
    EXPECT_EQ(shape.Bounds(), expected[kind]) << kind;
  }

  GdiRegion source(RectI(1, 1, 4, 4)), target(RectI(0, 0, 100, 100));
  target.MoveFrom(source);
  EXPECT_EQ(target.Bounds(), RectI(1, 1, 4, 4));
  EXPECT_TRUE(source.IsEmpty());
  // Moving onto itself must keep the content; clearing the source after the copy without a check
  // would empty it.
  target.MoveFrom(target);
  EXPECT_FALSE(target.IsEmpty());
}

}  // namespace
