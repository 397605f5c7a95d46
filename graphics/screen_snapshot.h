#pragma once
// Pictures of the window system's screen: as a bitmap, and saved as a PNG file
// (a screenshot of the headless display, or of the real one).
#include "core/dstring.h"
#include "platform/surface.h"

class TDibIG;

// Makes `out` a top-down 16-bit copy of the pixels; false when it cannot be made.
bool ScreenToBitmap(const platform::Pixels565& screen, TDibIG& out);
// Saves the pixels as a PNG file through a temporary file; false with the reason.
bool SaveScreenPng(const char* path, const platform::Pixels565& screen, DString& error);
