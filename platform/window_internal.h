#pragma once
// The record of one window, shared by the window system's source files.
#include <memory>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace platform {

struct WindowSystem::Window {
  WinHandle handle = 0;
  const WindowClass* windowClass = nullptr;
  Window* parent = nullptr;
  std::vector<WinHandle> children;  // bottom to top
  Rect rect;                        // parent coordinates
  std::string text;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int id = 0;
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  std::shared_ptr<void> object;
  std::vector<Rect> dirty;  // window coordinates, disjoint
  bool erase = false;
};

}  // namespace platform
