// The window system on a headless screen and a test clock: the tree, the order
// in which the loop hands out messages, sends from other threads, timers and
// invalidation.
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "tests/common/wait.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

class Windows : public guitest::GuiTest {};

TEST_F(Windows, TreeClassesAndDestroyOrder) {
  EXPECT_FALSE(windows_.RegisterClass({"recorder", WindowSystem::DefaultProc}));
  EXPECT_EQ(windows_.CreateWindow("no such class", "", 0, {}), 0u);
  EXPECT_EQ(windows_.CreateWindow("recorder", "", 0, {}, 9999), 0u);  // unknown parent

  const WinHandle main = Make({0, 0, 240, 320});
  const WinHandle map = Make({0, 20, 240, 300}, main, 100);
  const WinHandle pin = Make({10, 10, 20, 20}, map, 7);
  EXPECT_EQ(windows_.ChildById(main, 100), map);
  EXPECT_EQ(windows_.ChildById(main, 7), 0u);
  EXPECT_EQ(windows_.Parent(pin), map);
  EXPECT_EQ(windows_.FindWindow("recorder"), main);
  EXPECT_EQ(windows_.ScreenRect(pin), (Rect{10, 30, 20, 40}));
  EXPECT_EQ(windows_.ClientToScreen(pin, {1, 2}), (Point{11, 32}));
  Settle();

  windows_.SetCapture(pin);
  windows_.SetFocus(map);
  EXPECT_TRUE(windows_.DestroyWindow(map));
  // The window hears of its end before its children, and the whole branch goes.
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].window, map);
  EXPECT_EQ(seen_[1].window, pin);
  EXPECT_EQ(seen_[1].code, uint32_t(kMsgDestroy));
  EXPECT_FALSE(windows_.IsWindow(pin));
  EXPECT_EQ(windows_.Capture(), 0u);
  EXPECT_EQ(windows_.Focus(), 0u);
  EXPECT_TRUE(windows_.Children(main).empty());
  EXPECT_FALSE(windows_.DestroyWindow(map));
}

TEST_F(Windows, CreateRefusedByItsProcedureLeavesNoWindow) {
  int destroyed = 0;
  windows_.RegisterClass({"refuser", [&](WindowSystem&, Message& m) -> intptr_t {
                            if (m.code == kMsgDestroy) ++destroyed;
                            return m.code == kMsgCreate ? -1 : 0;
                          }});
  EXPECT_EQ(windows_.CreateWindow("refuser", "", kStyleVisible, {0, 0, 5, 5}), 0u);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(windows_.TopLevelWindows().empty());
}

TEST_F(Windows, LoopOrderIsSentPostedQuitInputPaintTimer) {
  const WinHandle w = Make({0, 0, 100, 100});
  Settle();
  windows_.SetTimer(w, 1, 10);
  clock_.Advance(10);
  windows_.Invalidate(w);
  windows_.InjectStylus(InputKind::kStylusDown, 5, 5);
  windows_.Post(w, kMsgUser + 1);
  windows_.PostQuit(3);
  windows_.Post(w, kMsgUser + 2);
  intptr_t answer = -1;
  std::thread sender([&] { answer = windows_.Send(w, kMsgUser + 9, 0, 0); });
  ASSERT_TRUE(testenv::WaitUntil([&] { return windows_.Queue().SentCount() != 0; }));
  Message m;
  std::vector<uint32_t> got;
  for (;;) {
    const bool more = windows_.GetMessage(m);
    got.push_back(m.code);
    if (!more) break;
    windows_.Dispatch(m);
  }
  sender.join();
  EXPECT_EQ(m.wparam, 3u);  // the exit code
  // The posted messages come before the quit request; input, paint and timer after it.
  EXPECT_EQ(got, (std::vector<uint32_t>{kMsgUser + 1, kMsgUser + 2, kMsgQuit}));
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].code, kMsgUser + 9u);
  EXPECT_EQ(answer, 0);
  got.clear();
  while (windows_.PeekMessage(m)) {
    got.push_back(m.code);
    windows_.Dispatch(m);
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{kMsgButtonDown, kMsgPaint, kMsgTimer}));
}

TEST_F(Windows, SendFromAnotherThreadWaitsForTheAnswer) {
  windows_.RegisterClass({"doubler", [](WindowSystem&, Message& m) -> intptr_t {
                            return m.code == kMsgUser ? static_cast<intptr_t>(m.wparam) * 2 : 0;
                          }});
  const WinHandle w = windows_.CreateWindow("doubler", "", 0, {});
  std::atomic<intptr_t> answer{0};
  std::thread sender([&] { answer = windows_.Send(w, kMsgUser, 21); });
  EXPECT_TRUE(testenv::WaitUntil([&] {
    windows_.RunUntilIdle();
    return answer.load() != 0;
  }));
  sender.join();
  EXPECT_EQ(answer.load(), 42);
  // A send to a window that goes away while the sender waits is answered 0.
  intptr_t late = -1;
  std::thread stale([&] { late = windows_.Send(w, kMsgUser, 5); });
  ASSERT_TRUE(testenv::WaitUntil([&] { return windows_.Queue().SentCount() != 0; }));
  windows_.DestroyWindow(w);
  stale.join();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(windows_.Send(w, kMsgUser, 5), 0);
}

TEST_F(Windows, FiftyMillisecondTimerFiresTwentyTimesInOneSecond) {
  const WinHandle w = Make({0, 0, 10, 10});
  Settle();
  windows_.SetTimer(w, 3, 50);
  windows_.SetTimer(w, 4, 10000);
  for (int step = 0; step < 100; ++step) {
    clock_.Advance(10);
    windows_.RunUntilIdle();
  }
  int fifty = 0, ten = 0;
  for (const auto& s : seen_)
    if (s.code == kMsgTimer) (s.wparam == 3 ? fifty : ten)++;
  EXPECT_EQ(fifty, 20);
  EXPECT_EQ(ten, 0);
  // A loop that was busy for a while gets one tick, not a burst.
  seen_.clear();
  clock_.Advance(1000);
  windows_.RunUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{kMsgTimer}));
  seen_.clear();
  EXPECT_TRUE(windows_.KillTimer(w, 3));
  EXPECT_FALSE(windows_.KillTimer(w, 3));
  clock_.Advance(200);
  windows_.RunUntilIdle();
  EXPECT_TRUE(seen_.empty());
  // Ten seconds after it was set the other timer fires; destroying the window ends it.
  clock_.Advance(10000);
  windows_.RunUntilIdle();
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{kMsgTimer}));
  windows_.DestroyWindow(w);
  clock_.Advance(20000);
  EXPECT_EQ(windows_.RunUntilIdle(), 0);
  EXPECT_EQ(WindowSystem::TickCount(), static_cast<uint32_t>(clock_.MonotonicMillis()));
}

TEST_F(Windows, InvalidatingAParentRepaintsTheChildrenOverItAndPresentsTheArea) {
  const WinHandle main = Make({0, 0, 240, 320});
  const WinHandle bar = Make({0, 294, 240, 320}, main);
  const WinHandle popup = Make({20, 20, 120, 120});
  Settle();
  display_.TakePresented();
  const Rect top{0, 0, 240, 40};
  windows_.Invalidate(main, &top);
  EXPECT_EQ(windows_.DirtyRect(main), top);
  EXPECT_TRUE(windows_.DirtyRect(bar).IsEmpty());           // not under the invalidated part
  EXPECT_EQ(windows_.DirtyRect(popup), (Rect{0, 0, 100, 20}));  // the popup's part over it
  windows_.RunUntilIdle();
  EXPECT_EQ(Codes(true), (std::vector<uint32_t>{kMsgPaint, kMsgPaint}));
  EXPECT_EQ(seen_[0].window, main);
  EXPECT_EQ(seen_[1].window, popup);
  EXPECT_EQ(display_.TakePresented(), top);
  // Hiding the popup repaints what it covered.
  seen_.clear();
  windows_.ShowWindow(popup, false);
  windows_.RunUntilIdle();
  EXPECT_EQ(Codes(true), (std::vector<uint32_t>{kMsgPaint}));
  EXPECT_EQ(seen_[0].window, main);
  EXPECT_EQ(display_.TakePresented(), (Rect{20, 20, 120, 120}));
}

// Windows painted far apart reach the display as their own rectangles, not
// as the screen between them; many small ones as their bounds.
TEST_F(Windows, PaintsApartArePresentedApart) {
  const WinHandle main = Make({0, 0, 240, 320});
  const WinHandle top = Make({0, 0, 240, 20}, main);
  const WinHandle bottom = Make({200, 300, 220, 320}, main);
  Settle();
  windows_.Invalidate(top);
  windows_.Invalidate(bottom);
  windows_.RunUntilIdle();
  EXPECT_EQ(display_.LastPresent(), (std::vector<Rect>{{0, 0, 240, 20}, {200, 300, 220, 320}}));

  // Each painted alone, all presented together.
  for (int i = 0; i <= int(WindowSystem::kMaxDirtyRects); ++i) {
    const Rect dot{i * 10, 100, i * 10 + 2, 102};
    windows_.Invalidate(main, &dot);
    windows_.UpdateWindow(main);
  }
  windows_.RunUntilIdle();
  EXPECT_EQ(display_.LastPresent(), (std::vector<Rect>{{0, 100, 162, 102}}));
}

// Two small changes at opposite corners repaint only themselves: the dirty
// area is a region, the paint is clipped to its rectangles, and the erase and
// the window's fills leave the rest of the window as it was.
TEST_F(Windows, DirtyAreaIsARegionAndThePaintKeepsToIt) {
  uint16_t ink = 0x07E0;
  std::vector<std::vector<Rect>> painted;
  WindowClass painter{"painter",
                      [&](WindowSystem& ws, Message& m) -> intptr_t {
                        if (m.code != kMsgPaint) return WindowSystem::DefaultProc(ws, m);
                        const PaintContext pc = ws.BeginPaint(m.window);
                        painted.push_back(pc.clipRects);
                        pc.Fill({0, 0, 240, 320}, ink);
                        return 0;
                      },
                      0, 0x001F};
  windows_.RegisterClass(painter);
  const WinHandle w = windows_.CreateWindow("painter", "", kStyleVisible, {0, 0, 240, 320});
  windows_.RunUntilIdle();
  ASSERT_EQ(painted.size(), 1u);
  painted.clear();

  ink = 0xF800;
  const Rect corner1{0, 0, 10, 10}, corner2{230, 310, 240, 320};
  windows_.Invalidate(w, &corner1);
  windows_.Invalidate(w, &corner2);
  EXPECT_EQ(windows_.DirtyRegion(w), (std::vector<Rect>{corner1, corner2}));
  EXPECT_EQ(windows_.DirtyRect(w), (Rect{0, 0, 240, 320}));  // the bounds
  windows_.RunUntilIdle();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], (std::vector<Rect>{corner1, corner2}));
  const Pixels565 screen = windows_.ScreenSurface();
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) {
      const bool dirty = corner1.Contains({x, y}) || corner2.Contains({x, y});
      ASSERT_EQ(screen.At(x, y), dirty ? 0xF800 : 0x07E0) << x << "," << y;
    }

  // Overlapping parts are held once; many scattered ones become their bounds.
  const Rect a{0, 0, 20, 20}, b{10, 10, 30, 30};
  windows_.Invalidate(w, &a);
  windows_.Invalidate(w, &b);
  int area = 0;
  for (const Rect& r : windows_.DirtyRegion(w)) area += r.Width() * r.Height();
  EXPECT_EQ(area, 400 + 400 - 100);
  windows_.Validate(w);
  for (int i = 0; i <= static_cast<int>(WindowSystem::kMaxDirtyRects); ++i) {
    const Rect dot{i * 10, i * 10, i * 10 + 1, i * 10 + 1};
    windows_.Invalidate(w, &dot);
  }
  const int last = static_cast<int>(WindowSystem::kMaxDirtyRects) * 10 + 1;
  EXPECT_EQ(windows_.DirtyRegion(w), (std::vector<Rect>{{0, 0, last, last}}));
}

TEST_F(Windows, MovingResizesRepaintsAndKeepsTheChildrenInPlace) {
  const WinHandle main = Make({0, 0, 240, 320});
  const WinHandle panel = Make({0, 200, 240, 300}, main);
  const WinHandle button = Make({10, 10, 30, 30}, panel);
  Settle();
  windows_.MoveWindow(panel, {0, 100, 240, 250});
  EXPECT_EQ(windows_.ScreenRect(button), (Rect{10, 110, 30, 130}));
  windows_.RunUntilIdle();
  // The place it left (main), then the panel and its child at the new place.
  EXPECT_EQ(Codes(true), (std::vector<uint32_t>{kMsgPaint, kMsgPaint, kMsgPaint}));
  EXPECT_EQ(seen_[0].window, main);
  EXPECT_EQ(seen_[2].window, button);
  // A class that draws by its size repaints whole after a resize, also unasked.
  WindowClass sized{"sized", WindowSystem::DefaultProc, kClassRedrawOnSize};
  windows_.RegisterClass(sized);
  const WinHandle s = windows_.CreateWindow("sized", "", kStyleVisible, {0, 0, 50, 50});
  windows_.RunUntilIdle();
  windows_.MoveWindow(s, {0, 0, 60, 50}, false);
  EXPECT_EQ(windows_.DirtyRect(s), (Rect{0, 0, 60, 50}));
  windows_.MoveWindow(main, {0, 0, 240, 320}, false);
  EXPECT_TRUE(windows_.DirtyRect(main).IsEmpty());
}

TEST_F(Windows, AttributesStackingOwnerAndImmediatePaint) {
  const WinHandle a = Make({0, 0, 100, 100});
  const WinHandle b = Make({50, 50, 150, 150});
  windows_.SetText(a, "Tarvolin");
  windows_.SetExStyle(a, 0x80000000u);  // the caption OK button bit of the shell
  EXPECT_EQ(windows_.Text(a), "Tarvolin");
  EXPECT_EQ(windows_.ExStyle(a), 0x80000000u);
  EXPECT_NE(windows_.Style(a) & kStyleVisible, 0u);
  EXPECT_EQ(windows_.MainWindow(), a);  // the first top-level window unless one is set
  windows_.SetMainWindow(b);
  EXPECT_EQ(windows_.MainWindow(), b);
  EXPECT_EQ(windows_.SetOwnerWindow(b), 0u);
  EXPECT_EQ(windows_.SetOwnerWindow(a), b);
  EXPECT_EQ(windows_.WindowFromPoint({60, 60}), b);
  windows_.BringToTop(a);
  EXPECT_EQ(windows_.WindowFromPoint({60, 60}), a);
  Settle();
  // UpdateWindow paints at once; Validate forgets the dirty area.
  windows_.Invalidate(b);
  windows_.UpdateWindow(b);
  EXPECT_EQ(Codes(true), (std::vector<uint32_t>{kMsgPaint}));
  windows_.Invalidate(a);
  windows_.Validate(a);
  EXPECT_EQ(windows_.RunUntilIdle(), 0);
  // What waits in the queue can be looked at without taking it.
  windows_.Post(a, kMsgUser + 7);
  EXPECT_TRUE(windows_.Queue().IsQueued(a, kMsgUser + 7));
  EXPECT_FALSE(windows_.Queue().IsQueued(b, kMsgUser + 7));
}

TEST_F(Windows, CloseDestroysByDefault) {
  const WinHandle w = Make({0, 0, 10, 10});
  windows_.Post(w, kMsgClose);
  windows_.RunUntilIdle();
  EXPECT_FALSE(windows_.IsWindow(w));
}

TEST(Blits, ClipToBothSurfacesAndTheClip) {
  OwnedPixels565 src(8, 8), dst(10, 10, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src.View().Row(y)[x] = static_cast<uint16_t>(100 + y * 8 + x);
  struct Case {
    const char* what;
    int dx, dy;
    Rect srcRect, clip;
    Point probe;       // a destination pixel
    uint16_t expected; // 0: left untouched
  } const cases[] = {
      {"plain", 1, 1, {0, 0, 8, 8}, {0, 0, 10, 10}, {1, 1}, 100},
      {"off the left and top", -3, -2, {0, 0, 8, 8}, {0, 0, 10, 10}, {0, 0}, 100 + 2 * 8 + 3},
      {"source rectangle beyond the source", 0, 0, {-2, -2, 4, 4}, {0, 0, 10, 10}, {2, 2}, 100},
      {"source rectangle beyond: outside part untouched", 0, 0, {-2, -2, 4, 4}, {0, 0, 10, 10}, {1, 1}, 0},
      {"clipped", 0, 0, {0, 0, 8, 8}, {4, 4, 6, 6}, {3, 3}, 0},
      {"inside the clip", 0, 0, {0, 0, 8, 8}, {4, 4, 6, 6}, {5, 5}, 100 + 5 * 8 + 5},
      {"off the right and bottom", 6, 7, {0, 0, 8, 8}, {0, 0, 10, 10}, {9, 9}, 100 + 2 * 8 + 3},
  };
  for (const Case& c : cases) {
    dst.Resize(10, 10, 0);
    Blit(dst.View(), c.dx, c.dy, src.View(), c.srcRect, c.clip);
    EXPECT_EQ(dst.View().At(c.probe.x, c.probe.y), c.expected) << c.what;
  }
  // Stretching by two repeats each source pixel twice; by a half takes every other.
  OwnedPixels565 big(16, 16, 0), small(4, 4, 0);
  StretchBlit(big.View(), {0, 0, 16, 16}, src.View(), {0, 0, 8, 8}, big.View().Bounds());
  EXPECT_EQ(big.View().At(3, 5), src.View().At(1, 2));
  StretchBlit(small.View(), {0, 0, 4, 4}, src.View(), {0, 0, 8, 8}, small.View().Bounds());
  EXPECT_EQ(small.View().At(1, 3), src.View().At(3, 7));
  // A key colour leaves the destination as it was.
  dst.Resize(10, 10, 7);
  BlitKeyed(dst.View(), 0, 0, src.View(), {0, 0, 8, 8}, dst.View().Bounds(), 100);
  EXPECT_EQ(dst.View().At(0, 0), 7);
  EXPECT_EQ(dst.View().At(1, 0), 101);
}

TEST(ScreenModels, ShellScaleOnlyAboveOneHundredFiftyDpi) {
  struct Case {
    int dpi, scale;
    double resolution;
  } const cases[] = {{96, 1, 1.0}, {131, 1, 131 / 96.0}, {150, 1, 150 / 96.0}, {192, 2, 2.0}, {288, 3, 3.0}};
  for (const Case& c : cases) {
    const ScreenModel s{480, 640, c.dpi};
    EXPECT_EQ(s.ShellScale(), c.scale) << c.dpi;
    EXPECT_DOUBLE_EQ(s.ResolutionFactor(), c.resolution) << c.dpi;
  }
  EXPECT_EQ((ScreenModel{480, 640, 192}.HoldDistance()), 6);
  EXPECT_EQ((ScreenModel{240, 320, 96}.DoubleClickDistance()), 4);
}

TEST_F(Windows, AWindowDestroyedFromInsideADestructionUnderWayIsDestroyedOnce) {
  // Whose destroy notice destroys whom: a child its parent, a parent its child,
  // a window itself, a child its sibling.
  struct Case {
    const char* name;
    int destroyFirst;  // 0 the parent, 1 the first child
    int notified;      // the window whose notice destroys
    int target;        // 0 parent, 1 first child, 2 second child
  } const cases[] = {
      {"child destroys its parent", 1, 1, 0},
      {"parent destroys its child", 0, 0, 1},
      {"window destroys itself", 1, 1, 1},
      {"child destroys its sibling", 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WinHandle> w(3);
    std::map<WinHandle, int> notices;
    WindowClass cls{std::string("destroyer ") + c.name, [&](WindowSystem& ws, Message& m) -> intptr_t {
                      if (m.code != kMsgDestroy) return 0;
                      ++notices[m.window];
                      if (m.window == w[static_cast<size_t>(c.notified)])
                        ws.DestroyWindow(w[static_cast<size_t>(c.target)]);
                      return 0;
                    }};
    ASSERT_TRUE(windows_.RegisterClass(cls));
    w[0] = windows_.CreateWindow(cls.name, "", kStyleVisible, {0, 0, 100, 100});
    w[1] = windows_.CreateWindow(cls.name, "", kStyleChild | kStyleVisible, {0, 0, 10, 10}, w[0]);
    w[2] = windows_.CreateWindow(cls.name, "", kStyleChild | kStyleVisible, {20, 0, 30, 10}, w[0]);
    windows_.DestroyWindow(w[static_cast<size_t>(c.destroyFirst)]);
    if (c.destroyFirst != 0) windows_.DestroyWindow(w[0]);
    windows_.RunUntilIdle();
    for (WinHandle h : w) {
      EXPECT_FALSE(windows_.IsWindow(h));
      EXPECT_EQ(notices[h], 1) << "window " << h;
    }
    EXPECT_TRUE(windows_.TopLevelWindows().empty());
  }
}

}  // namespace
