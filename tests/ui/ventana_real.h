#pragma once
// The one real window of the ui tests: a private X server and an SDL window on
// it, made at the first use and left open to the end of the run (the window
// library cannot open a second server's window once it has started, and its
// helper libraries stay loaded for the leak checker).
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display_sdl.h"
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

// The X window once it shows (asked again for up to five seconds); 0 when it does not.
inline unsigned long VentanaX() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string out;
  while (std::chrono::steady_clock::now() < end) {
    if (guitest::RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^Tarvolin dialog test$"}, out))
      return std::strtoul(out.c_str(), nullptr, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace uitest
