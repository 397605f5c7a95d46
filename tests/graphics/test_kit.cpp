// The blitter: copies, keys, mirrors, opacity, turns, zoom, alpha and clipping.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/kit.h"
#include "graphics/rgb565.h"

namespace {

constexpr std::uint16_t kA = 0xF800, kB = 0x07E0, kKey = 0xF81F, kBack = 0x001F;

// A 4 x 2 source: top row A A A key, bottom row B B B B.
void MakeSource(KitSurface& s) {
  ASSERT_EQ(s.CreateSurface(4, 2), kKitOk);
  std::uint16_t* p = s.GetBuffer();
  for (int x = 0; x < 4; ++x) p[x] = kA, p[4 + x] = kB;
  p[3] = kKey;
  s.SetColorKey(ColourFrom565(kKey));
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dst_.CreateSurface(10, 8), kKitOk);
    std::fill(dst_.GetBuffer(), dst_.GetBuffer() + 80, kBack);
    MakeSource(src_);
  }
  std::uint16_t At(int x, int y) const { return dst_.GetBuffer()[y * 10 + x]; }
  KitSurface dst_, src_;
};

TEST_F(KitTest, FastBlitsCopyOrKeyOutAndClip) {
  EXPECT_EQ(dst_.BltFast(1, 1, src_, nullptr, 0), kKitOk);
  EXPECT_EQ(At(1, 1), kA);
  EXPECT_EQ(At(4, 1), kKey);
  EXPECT_EQ(At(4, 2), kB);
  EXPECT_EQ(dst_.BltFast(1, 4, src_, nullptr, kBltKeySrc), kKitOk);
  EXPECT_EQ(At(4, 4), kBack);
  // Partly outside the surface and the clip rectangle: only the inside is written.
  const RectI clip(0, 0, 8, 8);
  dst_.SetClipper(&clip);
  EXPECT_EQ(dst_.BltFast(6, 7, src_, nullptr, 0), kKitOk);
  EXPECT_EQ(At(7, 7), kA);
  EXPECT_EQ(At(8, 7), kBack);
  EXPECT_EQ(dst_.BltFast(-1000000000, 2000000000, src_, nullptr, 0), kKitOk);
  const RectI outside(2, 0, 6, 1);
  EXPECT_EQ(dst_.BltFast(0, 0, src_, &outside, 0), kKitInvalidParams);
}

TEST_F(KitTest, WholeFramesCopyAsOneBlock) {
  KitSurface frame;
  ASSERT_EQ(frame.CreateSurface(10, 8), kKitOk);
  for (int i = 0; i < 80; ++i) frame.GetBuffer()[i] = static_cast<std::uint16_t>(i);
  EXPECT_EQ(dst_.BltFast(0, 0, frame, nullptr, 0), kKitOk);
  EXPECT_EQ(std::vector<std::uint16_t>(dst_.GetBuffer(), dst_.GetBuffer() + 80),
            std::vector<std::uint16_t>(frame.GetBuffer(), frame.GetBuffer() + 80));
  // Shifted down by three rows: the first rows stay, the last ones are cut.
  std::fill(dst_.GetBuffer(), dst_.GetBuffer() + 80, kBack);
  EXPECT_EQ(dst_.BltFast(0, 3, frame, nullptr, 0), kKitOk);
  EXPECT_EQ(At(9, 2), kBack);
  EXPECT_EQ(At(0, 3), 0);
  EXPECT_EQ(At(9, 7), 49);
}

TEST_F(KitTest, ScaledMirroredAndTranslucentBlits) {
  const RectI twice(0, 0, 8, 4);
  EXPECT_EQ(dst_.Blt(&twice, src_, nullptr, kBltMirrorUpDown), kKitOk);
  EXPECT_EQ(At(0, 0), kB);  // rows read bottom to top
  EXPECT_EQ(At(7, 3), kKey);
  EXPECT_EQ(At(0, 2), kA);
  KitBltFx fx;
  fx.opacity = 128;
  const RectI spot(0, 6, 4, 8);
  std::fill(dst_.GetBuffer() + 60, dst_.GetBuffer() + 80, std::uint16_t(0));
  EXPECT_EQ(dst_.Blt(&spot, src_, nullptr, kBltOpacity, &fx), kKitOk);
  EXPECT_EQ(At(0, 6), static_cast<std::uint16_t>(((31 * 129) >> 8) << 11));
}

TEST_F(KitTest, TurnsAndZoom) {
  // A quarter turn counter-clockwise about the centre of a 4 x 2 destination: the
  // top row (A) ends up on the left, read upwards, the key at the top.
  KitBltFx fx;
  fx.rotation = 9000;
  const RectI d(3, 3, 7, 5);
  EXPECT_EQ(dst_.Blt(&d, src_, nullptr, kBltRotate, &fx), kKitOk);
  EXPECT_EQ(At(4, 2), kKey);
  EXPECT_EQ(At(4, 5), kA);
  EXPECT_EQ(At(5, 5), kB);
  // Zoom 200 % about a given centre: the whole source, 8 x 4, centred on (5, 4).
  std::fill(dst_.GetBuffer(), dst_.GetBuffer() + 80, kBack);
  fx = KitBltFx();
  fx.zoom = 200;
  fx.centreX = 5;
  fx.centreY = 4;
  EXPECT_EQ(dst_.Blt(nullptr, src_, nullptr, kBltZoom | kBltRotationCentre, &fx), kKitOk);
  EXPECT_EQ(At(1, 2), kA);
  EXPECT_EQ(At(8, 5), kB);
  EXPECT_EQ(At(0, 2), kBack);
  EXPECT_EQ(At(9, 5), kBack);
}

TEST_F(KitTest, AlphaBlitsBlendByEachPixel) {
  struct Rgba : KitRGBASurface {
    // Blue, green, red and alpha bytes: opaque red, transparent red, green half-covering.
    std::vector<std::uint8_t> bytes{0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0x80};
    Rgba() {
      desc_.width = 3;
      desc_.height = 1;
      desc_.pitch = 3;
      desc_.pixels = bytes.data();
    }
  } rgba;
  EXPECT_EQ(dst_.AlphaBltFast(0, 0, rgba, nullptr, 0), kKitOk);
  EXPECT_EQ(At(0, 0), 0xF800);  // opaque
  EXPECT_EQ(At(1, 0), kBack);   // transparent
  EXPECT_EQ(At(2, 0), static_cast<std::uint16_t>(((63 * 129) >> 8) << 5 | ((31 * 127) >> 8)));
}

TEST_F(KitTest, DisplaysOpenOffScreen) {
  KitDisplay display;
  EXPECT_EQ(display.GetBackBuffer(), nullptr);
  EXPECT_NE(display.SetDisplayMode(2), kKitOk);
  ASSERT_EQ(display.SetDisplayMode(1), kKitOk);
  ASSERT_EQ(display.OpenOffscreenDisplay(30, 20), kKitOk);
  ASSERT_NE(display.GetBackBuffer(), nullptr);
  EXPECT_EQ(display.GetWidth(), 30);
  display.CloseDisplay();
  EXPECT_EQ(display.GetBackBuffer(), nullptr);
  EXPECT_NE(display.OpenOffscreenDisplay(0, 20), kKitOk);
  // Opened on memory of the caller's (a bitmap's rows, 32 pixels apart), the
  // back buffer draws there.
  std::vector<std::uint16_t> rows(32 * 20, 0);
  ASSERT_EQ(display.OpenOffscreenDisplay(30, 20, rows.data(), 32), kKitOk);
  EXPECT_EQ(display.GetBackBuffer()->GetBuffer(), rows.data());
  const RectI all(0, 0, 30, 20);
  EXPECT_EQ(display.GetBackBuffer()->Blt(&all, src_, nullptr, 0), kKitOk);
  EXPECT_EQ(rows[32 * 19 + 29], src_.GetBuffer()[src_.GetPitch() * (src_.GetHeight() - 1) + src_.GetWidth() - 1]);
  EXPECT_EQ(rows[30], 0);  // the row's padding is left alone
  EXPECT_NE(display.OpenOffscreenDisplay(30, 20, rows.data(), 29), kKitOk);
}

}  // namespace
