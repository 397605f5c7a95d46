// Rows spread over bands on several threads: every row is worked once, in
// bands of at least the minimum (but one band for fewer rows), at most four.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/bandas.h"

TEST(EnBandas, EveryRowOnceInBoundedBands) {
  for (const int filas : {0, 1, 255, 256, 511, 512, 1000, 4001}) {
    std::vector<std::atomic<int>> vistas(static_cast<std::size_t>(filas));
    std::mutex m;
    std::vector<std::pair<int, int>> bandas;
    EnBandas(filas, 256, [&](int desde, int hasta) {
      for (int y = desde; y < hasta; ++y) ++vistas[static_cast<std::size_t>(y)];
      std::lock_guard<std::mutex> l(m);
      bandas.emplace_back(desde, hasta);
    });
    for (int y = 0; y < filas; ++y) ASSERT_EQ(vistas[static_cast<std::size_t>(y)], 1) << filas << " row " << y;
    EXPECT_LE(bandas.size(), 4u) << filas;
    if (bandas.size() > 1) {
      for (const auto& [desde, hasta] : bandas) EXPECT_GE(hasta - desde, 256) << filas;
    }
  }
}

// A process pinned to one core (as `taskset -c 0` pins it) gets one band: more
// threads than its cores would only take turns on them.
TEST(EnBandas, OneBandWhenPinnedToOneCore) {
  int bandasVistas = 0;
  std::thread pinned([&] {
    cpu_set_t uno;
    CPU_ZERO(&uno);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &uno);
    ASSERT_EQ(sched_setaffinity(0, sizeof uno, &uno), 0);
    std::atomic<int> n{0};
    EnBandas(4001, 256, [&](int, int) { ++n; });
    bandasVistas = n;
  });
  pinned.join();
  EXPECT_EQ(bandasVistas, 1);
}
