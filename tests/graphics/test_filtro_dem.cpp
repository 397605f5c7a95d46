// The elevation filter: quantised heights, slope shading, contour lines and
// their continuation across tile edges, and a picture of a hill over four tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "graphics/color_variable.h"
#include "graphics/filtro_dem.h"
#include "graphics/rgb565.h"
#include "services/config.h"
#include "tests/common/golden.h"

namespace {

constexpr int kNoData = -32768;

class ElevationFilter : public ::testing::Test {
 protected:
  void SetUp() override { Set(0, true, false); }
  void TearDown() override {
    Set(0, true, false);
    ColorHipsometrico().Pon_Por_Defecto();
  }
  static void Set(double step, bool shading, bool contours) {
    Config().Salto_Color_Todo_DEM.Set(step);
    Config().Sombreado_Todo_DEM.Set(shading);
    Config().Pintar_Curvas_Nivel_DEM.Set(contours);
  }
  // A top-down tile of heights h(x, y), stored swapped when `swapped`.
  static void Tile(TDibIG& b, int w, int h, const std::function<int(int, int)>& height, bool swapped = false) {
    ASSERT_EQ(b.Create(w, -h, 16), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(height(x, y)));
        if (swapped) v = static_cast<std::uint16_t>(v << 8 | v >> 8);
        b.SetPixelValue(x, y, v);
      }
  }
  static void WhiteRamp() {
    TColorVariableHipsometrico& ramp = ColorHipsometrico();
    std::lock_guard<std::recursive_mutex> hold(ramp.Bloqueo());
    ramp.Vacia_Pasos();
    for (double v : {-40000.0, 40000.0}) ramp.Inserta_Paso({TColorIG(255, 255, 255), v, v, true});
  }
  static std::uint16_t Shaded(int h) { return Rgb565(255 * h >> 8, 255 * h >> 8, 255 * h >> 8); }
  TFiltroDibDem filter_{true, 500, kNoData};
};

TEST_F(ElevationFilter, QuantisedHeights) {
  const struct {
    int step, sample, expected;
  } cases[] = {
      {100, 0, 0},     {100, 1, 2},       {100, 99, 2},   {100, 100, 100}, {100, 250, 200},
      {100, -150, -100}, {100, kNoData, 0}, {0, kNoData, -1}, {1, kNoData, -1}, {0, 1, 2},
      {1, 1, 2},       {0, 1234, 1234},   {1, -7, -7},    {30000, 32767, 30000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CotaCuantizada(filter_, c.sample, c.step), c.expected) << c.step << " " << c.sample;
}

TEST_F(ElevationFilter, SlopeShading) {
  WhiteRamp();
  const struct {
    int above, below;  // the rows before and after an inner sample
    int h;
  } inner[] = {{100, 100, 156}, {100, 101, 156}, {200, 100, 105}, {0, 1000, 256}, {1000, 0, 0}};
  for (const auto& c : inner) {
    TDibIG tile, out;
    Tile(tile, 3, 3, [&](int, int y) { return y == 0 ? c.above : y == 1 ? 150 : c.below; });
    ASSERT_EQ(filter_.Aplica(tile, out, nullptr), 1);
    EXPECT_EQ(out.GetBitsPerPixel(), 16);
    EXPECT_EQ(out.GetHeight(), -3);
    EXPECT_EQ(out.GetPixelValue(1, 1), Shaded(c.h)) << c.above << " " << c.below;
  }
  // The first and last rows use half the spacing: a fall of 100 m over 250 m.
  TDibIG tile, out;
  Tile(tile, 2, 2, [](int, int y) { return y == 0 ? 200 : 100; });
  ASSERT_EQ(filter_.Aplica(tile, out, nullptr), 1);
  EXPECT_EQ(out.GetPixelValue(0, 0), Shaded(256 - (100 * 256 / 250 + 100)));
  // Shading off: every channel at 230/256.
  Set(0, false, false);
  ASSERT_EQ(filter_.Aplica(tile, out, nullptr), 1);
  EXPECT_EQ(out.GetPixelValue(1, 1), Shaded(230));
  // Byte-swapped samples give the same picture.
  Set(0, true, false);
  TDibIG swapped, out2;
  Tile(swapped, 2, 2, [](int, int y) { return y == 0 ? 200 : 100; }, true);
  TFiltroDibDem other_order(false, 500, kNoData);
  ASSERT_EQ(other_order.Aplica(swapped, out2, nullptr), 1);
  ASSERT_EQ(filter_.Aplica(tile, out, nullptr), 1);
  EXPECT_EQ(std::memcmp(out.GetBits(), out2.GetBits(), 8), 0);
}

TEST_F(ElevationFilter, ContoursNeedAStepAboveFive) {
  Set(4, true, true);
  EXPECT_FALSE(filter_.Usa_Vecinos());
  TDibIG tile, out;
  Tile(tile, 10, 10, [](int x, int) { return x * 3; });
  ASSERT_EQ(filter_.Aplica(tile, out, nullptr), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_NE(out.GetPixelValue(x, y), 0) << x << "," << y;
  Set(100, true, true);
  EXPECT_TRUE(filter_.Usa_Vecinos());
  Set(100, true, false);
  EXPECT_FALSE(filter_.Usa_Vecinos());
}

// Two tiles side by side with a band edge at row 10: alone each leaves its outer
// columns out; given each other, the line runs through the seam.
TEST_F(ElevationFilter, ContoursContinueAcrossTheSeam) {
  Set(100, true, true);
  auto height = [](int, int y) { return y * 10 + 5; };  // band 100 from row 10
  TDibIG west, east;
  Tile(west, 20, 20, height);
  Tile(east, 20, 20, height);
  TDibIG west_alone, east_alone, west_joined, east_joined;
  ASSERT_EQ(filter_.Aplica(west, west_alone, nullptr), 1);
  ASSERT_EQ(filter_.Aplica(east, east_alone, nullptr), 1);
  const std::vector<const TDibIG*> west_n = {nullptr, nullptr, nullptr, &east};
  const std::vector<const TDibIG*> east_n = {nullptr, nullptr, &west, nullptr};
  ASSERT_EQ(filter_.Aplica(west, west_joined, &west_n), 1);
  ASSERT_EQ(filter_.Aplica(east, east_joined, &east_n), 1);
  for (int x = 1; x < 19; ++x) {
    EXPECT_EQ(west_alone.GetPixelValue(x, 10), 0) << x;
    EXPECT_EQ(east_alone.GetPixelValue(x, 10), 0) << x;
  }
  // Alone: the seam columns stay open.
  EXPECT_NE(west_alone.GetPixelValue(19, 10), 0);
  EXPECT_NE(east_alone.GetPixelValue(0, 10), 0);
  // Joined: closed.
  EXPECT_EQ(west_joined.GetPixelValue(19, 10), 0);
  EXPECT_EQ(east_joined.GetPixelValue(0, 10), 0);
  // Only the band edge is drawn, and never the outer rows without neighbours.
  for (int y : {0, 9, 11, 19}) EXPECT_NE(west_joined.GetPixelValue(19, y), 0) << y;
  for (int x = 0; x < 20; ++x) {
    EXPECT_NE(west_alone.GetPixelValue(x, 0), 0);
    EXPECT_NE(west_alone.GetPixelValue(x, 19), 0);
  }
}

// A tile-reader thread filters while the ramp is edited under its lock: each
// tile sees one ramp from its start to its end.
TEST_F(ElevationFilter, RampEditsWaitForATileInProgress) {
  TDibIG tile;
  Tile(tile, 64, 64, [](int x, int y) { return x * 20 + y; });
  std::thread editor([] {
    for (int k = 0; k < 20; ++k) {
      std::lock_guard<std::recursive_mutex> hold(ColorHipsometrico().Bloqueo());
      WhiteRamp();
      ColorHipsometrico().Pon_Por_Defecto();
    }
  });
  for (int k = 0; k < 10; ++k) {
    TDibIG out;
    ASSERT_EQ(filter_.Aplica(tile, out, nullptr), 1);
    // Never white: the editor's white ramp is never seen by a tile.
    EXPECT_NE(out.GetPixelValue(5, 5), Shaded(156));
  }
  editor.join();
}

// A hill over four tiles, each filtered with its neighbours: the contour rings
// run through the tile edges without a gap.
TEST_F(ElevationFilter, HillOverFourTiles) {
  Set(200, true, true);
  constexpr int kSide = 64;
  auto height = [](int gx, int gy) {
    const double r = std::hypot(gx - 66.0, gy - 58.0);
    return static_cast<int>(2900.0 - r * 25.0 - 6.0 * gy);
  };
  TDibIG tiles[2][2];
  for (int ty = 0; ty < 2; ++ty)
    for (int tx = 0; tx < 2; ++tx)
      Tile(tiles[ty][tx], kSide, kSide, [&](int x, int y) { return height(tx * kSide + x, ty * kSide + y); });
  TDibIG picture;
  ASSERT_EQ(picture.Create(2 * kSide, -2 * kSide, 16), 1);
  for (int ty = 0; ty < 2; ++ty)
    for (int tx = 0; tx < 2; ++tx) {
      const std::vector<const TDibIG*> n = {ty == 1 ? &tiles[0][tx] : nullptr, ty == 0 ? &tiles[1][tx] : nullptr,
                                            tx == 1 ? &tiles[ty][0] : nullptr, tx == 0 ? &tiles[ty][1] : nullptr};
      TDibIG out;
      ASSERT_EQ(filter_.Aplica(tiles[ty][tx], out, &n), 1);
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) picture.SetPixelValue(tx * kSide + x, ty * kSide + y, out.GetPixelValue(x, y));
    }
  EXPECT_TRUE(golden::MatchesGolden(picture, "graphics/elevation_hill"));
}

}  // namespace
