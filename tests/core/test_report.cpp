// Background reports: the sink, the 10-second throttle of the rate-limited kinds
// on an injected clock, and reports from several threads at once.
#include "core/report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/common/wait.h"

namespace {

struct Received {
  int code;
  std::string text;
  int kind;
};

struct Recorder {
  std::mutex mutex;
  std::vector<Received> calls;
  int answer = 77;

  static int Sink(void* context, int code, const char* text, int kind) {
    auto* self = static_cast<Recorder*>(context);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->calls.push_back({code, text, kind});
    return self->answer;
  }
};

// Installs a recorder for one test and removes it afterwards.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { ReportSink::Install(&Recorder::Sink, &recorder); }
  void TearDown() override { ReportSink::Install(nullptr, nullptr); }

  platform::ManualClock clock{1700000000000LL};
  platform::ScopedClock useClock{clock};
  Recorder recorder;
};

TEST(ReportProgressWithoutSink, ReturnsTheCode) {
  ReportSink::Install(nullptr, nullptr);
  EXPECT_EQ(ReportProgress(5, "text", 1), 5);
  EXPECT_EQ(ReportProgress(100001, "text", 3), 100001);
}

TEST_F(ReportTest, PlainKindsPassUnchanged) {
  EXPECT_EQ(ReportProgress(4001, "Undef. error", 1), 77);
  EXPECT_EQ(ReportProgress(4001, "Undef. error", 1), 77);  // no throttle for kind 1
  EXPECT_EQ(ReportProgress(15001, DString("notice"), 0), 77);
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0].code, 4001);
  EXPECT_EQ(recorder.calls[0].text, "Undef. error");
  EXPECT_EQ(recorder.calls[0].kind, 1);
  EXPECT_EQ(recorder.calls[2].code, 15001);
  EXPECT_EQ(recorder.calls[2].kind, 0);
}

TEST_F(ReportTest, RateLimitedKindsDropRepeatsWithinTenSeconds) {
  // Each step: advance the clock by ms, report (code, kind); expect sink call or a drop (result 1).
  const struct {
    int64_t advanceMs;
    int code, kind;
    bool passes;
    int kindSeen;
  } steps[] = {
      {0, 100001, 3, true, 0},       // t=0: first report, kind 3 reaches the sink as 0
      {2000, 100001, 3, false, 0},   // t=2: repeat within 10 s, dropped
      {7999, 100001, 3, false, 0},   // t=9.999: still dropped; the remembered time stays t=0
      {1001, 100001, 3, true, 0},    // t=11: passes again
      {9999, 100001, 4, false, 1},   // t=20.999: kind 4 shares the memory
      {1, 100001, 4, true, 1},       // t=21: exactly 10.0 s after the last pass: passed on
      {1000, 555, 1, true, 1},       // another code in between ...
      {1000, 100001, 3, true, 0},    // ... lets the next 100001 pass at once
      {0, 100001, 3, false, 0},
      {0, 100001, 5, true, 5},       // its cause gone: never held back ...
      {0, 100001, 5, true, 5},
      {0, 100001, 3, true, 0},       // ... and what the code tells next is news
  };
  size_t expected = 0;
  for (const auto& s : steps) {
    clock.Advance(s.advanceMs);
    const int result = ReportProgress(s.code, "GPS signal lost", s.kind);
    if (s.passes) {
      ++expected;
      EXPECT_EQ(result, 77);
      ASSERT_EQ(recorder.calls.size(), expected);
      EXPECT_EQ(recorder.calls.back().code, s.code);
      EXPECT_EQ(recorder.calls.back().kind, s.kindSeen);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(recorder.calls.size(), expected);
    }
  }
}

TEST_F(ReportTest, AClockSetBackDoesNotSilenceReports) {
  EXPECT_EQ(ReportProgress(100001, "a", 3), 77);
  clock.Advance(-3600 * 1000);  // the wall clock was set back an hour
  EXPECT_EQ(ReportProgress(100001, "a", 3), 77);
  EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(ReportTest, ConcurrentReportersPassTheThrottleOnce) {
  std::atomic<bool> go{false};
  std::atomic<int> dropped{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int k = 0; k < 200; ++k) {
        if (ReportProgress(100001, "busy", 3) == 1) ++dropped;
        ReportProgress(2000 + k, "other", 1);  // plain kinds always pass
      }
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
  // The clock stands still, so only interleaved other codes let 100001 through again;
  // every call is accounted for either way.
  size_t limited = 0;
  for (const Received& r : recorder.calls) limited += r.code == 100001 ? 1 : 0;
  EXPECT_EQ(limited + static_cast<size_t>(dropped.load()), 1600u);
  EXPECT_EQ(recorder.calls.size() - limited, 1600u);

  // With no other code in between, one burst from many threads reaches the sink once.
  recorder.calls.clear();
  clock.Advance(60000);
  std::vector<std::thread> burst;
  for (int i = 0; i < 8; ++i) burst.emplace_back([] { ReportProgress(424242, "once", 4); });
  for (std::thread& t : burst) t.join();
  EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(ReportTest, ASinkMayReportItself) {
  struct Nested {
    static int Sink(void* context, int code, const char*, int) {
      auto* depth = static_cast<int*>(context);
      if (++*depth < 3) ReportProgress(code + 1, "nested", 0);
      return *depth;
    }
  };
  int depth = 0;
  ReportSink::Install(&Nested::Sink, &depth);
  ReportProgress(1, "outer", 0);
  EXPECT_EQ(depth, 3);
}

}  // namespace

namespace {

// Removing the sink waits for calls under way, so its context may be freed at
// once: the call in flight finishes with it before the removal returns.
TEST(ReportSinkRemoval, WaitsForCallsInFlight) {
  struct Context {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
  };
  auto* context = new Context;
  ReportSink::Install(
      [](void* c, int, const char*, int) {
        auto* ctx = static_cast<Context*>(c);
        ctx->entered.store(true);
        while (!ctx->release.load()) std::this_thread::yield();
        ctx->finished.store(true);
        return 0;
      },
      context);
  std::thread reporter([] { ReportProgress(5, "busy", kReportNotice); });
  ASSERT_TRUE(testenv::WaitUntil([&] { return context->entered.load(); }));
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    ReportSink::Install(nullptr, nullptr);
    removed.store(true);
  });
  // The removal must still be waiting; without the wait it returns at once.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (!removed.load() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  EXPECT_FALSE(removed.load());
  context->release.store(true);
  remover.join();
  EXPECT_TRUE(context->finished.load());
  reporter.join();
  delete context;
  EXPECT_EQ(ReportProgress(7, "no sink", kReportNotice), 7);
}

}  // namespace
