#pragma once
// Bounded waits for tests. The bound is far beyond what a loaded two-core machine
// needs, so it never decides a result: it only turns a fault that would hang the
// run into a failed test.
#include <chrono>
#include <thread>

namespace testenv {

inline constexpr std::chrono::milliseconds kWaitBound{30000};

// Waits until pred() holds or the bound passes; true when it holds.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds bound = kWaitBound) {
  const auto start = std::chrono::steady_clock::now();
  const auto limit = start + bound;
  while (!pred()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > limit) return pred();
    // Spin briefly for quick hand-overs, then leave the cores to the threads waited for.
    if (now - start < std::chrono::milliseconds(2))
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

// Milliseconds from t to now.
inline long MsSince(std::chrono::steady_clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

}  // namespace testenv
