#pragma once
// The one real window of the ui tests: a private X server and an SDL window on
// it, made at the first use and left open to the end of the run (the window
// library cannot open a second server's window once it has started, and its
// helper libraries stay loaded for the leak checker).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display_sdl.h"
#include "platform/window_system.h"
#include "tests/common/wait.h"
#include "tests/platform/xvfb.h"

namespace uitest {

inline const platform::ScreenModel kPantallaReal{480, 640, 192};

inline guitest::XvfbServer& ServidorX() {
  static guitest::XvfbServer server(kPantallaReal.width, kPantallaReal.height);
  return server;
}

// The display of the real window, opened on the first call; null with the reason.
inline platform::SdlDisplay* PantallaReal(std::string& error) {
  static platform::SdlDisplay* display = nullptr;
  static std::string fallo;
  if (display == nullptr && fallo.empty()) {
    auto* d = new platform::SdlDisplay;
    if (d->Open(kPantallaReal, "Tarvolin dialog test", fallo)) display = d;
    else delete d;
  }
  error = fallo;
  return display;
}

// The X window once it shows; 0 when it does not.
inline unsigned long VentanaX() { return guitest::VisibleWindowNamed("Tarvolin dialog test"); }

// Ends a dialog with Cancel after a bound, so a test whose events never come
// fails instead of waiting for ever.
class Watchdog {
 public:
  Watchdog(platform::WindowSystem& windows, platform::WinHandle frame) {
    thread_ = std::thread([this, &windows, frame] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_.wait_for(lock, testenv::kWaitBound, [this] { return stop_; })) {
        fired_ = true;
        windows.Post(frame, platform::kMsgClose);
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  bool Fired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool stop_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace uitest
