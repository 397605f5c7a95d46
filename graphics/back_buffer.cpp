/*
 * Manages one off-screen picture in either of two forms, a plain canvas or a bitmap shared by the
 * blitter display and the software renderer. CreateGapi opens the display on the bitmap, then
 * points the renderer at the same pixels.
 */
#include "graphics/back_buffer.h"

#include <new>

#include "graphics/beep.h"

bool CGapiDisplay_TDib::OpenOnBitmap(int width, int height) {
  // The negative height asks for top-down rows. The pitch is passed in 16-bit pixels, hence the
  // halving: rows of 204 bytes give 102.
  return SetDisplayMode(1) == kKitOk && dib.Create(width, -height, 16) &&
         OpenOffscreenDisplay(width, height, reinterpret_cast<std::uint16_t*>(dib.GetBits()), dib.GetRowBytes() / 2) ==
             kKitOk;
}

void CGapiDisplay_TDib::Close() {
  // The display goes first because its back buffer draws into the bitmap's memory.
  CloseDisplay();
  dib.Free();
}

IDCBackBuffer::IDCBackBuffer() = default;
IDCBackBuffer::~IDCBackBuffer() = default;

const TDibIG* IDCBackBuffer::Picture() const {
  // The blitter form is tested first, as CreateGapi leaves an earlier plain buffer in place.
  if (display_ && !display_->dib.IsEmpty()) return &display_->dib;
  return memory_.IsValid() ? &const_cast<MemoryDC&>(memory_).Bitmap() : nullptr;
}

bool IDCBackBuffer::CreateGdi(int width, int height) {
  display_.reset();
  kit_surface_ = nullptr;
  return memory_.Ensure(width, height);
}

bool IDCBackBuffer::CreateGapi(int width, int height) {
  if (display_) {
    if (display_->IsOpen() && !display_->dib.IsEmpty() && display_->GetWidth() == width &&
        display_->GetHeight() == height)
      return true;
    display_->Close();
  } else {
    display_.reset(new (std::nothrow) CGapiDisplay_TDib);
    if (!display_) {
      MessageBeepIG(0, "back buffer: out of memory");
      return false;
    }
  }
  // Cleared before reopening so that a failure leaves no pointer to the closed display's surface.
  kit_surface_ = nullptr;
  if (!display_->OpenOnBitmap(width, height)) {
    display_->Close();
    MessageBeepIG(1, "back buffer: the off-screen display could not be opened");
    return false;
  }
  kit_surface_ = display_->GetBackBuffer();
  if (!software_) software_ = std::make_unique<Surface565>();
  software_->Attach(width, height, 565, reinterpret_cast<std::uint16_t*>(display_->dib.GetBits()));
  return true;
}
