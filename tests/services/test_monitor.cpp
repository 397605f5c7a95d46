// The progress monitor: percentages with child ranges, texts and cancelling.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "services/monitor.h"

namespace {

// Checks how a progress monitor turns steps into a percentage, and how child ranges, texts and
// cancel requests pass between it and its children. A child covers a given number of its parent's
// steps and reports to the parent while it lives, so the tests use block scopes to see what its
// end does. The last test uses one monitor from two threads at once.
TEST(Monitor, PercentFollowsStartAdvanceAndChildRanges) {
  TMonitorProc m;
  EXPECT_EQ(m.Percent(), 0.0);
  EXPECT_FALSE(m.IsCancelled());
  EXPECT_TRUE(m.IsValid());
  m.Start(4);
  m.Advance(1);
  EXPECT_DOUBLE_EQ(m.Percent(), 25.0);
  {
    TMonitorProcHijo child(&m, 2);
    child.Start(10);
    child.Advance(5);
    EXPECT_DOUBLE_EQ(m.Percent(), 50.0);  // (1 + 0.5 x 2) / 4
  }
  // The child got through only 5 of its 10 steps, yet its end moves the parent by the full range:
  // 1 + 2 = 3.
  EXPECT_EQ(m.Position(), 3);
  m.Advance(3);
  EXPECT_DOUBLE_EQ(m.Percent(), 150.0);  // not capped
  // A total of zero must give 0 percent, not a division by zero.
  m.Start(0);
  EXPECT_EQ(m.Percent(), 0.0);
}

TEST(Monitor, CancelReachesChildrenAndStartClearsIt) {
  TMonitorProc top;
  TMonitorProcHijo child(&top, 1);
  TMonitorProcHijo grandchild(&child, 1);
  int calls = 0;
  top.SetCancelCallback([](void* p) { ++*static_cast<int*>(p); }, &calls);
  top.Cancel();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(child.CancelRequested());
  EXPECT_TRUE(grandchild.IsCancelled());
  top.Start(3);
  EXPECT_FALSE(top.CancelRequested());
}

TEST(Monitor, ACancelInsideAChildReachesTheParentAtItsEnd) {
  TMonitorProc top;
  top.Start(2);
  {
    TMonitorProcHijo child(&top, 1);
    child.Cancel();
    EXPECT_FALSE(top.CancelRequested());
  }
  EXPECT_TRUE(top.CancelRequested());
}

TEST(Monitor, TextsPreferTheInnermostRange) {
  TMonitorProc m;
  m.SetText("Loading");
  DString out;
  m.Retorna_Texto(out);
  EXPECT_STREQ(out.Text(), "Loading");
  m.SetDetail("map.jpg");
  m.Retorna_Texto(out);
  EXPECT_STREQ(out.Text(), "Loading  map.jpg");
  TMonitorProcHijo child(&m, 1);
  m.Retorna_Texto(out);
  EXPECT_STREQ(out.Text(), "Loading  map.jpg");
  child.SetText("Tile 3");
  m.Retorna_Texto(out);
  EXPECT_STREQ(out.Text(), "Tile 3");
  m.Reset();  // the detail stays
  m.Retorna_Texto(out);
  EXPECT_STREQ(out.Text(), "  map.jpg");
}

TEST(Monitor, UiAndWorkerThreadsShareAMonitor) {
  TMonitorProc m;
  m.Start(100000);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 100000 && !m.IsCancelled(); ++i) {
      m.Advance(1);
      if (i % 1000 == 0) {
        // A child with a range of 0 adds no steps to the parent, so the 100000 advances alone must
        // give exactly 100 percent.
        TMonitorProcHijo child(&m, 0);
        child.SetText("step");
      }
    }
    done = true;
  });
  DString text;
  while (!done) {
    const double p = m.Percent();
    EXPECT_GE(p, 0.0);
    m.Retorna_Texto(text);
  }
  worker.join();
  EXPECT_DOUBLE_EQ(m.Percent(), 100.0);
}

}  // namespace
