// Stylus and key input: routing, capture, the double-click rule, key repeat and
// the tap-and-hold gesture, on the test clock.
#include <gtest/gtest.h>

#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

class Input : public guitest::GuiTest {
 protected:
  void Tap(int x, int y) {
    // Tap only queues the two events; the windows get them when the loop runs. Tests can therefore
    // move the clock between taps and deliver everything afterwards.
    windows_.InjectStylus(InputKind::kStylusDown, x, y);
    windows_.InjectStylus(InputKind::kStylusUp, x, y);
  }
};

TEST_F(Input, StylusGoesToTheDeepestWindowUnderItOrToTheCapture) {
  const WinHandle main = Make({0, 0, 240, 320});
  const WinHandle map = Make({0, 20, 240, 300}, main, 100);
  const WinHandle overlay = Make({100, 100, 200, 200});
  Settle();
  // The map's top edge is at y 20 on the screen, so (10, 30) becomes (10, 10) in its client
  // coordinates.
  windows_.InjectStylus(InputKind::kStylusDown, 10, 30);
  windows_.InjectStylus(InputKind::kStylusMove, 150, 150);  // over the top-level overlay
  // y 10 lies above the map, so its parent gets the lift. Without a capture each event goes to the
  // window under it, wherever the press began.
  windows_.InjectStylus(InputKind::kStylusUp, 12, 10);
  windows_.InjectStylus(InputKind::kStylusMove, 20, 20);    // no stylus on the screen: nothing
  windows_.RunUntilIdle();
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].window, map);
  EXPECT_EQ(UnpackPoint(seen_[0].lparam), (Point{10, 10}));
  EXPECT_EQ(seen_[0].wparam, kButtonLeft);
  EXPECT_EQ(seen_[1].window, overlay);
  EXPECT_EQ(UnpackPoint(seen_[1].lparam), (Point{50, 50}));
  EXPECT_EQ(seen_[2].window, main);
  EXPECT_EQ(seen_[2].code, uint32_t(kMsgButtonUp));

  seen_.clear();
  windows_.SetCapture(map);
  // This point is over the overlay, yet the capture sends it to the map.
  windows_.InjectStylus(InputKind::kStylusDown, 150, 150);
  windows_.InjectStylus(InputKind::kStylusUp, 5, 5);
  windows_.RunUntilIdle();
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[1].window, map);
  // The map starts at y 20, so screen y 5 becomes 5 - 20 = -15.
  EXPECT_EQ(UnpackPoint(seen_[1].lparam), (Point{5, -15}));  // client coordinates, also outside

  // A disabled window (or one under a disabled parent) gets no input.
  seen_.clear();
  // The capture has to go first, so that the tap is routed by its position again.
  windows_.ReleaseCapture();
  windows_.EnableWindow(main, false);
  Tap(10, 30);
  windows_.RunUntilIdle();
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Input, DoubleClickNeedsTheClassStyleTimeAndDistance) {
  // Both limits are inclusive: 500 ms still pairs and 501 does not. Distance counts per axis,
  // since (-4, 4) pairs although it is more than 5 pixels away in a straight line.
  struct Case {
    const char* what;
    const char* cls;
    int secondDelayMs;
    int dx, dy;
    uint32_t secondCode;
  } const cases[] = {
      {"quick and close", "recorder-dbl", 200, 2, -3, kMsgButtonDoubleClick},
      {"at the time limit", "recorder-dbl", 500, 0, 0, kMsgButtonDoubleClick},
      {"too late", "recorder-dbl", 501, 0, 0, kMsgButtonDown},
      {"too far", "recorder-dbl", 100, 5, 0, kMsgButtonDown},
      {"at the distance limit", "recorder-dbl", 100, -4, 4, kMsgButtonDoubleClick},
      {"class without double clicks", "recorder", 100, 0, 0, kMsgButtonDown},
  };
  for (const Case& c : cases) {
    const WinHandle w = Make({0, 0, 100, 100}, 0, 0, c.cls);
    Settle();
    Tap(50, 50);
    // Both taps are queued before the loop runs, so the delay that counts is the one between their
    // injections, not their deliveries.
    clock_.Advance(c.secondDelayMs);
    Tap(50 + c.dx, 50 + c.dy);
    windows_.RunUntilIdle();
    ASSERT_EQ(seen_.size(), 4u) << c.what;
    // The messages are press, lift, second press, lift; index 2 is the press in question.
    EXPECT_EQ(seen_[2].code, c.secondCode) << c.what;
    windows_.DestroyWindow(w);
  }
  // A third quick tap starts a new pair.
  Make({0, 0, 100, 100}, 0, 0, "recorder-dbl");
  Settle();
  // The second press completes a pair and cannot open another, so the third is an ordinary press.
  for (int i = 0; i < 3; ++i) Tap(10, 10);
  windows_.RunUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{kMsgButtonDown, kMsgButtonUp, kMsgButtonDoubleClick, kMsgButtonUp,
                                            kMsgButtonDown, kMsgButtonUp}));
}

// Quick pan strokes started from one place: a press that was dragged is no tap,
// so the next press is a press of its own, not the second of a double tap.
TEST_F(Input, APressThatWasDraggedDoesNotPairWithTheNext) {
  // In the last case the stylus returns to its starting point before the lift. Comparing only
  // press and lift would take it for a tap, so the moves between must count.
  struct Case {
    const char* what;
    std::vector<Point> moves;  // while the first press is held, from (50, 50)
    uint32_t secondCode;
  } const cases[] = {
      {"trembled within the distance", {{52, 47}, {54, 54}, {50, 50}}, kMsgButtonDoubleClick},
      {"dragged and lifted elsewhere", {{60, 50}, {90, 50}}, kMsgButtonDown},
      {"dragged away and back", {{50, 55}, {50, 80}, {50, 50}}, kMsgButtonDown},
  };
  for (const Case& c : cases) {
    const WinHandle w = Make({0, 0, 100, 100}, 0, 0, "recorder-dbl");
    Settle();
    windows_.InjectStylus(InputKind::kStylusDown, 50, 50);
    for (const Point& p : c.moves) windows_.InjectStylus(InputKind::kStylusMove, p.x, p.y);
    windows_.InjectStylus(InputKind::kStylusUp, c.moves.back().x, c.moves.back().y);
    // 100 ms is well inside the double-click time and the next tap is at the same place, so the
    // drag alone decides.
    clock_.Advance(100);
    Tap(50, 50);
    windows_.RunUntilIdle();
    ASSERT_EQ(seen_.size(), c.moves.size() + 4) << c.what;
    // One press, the moves and one lift come before the second press. With three moves it is at
    // index 1 + 3 + 1 = 5.
    EXPECT_EQ(seen_[c.moves.size() + 2].code, c.secondCode) << c.what;
    windows_.DestroyWindow(w);
    seen_.clear();
  }
}

TEST_F(Input, KeysGoToTheFocusWithTheRepeatAndReleaseBits) {
  const WinHandle main = Make({0, 0, 240, 320});
  const WinHandle map = Make({0, 0, 240, 300}, main);
  Settle();
  windows_.InjectKey(kKeyApp1, true);  // no focus: the topmost window
  windows_.RunUntilIdle();
  windows_.SetFocus(map);
  windows_.InjectKey(kKeyUp, true);
  // A second press with no release between is what sets the repeat bit.
  windows_.InjectKey(kKeyUp, true);
  windows_.InjectKey(kKeyUp, false);
  windows_.RunUntilIdle();
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[0].window, main);
  EXPECT_EQ(seen_[0].wparam, uintptr_t(kKeyApp1));
  EXPECT_EQ(seen_[1].window, map);
  EXPECT_EQ(seen_[1].lparam & kKeyRepeatBit, 0);
  EXPECT_NE(seen_[2].lparam & kKeyRepeatBit, 0);
  EXPECT_EQ(seen_[3].code, uint32_t(kMsgKeyUp));
  EXPECT_NE(seen_[3].lparam & kKeyReleaseBit, 0);
}

class Hold : public Input {
 protected:
  // The clock moves 50 ms each time the hold check would wait; `at` injects an
  // event when the clock has moved that far.
  void Script(int atMs, InputKind kind, int x, int y) {
    // Times count from the call of Script, so call it just before the hold it is meant for.
    const uint64_t start = clock_.MonotonicMillis();
    display_.SetIdleHook([=, this, done = false]() mutable {
      clock_.Advance(50);
      // The clock moves before this check, so an event set for 200 ms goes in on the fourth wait.
      // The done flag lives in the hook and keeps it to one injection.
      if (!done && clock_.MonotonicMillis() - start >= uint64_t(atMs)) {
        windows_.InjectStylus(kind, x, y);
        done = true;
      }
    });
  }
  WinHandle map_ = 0;
  void SetUp() override {
    // The window starts at y 20, so the client point (30, 30) the tests hold is (30, 50) on the
    // screen.
    map_ = Make({0, 20, 240, 300});
    Settle();
  }
};

TEST_F(Hold, HeldStillForHalfASecondAnswersTheHoldCode) {
  // The lift is set far beyond the hold time and plays no part in the result.
  Script(10000, InputKind::kStylusUp, 0, 0);
  const uint64_t t0 = clock_.MonotonicMillis();
  EXPECT_EQ(windows_.RecognizeHold(map_, {30, 30}), kGestureHold);
  // Ten waits of 50 ms: the hold is answered as soon as the limit is reached.
  EXPECT_EQ(clock_.MonotonicMillis() - t0, 500u);
}

TEST_F(Hold, MovesWithinTheDistanceAreDroppedAndDoNotCancel) {
  Script(200, InputKind::kStylusMove, 33, 47);  // (3, -3) from the start on the screen
  EXPECT_EQ(windows_.RecognizeHold(map_, {30, 30}), kGestureHold);
  windows_.RunUntilIdle();
  // The small move was taken out of the queue during the hold, so nothing is left to deliver.
  EXPECT_TRUE(seen_.empty());
}

TEST_F(Hold, AMoveBeyondTheDistanceOrALiftCancelsAndIsDeliveredAfter) {
  struct Case {
    InputKind kind;
    int x, y;
    uint32_t delivered;
  } const cases[] = {{InputKind::kStylusMove, 34, 50, kMsgMouseMove}, {InputKind::kStylusUp, 30, 50, kMsgButtonUp}};
  for (const Case& c : cases) {
    windows_.InjectStylus(InputKind::kStylusDown, 30, 50);
    windows_.RunUntilIdle();
    seen_.clear();
    Script(300, c.kind, c.x, c.y);
    const uint64_t t0 = clock_.MonotonicMillis();
    // Zero means no hold. The event that ended it is not lost: the loop below delivers it to the
    // window.
    EXPECT_EQ(windows_.RecognizeHold(map_, {30, 30}), 0);
    EXPECT_LT(clock_.MonotonicMillis() - t0, 500u);
    // Takes the hook away so that it no longer moves the clock once the hold check is over.
    display_.SetIdleHook(nullptr);
    windows_.RunUntilIdle();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{c.delivered}));
    // After the move case the stylus is still down; lifting it lets the next round begin with a
    // fresh press.
    windows_.InjectStylus(InputKind::kStylusUp, 30, 50);
    windows_.RunUntilIdle();
  }
}

}  // namespace
