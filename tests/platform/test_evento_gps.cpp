// Event sinks over the UI queue: coalescing posts from several threads, owned
// payloads, and sinks that outlive their windows, their owners and the window system.
#include "platform/evento_gps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/gui_fixture.h"

namespace {

using platform::Message;

// Counts the payloads that were destroyed.
struct Counted {
  explicit Counted(std::atomic<int>* d) : destroyed(d) {}
  // Moving hands the counter over and empties the source, so the temporaries a payload passes
  // through on its way into the queue add nothing and each payload counts once.
  Counted(Counted&& o) noexcept : destroyed(o.destroyed) { o.destroyed = nullptr; }
  ~Counted() {
    if (destroyed != nullptr) ++*destroyed;
  }
  std::atomic<int>* destroyed;
};

class Sinks : public guitest::GuiTest {
 protected:
  // Runs `post` on three threads released at the same moment.
  template <class F>
  void FromThreeThreads(F post) {
    // A barrier: each thread adds one and yields until it reads 3, so the posts overlap instead of
    // running one after another as the threads start. The lambdas hold references to this frame,
    // so the joins must come before the return.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
      threads.emplace_back([&] {
        ++ready;
        while (ready.load() < 3) std::this_thread::yield();
        post();
      });
    for (auto& t : threads) t.join();
  }
};

TEST_F(Sinks, PostUnlessQueuedFromThreeThreadsLeavesOnePlainPostsLeaveThree) {
  const platform::WinHandle main = Make({0, 0, 240, 320});
  auto sink = std::make_shared<TEventoGPShWin>(windows_, main);
  // A lost race shows only in some interleavings, hence the many rounds. The counts are exact, so
  // each half has to start from an empty queue: the three plain posts of one round would otherwise
  // spoil the count of one in the next.
  for (int round = 0; round < 200; ++round) {
    Settle();
    FromThreeThreads([&] { sink->Envia_Si_No_Pendiente(5202, 4, 0); });
    ASSERT_EQ(windows_.Queue().PostedCount(), 1u) << "round " << round;
    Settle();
    FromThreeThreads([&] { EXPECT_NE(sink->Envia(5202, 4, 0), 0); });
    ASSERT_EQ(windows_.Queue().PostedCount(), 3u) << "round " << round;
  }
}

TEST_F(Sinks, AnotherQueuedCodeOrWindowDoesNotStopTheCoalescedPost) {
  const platform::WinHandle main = Make({0, 0, 240, 320});
  const platform::WinHandle other = Make({0, 0, 10, 10});
  Settle();
  TEventoGPShWin sink(windows_, main);
  TEventoGPShWin otherSink(windows_, other);
  // Neither of these two matches the later post in both window and code: 6102 shares only the
  // window, the other sink's 5202 only the code. So the post with wparam 7 goes in third, at index
  // 2, and the one with 8 is dropped.
  sink.Envia(6102, 0, 0);
  otherSink.Envia(5202, 0, 0);
  sink.Envia_Si_No_Pendiente(5202, 7, 1);
  sink.Envia_Si_No_Pendiente(5202, 8, 2);  // dropped: one waits
  windows_.RunUntilIdle();
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[2].window, main);
  EXPECT_EQ(seen_[2].code, 5202u);
  EXPECT_EQ(seen_[2].wparam, 7u);  // the first post is the one kept
  // Once handled, the next one is posted again.
  sink.Envia_Si_No_Pendiente(5202, 9, 0);
  EXPECT_EQ(windows_.Queue().PostedCount(), 1u);
}

TEST_F(Sinks, PayloadIsACopyThatOutlivesTheSendingThread) {
  std::string received;
  windows_.RegisterClass({"reader", [&](platform::WindowSystem& ws, Message& m) {
                            if (const std::string* text = m.PayloadAs<std::string>()) received = *text;
                            return platform::WindowSystem::DefaultProc(ws, m);
                          }});
  const platform::WinHandle reader = windows_.CreateWindow("reader", "", 0, {}, 0);
  auto sink = std::make_shared<TEventoGPShWin>(windows_, reader);
  std::thread worker([sink] {
    auto status = std::make_unique<std::string>("GPS 0: fix 3D, 7 satellites");
    // The string is passed as an lvalue, so the payload gets its own copy and the reset below
    // cannot touch it.
    sink->Envia(18210, 3, 0, platform::MakePayload(*status));
    status.reset();  // the sender's memory is gone before the UI thread reads
  });
  // Joining before the queue runs makes sure the sender's string is gone when the handler reads.
  // The handler then runs on this thread, so received needs no lock.
  worker.join();
  windows_.RunUntilIdle();
  EXPECT_EQ(received, "GPS 0: fix 3D, 7 satellites");
}

TEST_F(Sinks, PostsToAGoneWindowFailQuietlyAndFreeTheirPayloads) {
  std::atomic<int> destroyed{0};
  const platform::WinHandle w = Make({0, 0, 50, 50});
  TEventoGPShWin sink(windows_, w);
  // Queued payloads are freed when their window is destroyed.
  EXPECT_NE(sink.Envia(5202, 0, 0, platform::MakePayload(Counted(&destroyed))), 0);
  // A different code from the post above, so it is queued too instead of being dropped, and
  // destroying the window has two payloads to free.
  sink.Envia_Si_No_Pendiente(5203, 0, 0, platform::MakePayload(Counted(&destroyed)));
  windows_.DestroyWindow(w);
  EXPECT_EQ(destroyed.load(), 2);
  // A refused post returns 0 and still frees its payload, as does the coalescing one below, which
  // takes the count from 2 to 4.
  EXPECT_EQ(sink.Envia(5202, 0, 0, platform::MakePayload(Counted(&destroyed))), 0);
  sink.Envia_Si_No_Pendiente(5202, 0, 0, platform::MakePayload(Counted(&destroyed)));
  EXPECT_EQ(destroyed.load(), 4);
  EXPECT_EQ(windows_.Queue().PostedCount(), 0u);
  // A handle never comes back for a newer window.
  EXPECT_NE(Make({0, 0, 5, 5}), w);
}

TEST(SinkLifetime, SinkHeldByAThreadOutlivesTheWindowSystem) {
  platform::HeadlessDisplay display;
  auto windows = std::make_unique<platform::WindowSystem>(platform::ScreenModel{}, display);
  windows->RegisterClass({"plain", platform::WindowSystem::DefaultProc});
  const platform::WinHandle w = windows->CreateWindow("plain", "", 0, {0, 0, 10, 10});
  auto sink = std::make_shared<TEventoGPShWin>(*windows, w);
  std::atomic<bool> go{false};
  // Starts at -1, so the 0 expected at the end can only come from Envia.
  std::atomic<int> accepted{-1};
  std::thread worker([sink, &go, &accepted] {
    while (!go.load()) std::this_thread::yield();
    accepted = sink->Envia(5202, 1, 0, platform::MakePayload(std::string(100, 'x')));
  });
  // The window system goes while the worker still spins on go, so its post is certain to come
  // after the destruction.
  windows.reset();
  go = true;
  worker.join();
  EXPECT_EQ(accepted.load(), 0);
}

TEST_F(Sinks, WindowCellSinkFollowsTheCellAndPostsNothingWhileItIsEmpty) {
  const platform::WinHandle first = Make({0, 0, 10, 10});
  const platform::WinHandle second = Make({0, 0, 10, 10});
  Settle();
  auto cell = std::make_shared<TCeldaVentana>(0);
  TEventoGPSWin sink(windows_, cell);
  EXPECT_EQ(sink.Envia(5701, 1, 2), 0);
  sink.Envia_Si_No_Pendiente(5701, 1, 2);
  EXPECT_EQ(windows_.Queue().PostedCount(), 0u);
  cell->store(first);
  EXPECT_NE(sink.Envia(5684, 0, 0), 0);
  cell->store(second);
  // The 5684 already waiting is for the first window, so this one is queued for the second. The
  // next call finds it there and is dropped, which leaves two messages in all.
  sink.Envia_Si_No_Pendiente(5684, 0, 0);
  sink.Envia_Si_No_Pendiente(5684, 0, 0);
  windows_.RunUntilIdle();
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].window, first);
  EXPECT_EQ(seen_[1].window, second);
}

}  // namespace
