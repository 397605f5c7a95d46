#pragma once
// A headless window system on a test clock, with a window class that records
// every message its windows receive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"

namespace guitest {

struct Seen {
  platform::WinHandle window;
  uint32_t code;
  uintptr_t wparam;
  intptr_t lparam;
};

class GuiTest : public ::testing::Test {
 protected:
  explicit GuiTest(platform::ScreenModel screen = {240, 320, 96})
      : clockInstall_(clock_), windows_(screen, display_) {  // NOLINT: seen_ is built before windows_
    platform::WindowClass recorder{"recorder", [this](platform::WindowSystem& ws, platform::Message& m) {
                                     // A notification is kept by its code: what it points at is gone after.
                                     const intptr_t l =
                                         m.code == platform::kMsgNotify
                                             ? reinterpret_cast<const platform::NotifyHeader*>(m.lparam)->code
                                             : m.lparam;
                                     if (m.code != platform::kMsgCreate && m.code != platform::kMsgSize)
                                       seen_.push_back({m.window, m.code, m.wparam, l});
                                     return platform::WindowSystem::DefaultProc(ws, m);
                                   }};
    windows_.RegisterClass(recorder);
    recorder.name = "recorder-dbl";
    recorder.style = platform::kClassDoubleClicks;
    windows_.RegisterClass(recorder);
  }

  platform::WinHandle Make(const platform::Rect& r, platform::WinHandle parent = 0, int id = 0,
                           const char* cls = "recorder") {
    return windows_.CreateWindow(cls, "", platform::kStyleVisible | (parent ? platform::kStyleChild : 0), r,
                                 parent, id);
  }
  // Handles what is queued and forgets the record (the first paints, say).
  void Settle() {
    windows_.RunUntilIdle();
    seen_.clear();
  }
  // The codes received, paints left out unless asked for.
  std::vector<uint32_t> Codes(bool paints = false) const {
    std::vector<uint32_t> out;
    for (const Seen& s : seen_)
      if (paints || s.code != platform::kMsgPaint) out.push_back(s.code);
    return out;
  }

  platform::ManualClock clock_;
  platform::ScopedClock clockInstall_;
  platform::HeadlessDisplay display_;
  std::vector<Seen> seen_;  // before the window system, which sends to it while it closes
  platform::WindowSystem windows_;
};

}  // namespace guitest
