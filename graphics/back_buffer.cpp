#include "graphics/back_buffer.h"

#include <new>

#include "graphics/beep.h"

CGapiDisplay_TDib::~CGapiDisplay_TDib() { ReturnPixels(); }

void CGapiDisplay_TDib::LendPixels() {
  KitSurface* back = GetBackBuffer();
  if (!back || dib.IsEmpty()) return;
  saved_pitch_ = back->GetPitch();
  saved_pixels_ = back->SetBuffer(reinterpret_cast<std::uint16_t*>(dib.GetBits()), dib.GetRowBytes() / 2);
}

void CGapiDisplay_TDib::ReturnPixels() {
  if (KitSurface* back = GetBackBuffer(); back && saved_pixels_) back->SetBuffer(saved_pixels_, saved_pitch_);
  saved_pixels_ = nullptr;
  dib.Free();
}

IDCBackBuffer::IDCBackBuffer() = default;
IDCBackBuffer::~IDCBackBuffer() = default;

const TDibIG* IDCBackBuffer::Picture() const {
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
    display_->ReturnPixels();
    display_->CloseDisplay();
  } else {
    display_.reset(new (std::nothrow) CGapiDisplay_TDib);
    if (!display_) {
      MessageBeepIG(0, "back buffer: out of memory");
      return false;
    }
  }
  kit_surface_ = nullptr;
  if (display_->SetDisplayMode(1) != kKitOk || display_->OpenOffscreenDisplay(width, height) != kKitOk ||
      !display_->dib.Create(width, -height, 16)) {
    display_->CloseDisplay();
    MessageBeepIG(1, "back buffer: the off-screen display could not be opened");
    return false;
  }
  display_->LendPixels();
  kit_surface_ = display_->GetBackBuffer();
  if (!software_) software_ = std::make_unique<Surface565>();
  software_->Attach(width, height, 565, reinterpret_cast<std::uint16_t*>(display_->dib.GetBits()));
  return true;
}
