/*
 * Copies a 16-bit screen image into a bitmap of the same depth and saves it as PNG, stopping with
 * an error text if the bitmap cannot be made.
 */
#include "graphics/screen_snapshot.h"

#include <cstring>

#include "graphics/dib.h"
#include "graphics/png_codec.h"

bool ScreenToBitmap(const platform::Pixels565& screen, TDibIG& out) {
  // The negative height asks for top-down rows, matching the copy below.
  if (screen.pixels == nullptr || out.Create(screen.width, -screen.height, 16) != 1) return false;
  for (int y = 0; y < screen.height; ++y)
    std::memcpy(out.GetBits() + static_cast<size_t>(y) * out.GetRowBytes(), screen.Row(y),
                static_cast<size_t>(screen.width) * 2);
  return true;
}

bool SaveScreenPng(const char* path, const platform::Pixels565& screen, DString& error) {
  TDibIG picture;
  if (!ScreenToBitmap(screen, picture)) {
    error = "The screen picture could not be made";
    return false;
  }
  return SavePng(path, picture, error);
}
