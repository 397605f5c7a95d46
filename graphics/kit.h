#pragma once
// The blitter: surfaces of RGB565 pixels (and 32-bit blue, green, red, alpha pixels)
// over memory they may not own, and the blits between them: scaled copies with
// colour key, opacity and vertical mirror, rotation in hundredths of a degree about
// the centre (or a given centre), zoom in percent, fast copies at a point and alpha
// blends. It stands where the handheld's graphics kit stood, and writes the same
// pixel memory as the renderer and the canvas.
//
// Results are 0 (kKitOk) or a failure code. Every blit is clipped to the
// destination surface and to its clip rectangle; rectangles have their right and
// bottom edges outside.
#include <cstdint>
#include <vector>

#include "core/color.h"
#include "core/rect.h"

constexpr int kKitOk = 0;
constexpr int kKitInvalidParams = 1;
constexpr int kKitOutOfMemory = 2;
constexpr int kKitNoSurface = 3;

// Blit flags.
constexpr unsigned kBltKeySrc = 0x1;            // skip source pixels equal to its colour key
constexpr unsigned kBltOpacity = 0x4;           // blend with KitBltFx::opacity (0-255)
constexpr unsigned kBltMirrorUpDown = 0x20;     // source rows read bottom to top
constexpr unsigned kBltRotate = 0x100;          // KitBltFx::rotation, hundredths of a degree
constexpr unsigned kBltZoom = 0x200;            // KitBltFx::zoom, percent; places by centre
constexpr unsigned kBltRotationCentre = 0x400;  // KitBltFx::centreX/Y, destination pixels

// The effects of one blit. A positive rotation turns the picture counter-clockwise
// on the screen.
struct KitBltFx {
  int opacity = 255;
  int rotation = 0;
  int zoom = 100;
  int centreX = 0;
  int centreY = 0;
};

// The description record of a surface, in the kit's order. The bitmap bindings
// (graphics/kit_surfaces.h) fill it to point a surface at a bitmap's pixels.
struct KitSurfaceDesc {
  std::uint32_t flags1 = 0;
  std::uint32_t flags2 = 0;
  int width = 0;
  int height = 0;
  int planes = 0;
  int pitch = 0;  // in pixels
  int reserved0 = 0;
  std::int64_t byteSize = 0;
  int one = 0;
  std::uint32_t colourKey = 0;  // RGB565 value of the key (16-bit surfaces)
  int reserved1 = 0;
  void* pixels = nullptr;
};

class KitRGBASurface;

// A surface of 16-bit RGB565 pixels.
class KitSurface {
 public:
  KitSurface() = default;
  virtual ~KitSurface() = default;
  KitSurface(const KitSurface&) = delete;
  KitSurface& operator=(const KitSurface&) = delete;

  // A surface with memory of its own, cleared; fails for sizes outside 1..32767.
  // Given `pixels` (rows `pitch` pixels apart, kept by the caller for the
  // surface's life), it draws there instead and has none of its own.
  int CreateSurface(int width, int height, std::uint16_t* pixels = nullptr, int pitch = 0);
  // Frees memory of its own and forgets the description.
  void ReleaseSurface();
  int GetWidth() const { return desc_.width; }
  int GetHeight() const { return desc_.height; }
  int GetPitch() const { return desc_.pitch; }
  std::uint16_t* GetBuffer() const { return static_cast<std::uint16_t*>(desc_.pixels); }
  const KitSurfaceDesc& Desc() const { return desc_; }

  void SetColorKey(TColorIG key) { desc_.colourKey = KeyValue(key); }
  std::uint16_t GetColorKey() const { return static_cast<std::uint16_t>(desc_.colourKey); }
  // Null removes the clip rectangle.
  int SetClipper(const RectI* rect);

  // Copies `srcRect` of `src` (whole surface when null) to `dst` (whole surface when
  // null), scaled, with the effects of `flags`. With kBltZoom the rectangles are
  // not used: the whole source is placed by centre and zoom.
  int Blt(const RectI* dst, const KitSurface& src, const RectI* srcRect, unsigned flags,
          const KitBltFx* fx = nullptr);
  // Unscaled copy with its top-left corner at (x, y); flags: kBltKeySrc.
  int BltFast(int x, int y, const KitSurface& src, const RectI* srcRect, unsigned flags);
  // The same from a 32-bit surface, blended by each pixel's alpha.
  int AlphaBlt(const RectI* dst, const KitRGBASurface& src, const RectI* srcRect, unsigned flags,
               const KitBltFx* fx = nullptr);
  int AlphaBltFast(int x, int y, const KitRGBASurface& src, const RectI* srcRect, unsigned flags);

  static std::uint16_t KeyValue(TColorIG key);

 protected:
  KitSurfaceDesc desc_;

 private:
  friend struct KitBlitter;
  RectI ClipRect() const;
  std::vector<std::uint16_t> own_;
  RectI clip_;
  bool has_clip_ = false;
};

// A surface of 32-bit pixels: RGB565 in bits 31-16, alpha in bits 7-0.
class KitRGBASurface {
 public:
  KitRGBASurface() = default;
  virtual ~KitRGBASurface() = default;
  KitRGBASurface(const KitRGBASurface&) = delete;
  KitRGBASurface& operator=(const KitRGBASurface&) = delete;

  int GetWidth() const { return desc_.width; }
  int GetHeight() const { return desc_.height; }
  int GetPitch() const { return desc_.pitch; }
  std::uint32_t* GetBuffer() const { return static_cast<std::uint32_t*>(desc_.pixels); }
  const KitSurfaceDesc& Desc() const { return desc_; }

 protected:
  KitSurfaceDesc desc_;
};

// An off-screen display: a back-buffer surface of a given size.
class KitDisplay {
 public:
  KitDisplay() = default;
  virtual ~KitDisplay() = default;
  KitDisplay(const KitDisplay&) = delete;
  KitDisplay& operator=(const KitDisplay&) = delete;

  // 1 (unrotated) is the only orientation; others fail.
  int SetDisplayMode(int orientation);
  // Its back buffer draws into `pixels` when given (see KitSurface::CreateSurface).
  int OpenOffscreenDisplay(int width, int height, std::uint16_t* pixels = nullptr, int pitch = 0);
  void CloseDisplay();
  bool IsOpen() const { return open_; }
  int GetWidth() const { return back_.GetWidth(); }
  int GetHeight() const { return back_.GetHeight(); }
  KitSurface* GetBackBuffer() { return open_ ? &back_ : nullptr; }

 private:
  KitSurface back_;
  bool open_ = false;
};
