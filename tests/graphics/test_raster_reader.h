#pragma once
// A raster reader for the tests: a synthetic image of any size whose pixel
// (x, y) has red x % 256, green y % 256 and blue 40 + x / 256 + y / 256, read
// with nearest sampling. Like the program's own tiled reader it reads whole
// images below 1100 pixels a side, never ".qdem" files. It counts the region
// reads running at once.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "core/filenames.h"
#include "graphics/dib.h"
#include "graphics/raster_reader.h"

namespace imagetest {

inline TColorIG SyntheticPixel(int x, int y) { return TColorIG(x % 256, y % 256, 40 + x / 256 + y / 256); }

struct ReaderStats {
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::atomic<int> reads{0};
  TFiltroDib* filter = nullptr;
};

class TestRasterReader : public TVisorRaster {
 public:
  TestRasterReader(int w, int h, ReaderStats* stats) : w_(w), h_(h), stats_(stats) {}
  void Close() override { open_ = false; }
  bool Open(const char* path, DString& error, int) override {
    if (!FileExists(path)) {
      error = "test reader: no file ";
      error += path;
      return false;
    }
    qdem_ = HasExtension(path, "qdem");
    width = w_, height = h_, open_ = true;
    return true;
  }
  bool ReadRegion(const RectI& s, const RectI& d, TParamsLeeRaster& params) override {
    const int now = ++stats_->running;
    int most = stats_->most_running;
    while (now > most && !stats_->most_running.compare_exchange_weak(most, now)) {
    }
    ++stats_->reads;
    std::this_thread::yield();
    // Never enlarged: the picture has the smaller of the two sizes.
    const int w = std::min(d.Width(), s.Width()), h = std::min(d.Height(), s.Height());
    const bool ok = open_ && params.target && params.target->Create(w, -h, 24) == 1;
    for (int y = 0; ok && y < h; ++y)
      for (int x = 0; x < w; ++x)
        params.target->SetPixel(x, y, SyntheticPixel(s.left + x * s.Width() / w, s.top + y * s.Height() / h));
    --stats_->running;
    return ok;
  }
  bool ReadWhole() const override { return !qdem_ && w_ < 1100 && std::abs(h_) < 1100; }
  int BitsPerPixel() const override { return 24; }
  void SetFilter(TFiltroDib* filter, void*) override { stats_->filter = filter; }

 private:
  int w_, h_;
  ReaderStats* stats_;
  bool open_ = false;
  bool qdem_ = false;
};

}  // namespace imagetest
