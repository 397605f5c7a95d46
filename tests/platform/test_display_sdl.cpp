// The real window, under a private Xvfb: what the X server shows is the
// screen, clicks and keys from xdotool arrive as stylus and key messages, the
// characters typed arrive whole at an edit, and closing the window arrives as
// the close message.
#include "platform/display_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>

#include "platform/dialog.h"
#include "platform/window_system.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/platform/test_pattern.h"
#include "tests/platform/xvfb.h"

namespace {

using namespace platform;
constexpr int kWidth = 480, kHeight = 640;

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Running()) MISSING_REFERENCE() << "no real-window test: " << server_.Why();
    for (const char* tool : {"xdotool", "import"})
      if (!ProgramInPath(tool)) MISSING_REFERENCE() << tool << " is not installed (packages xdotool, imagemagick)";
    // One window for the whole run, kept open to the end: the window library
    // unloads its helper libraries when closed, and the leak checker then
    // cannot see the memory they still hold.
    static SdlDisplay* display = nullptr;
    if (display == nullptr) {
      display = new SdlDisplay;
      std::string error;
      ASSERT_TRUE(display->Open(screen_, "Tarvolin window test", error)) << error;
    }
    windows_ = std::make_unique<WindowSystem>(screen_, *display);
    windows_->RegisterClass({"pattern", [this](WindowSystem& ws, Message& m) -> intptr_t {
                               if (m.code == kMsgPaint) {
                                 const PaintContext pc = ws.BeginPaint(m.window);
                                 guitest::PaintPattern(pc.screen, pc.origin, kWidth, kHeight, pc.clip);
                                 return 0;
                               }
                               if ((m.code >= kMsgKeyDown && m.code <= kMsgButtonDoubleClick) || m.code == kMsgClose)
                                 seen_.push_back(m.code == kMsgClose ? Message{m.window, m.code, 0, 0, nullptr}
                                                                     : Message{m.window, m.code, m.wparam, m.lparam,
                                                                               nullptr});
                               return 0;  // close is only recorded
                             }});
    main_ = windows_->CreateWindow("pattern", "", kStyleVisible, {0, 0, kWidth, kHeight});
    windows_->RunUntilIdle();
    xid_ = guitest::VisibleWindowNamed("Tarvolin window test");
    ASSERT_NE(xid_, 0u) << "the window did not appear on the X server";
  }
  void TearDown() override {
    windows_.reset();
  }
  // Runs the loop until `done` says so or the wait bound passed.
  void PumpUntil(const std::function<bool()>& done) {
    testenv::WaitUntil([&] {
      windows_->RunUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    });
  }
  // Runs the loop until `count` recorded messages arrived or the wait bound passed.
  void PumpFor(size_t count) {
    PumpUntil([&] { return seen_.size() >= count; });
  }

  // One server for the run, like the window.
  static guitest::XvfbServer& Server() {
    static guitest::XvfbServer server(kWidth, kHeight);
    return server;
  }
  guitest::XvfbServer& server_ = Server();
  ScreenModel screen_{kWidth, kHeight, 192};
  std::unique_ptr<WindowSystem> windows_;
  WinHandle main_ = 0;
  unsigned long xid_ = 0;
  std::vector<Message> seen_;
};

TEST_F(RealWindow, TheXServerShowsTheScreenPixelForPixel) {
  // Painted again once the window is surely mapped.
  windows_->Invalidate(main_);
  windows_->RunUntilIdle();
  std::vector<uint16_t> shown;
  ASSERT_TRUE(guitest::WindowPixels565(xid_, kWidth, kHeight, testenv::ScratchDir() + "window.rgb", shown));
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint16_t got = shown[size_t(y) * kWidth + x];
      if (got != windows_->ScreenSurface().At(x, y) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of "
                      << windows_->ScreenSurface().At(x, y);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(windows_->ScreenSurface().At(10, 10), guitest::PatternPixel(10, 10, kWidth, kHeight));
}

// Either picture path shows the screen pixel for pixel, and a present sends
// the rectangles it names and nothing else: a pixel changed outside them stays
// as the window showed it.
TEST_F(RealWindow, BothPicturePathsShowTheScreenAndOnlyThePresentedRectangles) {
  constexpr int w = 160, h = 120;
  for (const PicturePath path : {PicturePath::kPlain, PicturePath::kAccelerated}) {
    const bool plain = path == PicturePath::kPlain;
    SCOPED_TRACE(plain ? "plain framebuffer" : "accelerated renderer");
    SdlDisplay display(path);
    const std::string title = plain ? "Tarvolin plain picture" : "Tarvolin accelerated picture";
    std::string error;
    ASSERT_TRUE(display.Open({w, h, 96}, title, error)) << error;
    EXPECT_EQ(display.PathInUse(), path);
    const unsigned long xid = guitest::VisibleWindowNamed(title);
    ASSERT_NE(xid, 0u);
    OwnedPixels565 screen(w, h);
    guitest::PaintPattern(screen.View(), {0, 0}, w, h, screen.View().Bounds());
    display.Present(screen.View(), {screen.View().Bounds()});
    std::vector<uint16_t> expected(screen.View().Row(0), screen.View().Row(0) + w * h);

    const Rect a{10, 10, 50, 40}, b{120, 90, 150, 110};
    for (const Rect& r : {a, b}) FillRect(screen.View(), r, 0xF800);
    screen.View().Row(60)[80] = 0x001F;  // changed, not presented
    display.Present(screen.View(), {a, b});
    for (const Rect& r : {a, b})
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) expected[size_t(y) * w + x] = 0xF800;

    std::vector<uint16_t> shown;
    ASSERT_TRUE(guitest::WindowPixels565(xid, w, h, testenv::ScratchDir() + "picture.rgb", shown));
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != expected[i] && wrong++ < 5)
        ADD_FAILURE() << "pixel " << i % w << "," << i / w << ": " << std::hex << shown[i] << " instead of "
                      << expected[i];
    EXPECT_EQ(wrong, 0);
  }
  windows_->RunUntilIdle();  // the other windows' events, taken here
  // Without a window manager the keyboard stays with the closed windows.
  std::string out;
  ASSERT_TRUE(guitest::RunCapture({"xdotool", "windowfocus", "--sync", std::to_string(xid_)}, out));
}

// The accelerated renderer draws in the window the display opened: the window
// shows once, not again for the renderer (shown, gone and shown anew, and a
// picture another program asked of the first one waited for ever).
TEST_F(RealWindow, TheAcceleratedPathShowsItsWindowOnce) {
  guitest::TopLevelWindowsWatch watch;
  int shown = 0, hidden = 0;
  {
    SdlDisplay display(PicturePath::kAccelerated);
    std::string error;
    ASSERT_TRUE(display.Open({160, 120, 96}, "Tarvolin window shown once", error)) << error;
    EXPECT_EQ(display.PathInUse(), PicturePath::kAccelerated);
    ASSERT_TRUE(watch.Count(shown, hidden));
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 0);
  windows_->RunUntilIdle();  // the other windows' events, taken here
  // Without a window manager the keyboard stays with the closed window.
  std::string out;
  ASSERT_TRUE(guitest::RunCapture({"xdotool", "windowfocus", "--sync", std::to_string(xid_)}, out));
}

TEST_F(RealWindow, ClicksKeysAndTheCloseButtonArriveAsMessages) {
  std::string out;
  ASSERT_TRUE(guitest::RunCapture(
      {"xdotool", "mousemove", "--window", std::to_string(xid_), "123", "456", "click", "1", "key", "F1"}, out));
  PumpFor(4);
  ASSERT_GE(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].code, uint32_t(kMsgButtonDown));
  EXPECT_EQ(UnpackPoint(seen_[0].lparam), (Point{123, 456}));
  EXPECT_EQ(seen_[1].code, uint32_t(kMsgButtonUp));
  EXPECT_EQ(UnpackPoint(seen_[1].lparam), (Point{123, 456}));
  ASSERT_EQ(seen_.size(), 4u);
  EXPECT_EQ(seen_[2].code, uint32_t(kMsgKeyDown));
  EXPECT_EQ(seen_[2].wparam, uintptr_t(kKeyApp1));
  EXPECT_EQ(seen_[3].code, uint32_t(kMsgKeyUp));

  seen_.clear();
  ASSERT_TRUE(guitest::CloseLikeAWindowManager(xid_));
  PumpFor(1);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].code, uint32_t(kMsgClose));
  EXPECT_EQ(seen_[0].window, main_);
}

TEST_F(RealWindow, APostFromAnotherThreadWakesTheWaitingLoop) {
  windows_->RunUntilIdle();
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    windows_->Post(main_, kMsgUser + 202, 4, 0);
  });
  Message m;
  ASSERT_TRUE(windows_->GetMessage(m));  // blocks in the window library's event wait
  worker.join();
  EXPECT_EQ(m.code, kMsgUser + 202u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A post from another thread wakes the waiting loop without a trip through
// the X server: a server that is busy (here stopped) does not hold the
// program's own messages back.
TEST_F(RealWindow, APostWakesTheLoopWithoutTheXServer) {
  windows_->RunUntilIdle();
  std::mutex mutex;
  std::condition_variable cv;
  bool received = false;
  std::atomic<bool> resumed{false};
  server_.Pause(true);
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    windows_->Post(main_, kMsgUser + 204, 0, 0);
    // A loop woken only by the server gets the message once it runs again.
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, testenv::kWaitBound, [&] { return received; });
    resumed = true;
    server_.Pause(false);
  });
  Message m;
  const bool got = windows_->GetMessage(m);
  const bool serverStopped = !resumed;
  {
    std::lock_guard<std::mutex> lock(mutex);
    received = true;
  }
  cv.notify_one();
  worker.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(m.code, kMsgUser + 204u);
  EXPECT_TRUE(serverStopped);
}

TEST_F(RealWindow, CharactersTypedReachAnEditWholeAndBackTakesOne) {
  // "Yellow" in Russian: six letters of two bytes each, none on the server's US keyboard.
  const std::string yellow = "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9";
  const DialogTemplate t{907, "Name", {0, 0, 200, 60}, 0, {{ControlKind::kEdit, 1038, {8, 8, 192, 28}, ""}}};
  std::vector<std::string> texts;  // the edit's text after each change
  const WinHandle h = CreateDialog(*windows_, t, main_, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgCommand && CommandId(m) == 1038 && CommandCode(m) == kCommandEditChange)
      texts.push_back(d.ItemText(1038));
    return 0;
  });
  ASSERT_NE(h, 0u);
  DialogOf(*windows_, h)->FocusItem(1038);
  windows_->RunUntilIdle();
  // The letters go on keys of their own before they are typed (see SpareKeys).
  const guitest::SpareKeys keys(U"\u0416\u0451\u043B\u0442\u044B\u0439");
  ASSERT_TRUE(keys.Complete());
  std::string out;
  ASSERT_TRUE(guitest::RunCapture(
      {"xdotool", "mousemove", "--window", std::to_string(xid_), "240", "600", "type", yellow}, out));
  ASSERT_TRUE(guitest::RunCapture({"xdotool", "key", "BackSpace"}, out));
  PumpUntil([&] { return texts.size() >= 7; });
  // Each change added one whole letter, and Back took the last one whole.
  std::vector<std::string> expected;
  for (size_t n = 2; n <= yellow.size(); n += 2) expected.push_back(yellow.substr(0, n));
  expected.push_back(yellow.substr(0, 10));
  EXPECT_EQ(texts, expected);
  windows_->DestroyWindow(h);
}

// The window's pixels are converted by the program, not the library: every
// RGB565 value gives the 32-bit pixel the library's own conversion gives, from
// any start in a run (the vector part and the pixels after it).
TEST(WindowPixels, EveryRgb565ValueBecomesWhatTheWindowLibraryMakesOfIt) {
  std::vector<uint16_t> all(65536 + 13);  // runs of 16, then of 8, then single pixels
  std::iota(all.begin(), all.end(), uint16_t{0});
  std::vector<uint32_t> library(all.size());
  ASSERT_EQ(SDL_ConvertPixels(static_cast<int>(all.size()), 1, SDL_PIXELFORMAT_RGB565, all.data(),
                              static_cast<int>(all.size() * 2), SDL_PIXELFORMAT_RGB888, library.data(),
                              static_cast<int>(all.size() * 4)),
            0)
      << SDL_GetError();
  for (const int start : {0, 3}) {
    std::vector<uint32_t> ours(all.size());
    Rgb565ToXrgb8888(all.data() + start, ours.data() + start, static_cast<int>(all.size()) - start);
    int wrong = 0;
    for (size_t i = start; i < all.size(); ++i)
      if (ours[i] != library[i] && wrong++ < 5)
        ADD_FAILURE() << std::hex << all[i] << " (from " << start << "): " << ours[i] << " instead of " << library[i];
    EXPECT_EQ(wrong, 0);
  }
}

// A letter composed with a dead accent key (the locale's compose table, which
// the window library's input method reads, from the cache the display names)
// reaches an edit as the one accented letter.
TEST_F(RealWindow, ADeadAccentAndALetterReachAnEditAsTheAccentedLetter) {
  const DialogTemplate t{908, "Name", {0, 0, 200, 60}, 0, {{ControlKind::kEdit, 1039, {8, 8, 192, 28}, ""}}};
  std::string text;
  const WinHandle h = CreateDialog(*windows_, t, main_, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgCommand && CommandId(m) == 1039 && CommandCode(m) == kCommandEditChange) text = d.ItemText(1039);
    return 0;
  });
  ASSERT_NE(h, 0u);
  DialogOf(*windows_, h)->FocusItem(1039);
  windows_->RunUntilIdle();
  const guitest::SpareKeys keys(std::vector<unsigned long>{0xFE51});  // dead_acute
  ASSERT_TRUE(keys.Complete());
  std::string out;
  ASSERT_TRUE(guitest::RunCapture(
      {"xdotool", "mousemove", "--window", std::to_string(xid_), "240", "600", "key", "dead_acute", "e"}, out));
  PumpUntil([&] { return !text.empty(); });
  EXPECT_EQ(text, "\xC3\xA9");  // e acute, UTF-8
  windows_->DestroyWindow(h);
}

TEST(SdlKeys, FunctionKeysAreTheApplicationButtons) {
  struct Case {
    int sdl;
    uint32_t key;
  } const cases[] = {{0x4000003A, kKeyApp1}, {0x4000003F, kKeyApp6}, {0x40000052, kKeyUp}, {'\r', kKeyReturn},
                     {'q', 'Q'},           {'7', '7'},              {0x40000040, 0},  // F7: not used
                     // the keys an edit box takes: Home, End and either Ctrl
                     {0x4000004A, kKeyHome}, {0x4000004D, kKeyEnd}, {0x400000E0, kKeyControl}, {0x400000E4, kKeyControl}};
  for (const Case& c : cases) EXPECT_EQ(SdlDisplay::KeyCodeOf(c.sdl), c.key) << std::hex << c.sdl;
}

}  // namespace
