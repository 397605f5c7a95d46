// The worker-thread base, the re-entrant lock and its scoped holder, the auto-reset event.
#include "core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/common/wait.h"

namespace {

class ScriptedThread : public TThreadQJX {
 public:
  enum Fault { kNone, kThrowInRun, kThrowIntInRun, kThrowInFinish };
  ScriptedThread(Fault fault, SyncEvent* gate) : TThreadQJX("scripted"), fault_(fault), gate_(gate) {}

  void Run() override {
    if (gate_ != nullptr) gate_->Wait(SyncEvent::kInfinite);
    ran = true;
    if (fault_ == kThrowInRun) throw std::runtime_error("body failed");
    if (fault_ == kThrowIntInRun) throw 42;
  }
  void OnFinish() override {
    finished = true;
    if (fault_ == kThrowInFinish) throw std::logic_error("finish failed");
  }

  std::atomic<bool> ran{false};
  std::atomic<bool> finished{false};

 private:
  Fault fault_;
  SyncEvent* gate_;
};

TEST(TThreadQJX, BusyFallsWhateverRunAndOnFinishThrow) {
  struct Case {
    const char* what;
    ScriptedThread::Fault fault;
  } const cases[] = {
      {"clean", ScriptedThread::kNone},
      {"Run throws a std::exception", ScriptedThread::kThrowInRun},
      {"Run throws a non-exception", ScriptedThread::kThrowIntInRun},
      {"OnFinish throws", ScriptedThread::kThrowInFinish},
  };
  for (const Case& c : cases) {
    SyncEvent gate;
    ScriptedThread t(c.fault, &gate);
    EXPECT_EQ(t.IsBusy(), 1) << c.what << ": busy from construction";
    ASSERT_EQ(t.Start(), 1) << c.what;
    EXPECT_NE(t.ThreadId(), 0u);
    EXPECT_EQ(t.IsBusy(), 1) << c.what << ": the body is held at the gate";
    gate.Set();
    ASSERT_TRUE(testenv::WaitUntil([&] { return t.IsBusy() == 0; })) << c.what;
    EXPECT_TRUE(t.ran) << c.what;
    EXPECT_TRUE(t.finished) << c.what << ": OnFinish runs after a failing body";
  }
}

TEST(TThreadQJX, StartsOnceAndCarriesItsName) {
  ScriptedThread t(ScriptedThread::kNone, nullptr);
  EXPECT_EQ(t.Name(), "scripted");
  ASSERT_EQ(t.Start(), 1);
  EXPECT_EQ(t.Start(), 0);  // a second start would lose the running thread
  ASSERT_TRUE(testenv::WaitUntil([&] { return t.IsBusy() == 0; }));
  ScriptedThread other(ScriptedThread::kNone, nullptr);
  ASSERT_EQ(other.Start(), 1);
  EXPECT_NE(other.ThreadId(), t.ThreadId());
  ASSERT_TRUE(testenv::WaitUntil([&] { return other.IsBusy() == 0; }));
}

TEST(ScopedLock, HoldsExactlyWhatItEntered) {
  CriticalSection cs;
  // Another thread can take the section only while no one holds it.
  const auto freeForOthers = [&cs] {
    bool entered = false;
    std::thread probe([&] {
      entered = cs.TryEnter();
      if (entered) cs.Leave();
    });
    probe.join();
    return entered;
  };

  {
    ScopedLock lock(&cs, false);  // holds nothing until Lock
    EXPECT_TRUE(freeForOthers());
    lock.Lock();
    EXPECT_FALSE(freeForOthers());
    lock.Lock();  // already held through this lock: not entered twice
    lock.Unlock();
    EXPECT_TRUE(freeForOthers());
    lock.Unlock();  // a second Unlock leaves nothing
    lock.Lock();    // the section was forgotten
    EXPECT_TRUE(freeForOthers());
  }
  EXPECT_TRUE(freeForOthers());

  {
    ScopedLock outer(&cs);
    {
      ScopedLock inner(&cs);  // re-entered by the thread that holds it
      EXPECT_FALSE(freeForOthers());
    }
    EXPECT_FALSE(freeForOthers());  // the inner lock left once only
  }
  EXPECT_TRUE(freeForOthers());

  ScopedLock none(nullptr);  // a null section never blocks
  none.Lock();
  none.Unlock();
}

TEST(CriticalSection, GuardsACounterAcrossThreads) {
  CriticalSection cs;
  long counter = 0;
  const auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      ScopedLock lock(&cs);
      ++counter;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

TEST(SyncEvent, AutoResetReleasesExactlyOneOfTwoWaiters) {
  SyncEvent event;
  std::atomic<int> woken{0};
  const auto waiter = [&] {
    if (event.Wait(SyncEvent::kInfinite) == SyncEvent::kSignalled) ++woken;
  };
  std::thread a(waiter), b(waiter);
  event.Set();
  ASSERT_TRUE(testenv::WaitUntil([&] { return woken.load() >= 1; }));
  // The one release consumed the signal: the event is down again and the other
  // waiter stays blocked.
  EXPECT_EQ(event.Wait(0), SyncEvent::kTimeout);
  SyncEvent pause;
  pause.Wait(50);
  EXPECT_EQ(woken.load(), 1);
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
}

TEST(SyncEvent, SignalWaitsForTheNextWaiterAndResetAndCloseWork) {
  SyncEvent event;
  EXPECT_EQ(event.Wait(0), SyncEvent::kTimeout);  // starts not signalled
  event.Set();
  EXPECT_EQ(event.Wait(0), SyncEvent::kSignalled);  // kept for the next waiter
  EXPECT_EQ(event.Wait(0), SyncEvent::kTimeout);    // and consumed by it
  event.Set();
  event.Reset();
  EXPECT_EQ(event.Wait(0), SyncEvent::kTimeout);
  event.Close();
  event.Set();
  EXPECT_EQ(event.Wait(SyncEvent::kInfinite), SyncEvent::kFailed);  // no hang on a closed event
}

}  // namespace
