#pragma once
// The off-screen picture a context draws a frame into: one top-down 16-bit bitmap
// that the blitter (through the display's back-buffer surface), the renderer and
// the canvas all write, and that a window shows with one copy. A plain canvas
// buffer (CreateGdi) is the other form, without blitter and renderer.
#include <cstdint>
#include <memory>

#include "core/rect.h"
#include "graphics/dib.h"
#include "graphics/kit.h"
#include "graphics/memory_dc.h"
#include "graphics/surface565.h"

// An off-screen display whose back-buffer surface draws into a bitmap.
class CGapiDisplay_TDib : public KitDisplay {
 public:
  CGapiDisplay_TDib() = default;
  // Makes the top-down 16-bit bitmap and opens the display with its back
  // buffer drawing there (no memory of its own); false when either failed.
  bool OpenOnBitmap(int width, int height);
  // Closes the display and frees the bitmap.
  void Close();

  TDibIG dib;
};

class IDCBackBuffer {
 public:
  IDCBackBuffer();
  ~IDCBackBuffer();
  IDCBackBuffer(const IDCBackBuffer&) = delete;
  IDCBackBuffer& operator=(const IDCBackBuffer&) = delete;

  // Set by the owner when the buffer holds a whole picture.
  bool IsValid() const { return state_ != 0; }
  void SetState(int state) { state_ = state; }
  // Where the buffer belongs on its target.
  const RectI& Rect() const { return rect_; }
  void SetRect(const RectI& rect) { rect_ = rect; }

  // The canvas of the plain buffer (null for a blitter buffer or none).
  Canvas* GetDC() { return memory_.IsValid() ? memory_.GetDC() : nullptr; }
  // A plain canvas buffer; the blitter form goes. The pixels stay at the same size.
  bool CreateGdi(int width, int height);
  // The blitter form; kept, pixels and all, while the size stays. On failure it
  // beeps and keeps no usable picture.
  bool CreateGapi(int width, int height);

  CGapiDisplay_TDib* Display() const { return display_.get(); }
  KitSurface* KitTarget() const { return kit_surface_; }
  Surface565* Software() const { return software_.get(); }
  // The picture of the buffer (the blitter form's bitmap, else the plain one's);
  // null when there is none.
  const TDibIG* Picture() const;

 private:
  int state_ = 0;
  RectI rect_;
  MemoryDC memory_;
  std::unique_ptr<CGapiDisplay_TDib> display_;
  KitSurface* kit_surface_ = nullptr;
  std::unique_ptr<Surface565> software_;
};
