#pragma once
// TLienzosVentana: the drawing contexts of the program's windows outside
// their paint (graphics/idc.h): a canvas over the window's part of the
// screen surface, as it lies when asked (a view re-attaches after its window
// moved or changed size). What is drawn there reaches the display with the
// screen's next presentation of the window.
//
// Threads: the UI thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "graphics/idc.h"
#include "platform/window_system.h"

class TLienzosVentana : public TWindowCanvases {
 public:
  explicit TLienzosVentana(platform::WindowSystem& ventanas) : ventanas_(ventanas) {}
  // Null for a window that is not shown.
  Canvas* GetWindowDC(std::intptr_t ventana) override;
  void ReleaseWindowDC(std::intptr_t ventana, Canvas* dc) override;

 private:
  platform::WindowSystem& ventanas_;
  std::multimap<std::intptr_t, std::unique_ptr<Canvas>> lienzos_;
};
