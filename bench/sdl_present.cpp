// Frames per second of a full 800x480 screen presented through the real
// window (SDL2) on a private Xvfb server; the counter "fps" is the figure.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/display_sdl.h"
#include "platform/surface.h"
#include "tests/platform/test_pattern.h"
#include "tests/platform/xvfb.h"

namespace {

void BM_SdlPresentFull800x480(benchmark::State& state) {
  guitest::XvfbServer server(800, 480);
  if (!server.Running()) {
    state.SkipWithError(server.Why().c_str());
    return;
  }
  platform::SdlDisplay display;
  std::string error;
  if (!display.Open({800, 480, 96}, "Tarvolin present benchmark", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  platform::OwnedPixels565 screen(800, 480);
  guitest::PaintPattern(screen.View(), {0, 0}, 800, 480, screen.View().Bounds());
  uint16_t frame = 0;
  for (auto _ : state) {
    screen.View().Row(240)[400] = ++frame;  // every frame differs
    display.Present(screen.View(), {screen.View().Bounds()});
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SdlPresentFull800x480)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
