// World transforms: forward and inverse, pixel rounding, perspective and the
// front test, the matrix stack, the y-up dialog context, horizon clipping of
// projected points, homogeneous segments, widths in world units, the linear map
// and the quadrilateral of a rotated rectangle.
#include <gtest/gtest.h>

#include <climits>

#include "core/fatal.h"
#include "graphics/idc_var.h"
#include "graphics/memory_dc.h"

namespace {

// A context whose matrices the test sets.
class VarDC : public IDCvar {
 public:
  void GetSize(int& w, int& h) const override { w = 100, h = 80; }
  double GetScale() const override { return 2.0; }
  int HorizonRow() const override { return horizon; }
  // Takes the forward matrix alone. The tests go on to use the inverse, so they assert this result
  // before relying on it.
  bool Set(const TMatriz3& m) { return SetForward(m); }
  // INT_MIN stands for no horizon, as no pixel row lies above it. A test that needs one assigns a
  // row before drawing.
  int horizon = INT_MIN;
};

// x' = 2x - y + 10 and y' = 0.5x + 3y - 4, so (1, 2) goes to (10, 2.5). The determinant is 6.5,
// which makes it invertible.
TMatriz3 Affine() { return TMatriz3(2, -1, 10, 0.5, 3, -4, 0, 0, 1); }
// A projective matrix: w = 1 - 0.01 y.
TMatriz3 Projective() { return TMatriz3(1, 0, 5, 0, 1, 2, 0, -0.01, 1); }

TEST(WorldTransform, DirContextIsYUp) {
  IDCdir dc;
  PointI p;
  dc.VectorToPixel(vector2D(10, 20), p);
  EXPECT_EQ(p, PointI(10, 80));
  vector2D w;
  dc.PixelToVector(PointI(10, 80), w);
  EXPECT_EQ(w.x, 10);
  EXPECT_EQ(w.y, 20);
  vector2D d;
  // The flip comes before the truncation: 100 - 20.2 = 79.8 becomes 79, whereas truncating 20.2
  // first would give 80.
  dc.VectorToDevice(vector2D(10.7, 20.2), d);  // truncated, as doubles
  EXPECT_EQ(d.x, 10);
  EXPECT_EQ(d.y, 79);
  int width = 0, height = 0;
  dc.GetSize(width, height);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 100);
  EXPECT_EQ(dc.GetScale(), 1.0);
  EXPECT_EQ(dc.GetScaleAtRow(40), 1.0);
}

TEST(WorldTransform, PixelFormsRoundHalfUpByTruncation) {
  struct Case {
    double device;
    int pixel;
  } cases[] = {{2.5, 3}, {2.49, 2}, {-2.7, -2}, {-0.4, 0}, {7.0, 7}};
  for (const Case& c : cases) {
    VarDC dc;
    // The world origin lands on the translation, so this matrix feeds the chosen device value
    // straight into the rounding.
    ASSERT_TRUE(dc.Set(TMatriz3(1, 0, c.device, 0, 1, c.device, 0, 0, 1)));
    PointI p;
    EXPECT_EQ(dc.WorldToPixel(vector2D(0, 0), p), 1);
    EXPECT_EQ(p, PointI(c.pixel, c.pixel)) << c.device;
    EXPECT_EQ(dc.FloatToPixel(PointF{0.0f, 0.0f}, p), 1);
    EXPECT_EQ(p, PointI(c.pixel, c.pixel)) << c.device;
  }
}

TEST(WorldTransform, ForwardAndInverseAgreeAffineAndProjective) {
  for (bool perspective : {false, true}) {
    VarDC dc;
    dc.SetPerspective(perspective);
    ASSERT_TRUE(dc.Set(perspective ? Projective() : Affine()));
    // The range of y stops at 60 to keep the projective w = 1 - 0.01y at 0.4 or more. From y = 100
    // on, w would be 0 or negative and the front test below would fail.
    for (double x = -30; x <= 30; x += 7.5)
      for (double y = -30; y <= 60; y += 9) {
        vector2D d, back;
        ASSERT_TRUE(dc.WorldToDeviceFront(vector2D(x, y), d));
        dc.DeviceToWorld(d, back);
        EXPECT_NEAR(back.x, x, 1e-9);
        EXPECT_NEAR(back.y, y, 1e-9);
      }
    vector3D w3;
    dc.PixelToWorld3D(PointI(20, 30), w3);
    vector2D w2;
    dc.PixelToWorld(PointI(20, 30), w2);
    EXPECT_NEAR(w3.x, w2.x, 1e-9);
    EXPECT_NEAR(w3.y, w2.y, 1e-9);
    // z tells the two modes apart: 1 with perspective, 0 without. In both, x and y are already the
    // final world position and need no further division.
    EXPECT_EQ(w3.z, perspective ? 1.0 : 0.0);
  }
}

TEST(WorldTransform, PerspectiveFrontTestAndHomogeneousPoints) {
  VarDC dc;
  dc.SetPerspective(true);
  ASSERT_TRUE(dc.Set(Projective()));
  vector2D d;
  // Homogeneous x and y are 3 + 5 = 8 and 50 + 2 = 52; dividing by 0.5 gives (16, 104).
  // WorldToHomogeneous further down returns the same values before the division.
  EXPECT_TRUE(dc.WorldToDeviceFront(vector2D(3, 50), d));  // w = 0.5
  EXPECT_DOUBLE_EQ(d.x, 16);
  EXPECT_DOUBLE_EQ(d.y, 104);
  // The front test is strict: a point with w exactly 0 is refused as well, since it has no finite
  // position.
  EXPECT_FALSE(dc.WorldToDeviceFront(vector2D(3, 100), d));  // w = 0
  PointI p;
  EXPECT_FALSE(dc.WorldToPixelFront(vector2D(3, 150), p));  // w < 0: behind the viewer
  EXPECT_EQ(dc.WorldToPixel(vector2D(3, 150), p), 1);       // answers 1 all the same
  const vector3D h = dc.WorldToHomogeneous(vector2D(3, 50));
  EXPECT_DOUBLE_EQ(h.x, 8);
  EXPECT_DOUBLE_EQ(h.y, 52);
  EXPECT_DOUBLE_EQ(h.z, 0.5);

  // The matrix itself is unchanged and still holds the -0.01 term; the mode decides whether w
  // counts. The point (3, 150), refused above with w = -0.5, now passes.
  dc.SetPerspective(false);  // affine: w' taken as 1
  EXPECT_TRUE(dc.WorldToDeviceFront(vector2D(3, 150), d));
  EXPECT_EQ(dc.WorldToHomogeneous(vector2D(3, 50)).z, 1.0);
}

TEST(WorldTransform, MultiplyThenPopRestoresExactly) {
  VarDC dc;
  ASSERT_TRUE(dc.Set(Affine()));
  TTransformRecord before;
  dc.GetMatrices(before);
  const TMatriz3 m(0.3, 0.2, 7, -0.1, 1.7, 2, 0, 0, 1);
  // The flag sets which matrix meets the point first. With true the current matrix comes first and
  // m second: (1, 2) becomes (10, 2.5) and then (10.5, 5.25). With false, m is applied first and
  // the current matrix after it.
  for (bool first : {false, true}) {
    dc.MultiplyMatrix(m, first);
    // The multiplication pushes the earlier matrices by itself, so each call needs one PopMatrix.
    // The depth is 1 again in the second pass because the first pass popped its entry.
    EXPECT_EQ(dc.StackDepth(), 1);
    vector2D d;
    dc.WorldToDevice(vector2D(1, 2), d);
    const vector2D inner = first ? Affine().Transform(vector2D(1, 2)) : m.Transform(vector2D(1, 2));
    const vector2D expected = first ? m.Transform(inner) : Affine().Transform(inner);
    EXPECT_NEAR(d.x, expected.x, 1e-12);
    EXPECT_NEAR(d.y, expected.y, 1e-12);
    dc.PopMatrix();
    TTransformRecord after;
    dc.GetMatrices(after);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // The forward matrix must come back bit for bit, which undoing the product by arithmetic
        // could not promise; the inverse may differ by 1e-15.
        EXPECT_EQ(after.forward.m[r][c], before.forward.m[r][c]);
        EXPECT_NEAR(after.inverse.m[r][c], before.inverse.m[r][c], 1e-15);
      }
  }
  // Both passes popped what they pushed, so the stack is empty here and one more pop throws.
  EXPECT_THROW(dc.PopMatrix(), TXErrorVectoresQM);
}

TEST(WorldTransform, SingularMatrixKeepsThePreviousInverse) {
  VarDC dc;
  ASSERT_TRUE(dc.Set(Affine()));
  const TMatriz3 inverse = dc.Inverse();
  // The upper left part has determinant 1 * 4 - 2 * 2 = 0, so the product has no inverse. The
  // forward matrix is replaced all the same, and from here the two no longer belong together.
  dc.MultiplyMatrix(TMatriz3(1, 2, 0, 2, 4, 0, 0, 0, 1), false);
  EXPECT_EQ(dc.Forward().Det(), 0.0);
  EXPECT_EQ(dc.Inverse().m[0][2], inverse.m[0][2]);
  EXPECT_EQ(dc.Inverse().m[1][1], inverse.m[1][1]);
  TTransformRecord saved{Affine(), inverse};
  dc.SetMatrices(saved);  // switching back restores both
  EXPECT_EQ(dc.Forward().m[0][2], 10);
}

TEST(WorldTransform, ClipPointsToRow) {
  struct Case {
    const char* what;
    bool closed;
    std::vector<PointI> points;
    std::vector<std::uint8_t> flags;
    std::vector<PointI> expected;
  } cases[] = {
      {"open: the first point moves along the first segment", false,
       {{10, 0}, {20, 40}, {30, 50}}, {0, 1, 1}, {{15, 20}, {20, 40}, {30, 50}}},
      {"two invisible neighbours: only y becomes the row", false,
       {{10, 0}, {20, 5}, {30, 0}, {40, 50}}, {0, 0, 0, 1}, {{10, 20}, {20, 20}, {34, 20}, {40, 50}}},
      {"closed: the last point's previous is its predecessor, the first's the last", true,
       {{10, 0}, {20, 40}, {30, 60}, {0, 0}}, {0, 1, 1, 0}, {{15, 20}, {20, 40}, {30, 60}, {10, 20}}},
      {"a vertical neighbour sets y; a level one leaves the point", false,
       {{10, 0}, {10, 40}, {50, 40}, {60, 5}}, {0, 1, 0, 1}, {{10, 20}, {10, 40}, {50, 40}, {60, 5}}},
  };
  // In the first case (10, 0) and (20, 40) cross row 20 halfway, so x becomes 15. In the second,
  // (30, 0) has the visible neighbour (40, 50) and moves 20 / 50 of the way, to x = 34.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VarDC dc;
    const int n = static_cast<int>(c.points.size());
    // ClipPointsToRow takes no pointers and works in the context's own buffers, so points and
    // flags must be written there before the call, and the moved points are read from the same
    // place.
    PointI* p = dc.PointBuffer(n);
    std::uint8_t* f = dc.FlagBuffer(n);
    for (int i = 0; i < n; ++i) p[i] = c.points[i], f[i] = c.flags[i];
    dc.ClipPointsToRow(n, 20, c.closed);
    for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], c.expected[i]) << i << ": " << p[i].x << "," << p[i].y;
    for (int i = 0; i < n; ++i) EXPECT_EQ(f[i], c.flags[i]);  // moved points stay invisible
  }
}

TEST(WorldTransform, ProjectSegment) {
  VarDC dc;
  PointI a, b;
  EXPECT_TRUE(dc.ProjectSegment(vector3D(3.7, -2.2, 5), vector3D(8.9, 9.9, -1), a, b));
  EXPECT_EQ(a, PointI(3, -2));  // affine: w ignored
  EXPECT_EQ(b, PointI(8, 9));
  dc.SetPerspective(true);
  // One end in front is enough for a true result. The end with w = -1 is still divided and gives
  // (-9, -9), so the caller gets a pixel for a point behind the viewer.
  EXPECT_TRUE(dc.ProjectSegment(vector3D(10, 20, 2), vector3D(9, 9, -1), a, b));
  EXPECT_EQ(a, PointI(5, 10));
  EXPECT_EQ(b, PointI(-9, -9));
  // Sets a value that a projection of these points would not give, so that a write by the refused
  // call would show.
  a = b = PointI(1, 1);
  EXPECT_FALSE(dc.ProjectSegment(vector3D(10, 20, -2), vector3D(9, 9, -1), a, b));
  EXPECT_EQ(a, PointI(1, 1));  // nothing written
}

TEST(WorldTransform, PolylineWorldWidthDrawsOnePixelForWidthZeroAndStopsAtTheHorizon) {
  MemoryDC target;
  ASSERT_TRUE(target.Create(100, 80));
  target.GetDC()->FillRect(RectI(0, 0, 100, 80), TColorIG::White);
  VarDC dc;
  ASSERT_EQ(dc.BeginBackBuffer(target.GetDC()), 1);
  dc.Clear(TColorIG::White);
  dc.SetPen(TColorIG::Black, 1, 0);
  const PointI line[] = {{10, 30}, {60, 30}};
  dc.PolylineWorldWidth(line, 2, 0.0, 0.0);
  const PointI above[] = {{10, 10}, {60, 15}};
  // Set after the first line, which is drawn without a horizon. The end at y = 15 lies on the row
  // itself, so the test fixes that the row counts as hidden.
  dc.horizon = 15;  // wholly on or above the horizon row: left out
  dc.PolylineWorldWidth(above, 2, 0.0, 0.0);
  dc.EndBackBuffer();
  auto black_in_row = [&](int y) {
    int n = 0;
    for (int x = 0; x < 100; ++x) n += target.GetDC()->GetPixel(x, y) == TColorIG::Black;
    return n;
  };
  // Columns 10 to 60 are 51 pixels; the bound of 50 leaves it open whether the end pixel is drawn.
  EXPECT_GE(black_in_row(30), 50);
  EXPECT_EQ(black_in_row(29) + black_in_row(31), 0);
  for (int y = 5; y <= 20; ++y) EXPECT_EQ(black_in_row(y), 0) << y;
}

TEST(WorldTransform, LinearMap) {
  LinearMap m;
  m.Set(0, 10, 100, 200);
  EXPECT_DOUBLE_EQ(m.scale, 10);
  EXPECT_DOUBLE_EQ(m.offset, 100);
  EXPECT_DOUBLE_EQ(m(5), 150);
  // An empty source range would divide by zero; it gives scale 0 and offset 0 instead, so any
  // input maps to 0.
  m.Set(5, 5, 0, 1);
  EXPECT_EQ(m.scale, 0);
  EXPECT_EQ(m.offset, 0);
}

TEST(WorldTransform, RotatedQuadBoundsAndBox) {
  RotatedQuad q = RotatedQuad::FromRect(RectI(1, 2, 11, 22));
  EXPECT_EQ(q.corners[1].x, 11);
  EXPECT_EQ(q.corners[1].y, 2);
  EXPECT_EQ(q.corners[3].x, 1);
  EXPECT_EQ(q.corners[3].y, 22);
  q.corners[0] = {2.5, 3.5};  // rounded to the nearer integers first (halves down)
  q.corners[1] = {9.6, -1.4};
  RectI r;
  // The rounded corners are (2, 3), (10, -1), (11, 22) and (1, 22), which give the bounds below.
  // CornersBox skips the rounding and keeps -1.4.
  q.GetBounds(r);
  EXPECT_EQ(r, RectI(1, -1, 11, 22));
  BoxD b;
  q.CornersBox(b);
  EXPECT_EQ(b.xmin, 1);
  EXPECT_EQ(b.xmax, 11);
  EXPECT_EQ(b.ymin, -1.4);
  EXPECT_EQ(b.ymax, 22);
}

TEST(WorldTransform, WorldLinesAndPolygonsOnTheYUpContext) {
  MemoryDC target;
  ASSERT_TRUE(target.Create(60, 60));
  Canvas& c = *target.GetDC();
  c.FillRect(RectI(0, 0, 60, 60), TColorIG::White);
  IDCdir dc;
  // The height takes part in the y flip, so it must match the target before anything is drawn:
  // world y 10 then falls on row 50.
  dc.width = dc.height = 60;
  dc.PushDC(&c);
  dc.SetPen(TColorIG::Black, 1, 0);
  dc.MoveToWorld(5, 10);
  dc.LineToWorld(25, 10);  // row 60 - 10
  // 0xF8 has its low three bits clear, so the colour survives the 16-bit surface unchanged. White
  // does not, and is read back below as (0xF8, 0xFC, 0xF8).
  const TColorIG blue(0, 0, 0xF8);
  dc.SetBrush(blue);
  const vector2D triangle[] = {{30, 30}, {55, 30}, {42, 55}};
  dc.PolygonWorld(triangle, 3);
  const vector2D path[] = {{5, 55}, {25, 55}};
  dc.StyledPolylineWorld(path, 2, nullptr, 1);
  dc.StyledPolylineWorld(path, 0, nullptr, 1);  // nothing
  // A count of zero or less has to return before the pointer is read, as it is null here.
  dc.PolygonWorld(nullptr, -1);
  dc.PopDC();
  EXPECT_EQ(c.GetPixel(15, 50), TColorIG::Black);
  EXPECT_EQ(c.GetPixel(15, 49), TColorIG(0xF8, 0xFC, 0xF8));
  EXPECT_EQ(c.GetPixel(42, 25), blue);  // inside the triangle, world y 35
  EXPECT_EQ(c.GetPixel(15, 5), TColorIG::Black);
}

}  // namespace
