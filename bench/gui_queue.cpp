// One million messages posted by a worker thread and taken by the UI thread:
// the window system's queue (GetMessage with its lanes) against a plain
// std::mutex + std::deque + condition variable queue of the same messages.
// Each side checks that every message came once and in order.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "bench/ratio_report.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"

namespace {

constexpr int kMessages = 1000000;

// Both sides must hand over every message once and in order: a side that lost
// or reordered one fails (the check, a comparison a message, is timed on both).
bool EveryMessageInOrder(benchmark::State& state, bool in_order, int got) {
  if (in_order && got == kMessages) return true;
  state.SkipWithError("messages lost or out of order");
  return false;
}

void BM_UiQueue(benchmark::State& state) {
  for (auto _ : state) {
    platform::HeadlessDisplay display;
    platform::WindowSystem windows({240, 320, 96}, display);
    windows.RegisterClass({"sink", [](platform::WindowSystem&, platform::Message&) -> intptr_t { return 0; }});
    const platform::WinHandle w = windows.CreateWindow("sink", "", 0, {});
    std::thread producer([&] {
      for (int i = 0; i < kMessages; ++i) windows.Post(w, platform::kMsgUser, static_cast<uintptr_t>(i), 0);
    });
    platform::Message m;
    bool in_order = true;
    int got = 0;
    for (; got < kMessages && windows.GetMessage(m); ++got) in_order &= m.wparam == static_cast<uintptr_t>(got);
    producer.join();
    if (!EveryMessageInOrder(state, in_order, got)) break;
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// The reference: what a plain implementation of a cross-thread queue does.
struct PlainQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<platform::Message> messages;
};

void BM_MutexDeque(benchmark::State& state) {
  for (auto _ : state) {
    PlainQueue q;
    std::thread producer([&] {
      for (int i = 0; i < kMessages; ++i) {
        {
          std::lock_guard<std::mutex> lock(q.mutex);
          q.messages.push_back(platform::Message{1, platform::kMsgUser, static_cast<uintptr_t>(i), 0, nullptr});
        }
        q.arrived.notify_one();
      }
    });
    bool in_order = true;
    int got = 0;
    for (; got < kMessages; ++got) {
      std::unique_lock<std::mutex> lock(q.mutex);
      q.arrived.wait(lock, [&] { return !q.messages.empty(); });
      in_order &= q.messages.front().wparam == static_cast<uintptr_t>(got);
      q.messages.pop_front();
    }
    producer.join();
    if (!EveryMessageInOrder(state, in_order, got)) break;
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

BENCHMARK(BM_UiQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutexDeque)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, {{"BM_UiQueue/real_time", "BM_MutexDeque/real_time"}}); }
