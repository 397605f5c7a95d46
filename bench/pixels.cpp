// Pixel throughput of the renderer and the blitter on an 800 x 480 RGB565 frame:
// one-pixel lines (pixels per second, the target is 400 million), and a full-frame
// blit and a frame presented to a window's canvas against memcpy of the same
// bytes. Prints memcpy time / our time. Before timing, the copied pixels are
// compared with the source's (equal, as memcpy's are).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio_report.h"
#include "graphics/canvas.h"
#include "graphics/kit.h"
#include "graphics/memory_dc.h"
#include "graphics/surface565.h"

namespace {

constexpr int kWidth = 800, kHeight = 480;

struct Lines {
  std::vector<PointI> ends;
  std::int64_t pixels = 0;
};

const Lines& RandomLines() {
  static const Lines lines = [] {
    Lines l;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    for (int i = 0; i < 10000; ++i) {
      const PointI a(x(rng), y(rng)), b(x(rng), y(rng));
      l.ends.push_back(a);
      l.ends.push_back(b);
      l.pixels += std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1;
    }
    return l;
  }();
  return lines;
}

void BM_OnePixelLines(benchmark::State& state) {
  std::vector<std::uint16_t> pixels(std::size_t(kWidth) * kHeight);
  Surface565 s;
  s.Attach(kWidth, kHeight, 565, pixels.data());
  const Lines& lines = RandomLines();
  std::uint16_t value = 1;
  for (auto _ : state) {
    for (std::size_t i = 0; i < lines.ends.size(); i += 2) s.Line(lines.ends[i], lines.ends[i + 1], value);
    ++value;
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * lines.pixels);
}
BENCHMARK(BM_OnePixelLines);

// A frame of varied pixels, so that a copy that loses or moves any shows.
void Pattern(std::uint16_t* row0, int pitch_pixels) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) row0[std::size_t(y) * pitch_pixels + x] = std::uint16_t(x * 31 + y * 977);
}

// Whether the destination holds the source's pixels, row by row (pitches in pixels).
bool SamePixels(const std::uint16_t* a, int pitch_a, const std::uint16_t* b, int pitch_b) {
  for (int y = 0; y < kHeight; ++y)
    if (std::memcmp(a + std::size_t(y) * pitch_a, b + std::size_t(y) * pitch_b, kWidth * 2) != 0) return false;
  return true;
}

void BM_FullScreenBlit(benchmark::State& state) {
  KitSurface from, to;
  from.CreateSurface(kWidth, kHeight);
  to.CreateSurface(kWidth, kHeight);
  Pattern(from.GetBuffer(), from.GetPitch() / 2);
  to.BltFast(0, 0, from, nullptr, 0);
  if (!SamePixels(to.GetBuffer(), to.GetPitch() / 2, from.GetBuffer(), from.GetPitch() / 2))
    state.SkipWithError("the blit's pixels differ from the source's");
  for (auto _ : state) {
    to.BltFast(0, 0, from, nullptr, 0);
    benchmark::DoNotOptimize(to.GetBuffer());
  }
}
BENCHMARK(BM_FullScreenBlit);

// The copy of a finished frame from the back buffer to a window's canvas.
void BM_FramePresent(benchmark::State& state) {
  MemoryDC frame, window;
  frame.Create(kWidth, kHeight);
  window.Create(kWidth, kHeight);
  Pattern(frame.Pixels(), frame.Width());
  window.GetDC()->BitBlt(0, 0, kWidth, kHeight, *frame.GetDC(), 0, 0, kSrcCopy);
  if (!SamePixels(window.Pixels(), window.Width(), frame.Pixels(), frame.Width()))
    state.SkipWithError("the presented pixels differ from the frame's");
  for (auto _ : state) {
    window.GetDC()->BitBlt(0, 0, kWidth, kHeight, *frame.GetDC(), 0, 0, kSrcCopy);
    benchmark::DoNotOptimize(window.Pixels());
  }
}
BENCHMARK(BM_FramePresent);

void BM_FullScreenMemcpy(benchmark::State& state) {
  std::vector<std::uint16_t> from(std::size_t(kWidth) * kHeight), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 2);
    benchmark::DoNotOptimize(to.data());
  }
}
BENCHMARK(BM_FullScreenMemcpy);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::RunWithRatios(
      argc, argv, {{"BM_FullScreenBlit", "BM_FullScreenMemcpy"}, {"BM_FramePresent", "BM_FullScreenMemcpy"}});
  std::printf("(one-pixel lines: see items_per_second above; the target is 400M/s)\n");
  return rc;
}
