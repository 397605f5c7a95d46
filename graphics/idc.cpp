/*
 * Keeps the drawing state around a changing current canvas and sends images, fills and text to the
 * back end in use. PushDC and PopDC put pen, brush and font back before they switch, because the
 * saved objects belong to the canvas being left. BeginBackBuffer pushes twice, first the target
 * and then the buffer's canvas, and EndBackBuffer pops twice with the copy in between, so the two
 * calls must be paired. Image methods turn picture rows into memory rows for the blitter but hand
 * them unchanged to the canvas.
 */
#include "graphics/idc.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/fatal.h"
#include "graphics/dib.h"
#include "graphics/dib_girable.h"
#include "graphics/kit_surfaces.h"
#include "graphics/rgb565.h"

namespace {

// The provider used until a real one is installed. It keeps g_windows from ever being null, so
// callers test the canvas they get and not the provider.
class HeadlessWindows : public TWindowCanvases {
 public:
  Canvas* GetWindowDC(std::intptr_t) override { return nullptr; }
  void ReleaseWindowDC(std::intptr_t, Canvas*) override {}
};

HeadlessWindows g_headless;
TWindowCanvases* g_windows = &g_headless;

// Width and height that saturate instead of overflowing for far rectangles.
int Wide(const RectI& r) { return static_cast<int>(std::clamp<std::int64_t>(std::int64_t(r.right) - r.left, INT_MIN, INT_MAX)); }
// The difference is taken in 64 bits: from -2,000,000,000 to 2,000,000,000 gives 2,147,483,647
// instead of a negative height.
int High(const RectI& r) { return static_cast<int>(std::clamp<std::int64_t>(std::int64_t(r.bottom) - r.top, INT_MIN, INT_MAX)); }

// A source rectangle of picture rows as memory rows of the bitmap.
RectI MemoryRows(const RectI& r, const TDibIG& bitmap) {
  if (bitmap.IsTopDown()) return r;
  // In a bottom-up bitmap of 100 rows, picture rows 10 to 30 are memory rows 70 to 90.
  const int h = bitmap.GetHeight();
  return RectI(r.left, h - r.bottom, r.right, h - r.top);
}

}  // namespace

void InstallWindowCanvases(TWindowCanvases* provider) { g_windows = provider ? provider : &g_headless; }

IDC::IDC() { stack_.reserve(10); }

IDC::~IDC() {
  EndXorMode();
  back_buffer_.reset();
  if (dc_ && window_) g_windows->ReleaseWindowDC(window_, dc_);
}

RectI IDC::GetRect() const {
  int w = 0, h = 0;
  GetSize(w, h);
  return RectI(0, 0, w, h);
}

void IDC::AttachWindow(std::intptr_t window) {
  // Attaching again (the window moved or changed size) gives the old canvas back.
  Canvas*& actual = stack_.empty() ? dc_ : stack_.front();
  // `actual` is the window's slot: the bottom of the stack while something is pushed, else dc_.
  // The current canvas of a pushed drawing is thus left alone. The release must come before
  // window_ changes, as it names the old window.
  if (actual && window_) g_windows->ReleaseWindowDC(window_, actual);
  window_ = window;
  actual = g_windows->GetWindowDC(window);
}

// The restores act on dc_, so they come before the switch; afterwards they would select the old
// canvas's objects into the new one. They also clear the caches, so the next SetPen or SetBrush
// really selects on the new canvas.
void IDC::PushDC(Canvas* dc) {
  RestorePen();
  RestoreBrush();
  RestoreFont();
  stack_.push_back(dc_);
  dc_ = dc;
}

// Every pop detaches blitter and renderer, not just the one that leaves the back buffer's canvas,
// so later drawing goes to the canvas until BeginBackBuffer attaches them again.
void IDC::PopDC() {
  kit_target_ = nullptr;
  software_ = nullptr;
  RestorePen();
  RestoreBrush();
  RestoreFont();
  if (stack_.empty()) RaiseContainerError(7);
  dc_ = stack_.back();
  stack_.pop_back();
}

void IDC::SetPen(TColorIG colour, int width, int style, int device) {
  if (software_) {
    software_->SetPenColor(colour);
    software_->SetPenWidth(width);
    software_->SetPenStyle(style);
    // Leaves the canvas pen, its cache and the composite style as they were.
    if (device == 1) return;
  }
  // Styles from 6 up are drawn by this class, so the canvas gets a plain pen: style 9 gives
  // composite 9 and device style 0. Going from 9 to 0 with equal colour and width changes only the
  // composite style and selects nothing.
  composite_style_ = style >= 6 ? style : 0;
  const int device_style = style < 6 ? style : 0;
  if (pen_colour_ == colour.Value() && pen_width_ == width && pen_style_ == device_style) return;
  // Putting the old pen back first makes previous_pen_ the canvas's original pen again, not one
  // that an earlier SetPen chose.
  RestorePen();
  if (dc_) previous_pen_ = dc_->SelectPen({device_style, width, colour});
  pen_colour_ = colour.Value();
  pen_width_ = width;
  pen_style_ = device_style;
}

void IDC::SetBrush(TColorIG colour) {
  // The renderer takes the brush before the cache test, because the cache describes only the
  // canvas and may already match.
  if (software_) software_->SetBrushColor(colour);
  if (brush_colour_ == colour.Value()) return;
  RestoreBrush();
  if (dc_) previous_brush_ = dc_->SelectBrush({colour, false});
  brush_colour_ = colour.Value();
}

void IDC::RestorePen() {
  // Without a canvas the saved pen is just dropped. The cache is cleared in either case, so the
  // next SetPen does not skip its selection on an old match.
  if (previous_pen_ && dc_) dc_->SelectPen(*previous_pen_);
  previous_pen_.reset();
  pen_colour_ = -1;
  pen_width_ = -1;
  pen_style_ = -1;
}

void IDC::RestoreBrush() {
  if (previous_brush_ && dc_) dc_->SelectBrush(*previous_brush_);
  previous_brush_.reset();
  brush_colour_ = -1;
}

void IDC::CreateFont(const char* face, int height, int weight) {
  FontRequest request;
  request.face = face ? face : "";
  request.height = height;
  request.weight = weight;
  SelectFont(request);
}

void IDC::SelectFont(const FontRequest& request) {
  RestoreFont();
  if (!dc_) return;
  previous_font_ = dc_->SelectFont(TFont::Create(request));
  // A flag of its own is needed because the canvas's earlier font may be null, which
  // previous_font_ alone could not tell from nothing saved.
  has_previous_font_ = true;
}

void IDC::RestoreFont() {
  if (has_previous_font_ && dc_) dc_->SelectFont(previous_font_);
  previous_font_.reset();
  has_previous_font_ = false;
}

void IDC::SetTextColor(TColorIG colour) {
  if (dc_) dc_->SetTextColor(colour);
}
void IDC::SetBkColor(TColorIG colour) {
  if (dc_) dc_->SetBkColor(colour);
}
void IDC::SetBkMode(int mode) {
  if (dc_) dc_->SetBkMode(mode);
}
void IDC::BeginXorMode() {
  // Drawing the same shape twice in this mode gives the old pixels back: bits 1100 under pen 1010
  // become 1001, then 1100 again.
  if (dc_) dc_->SetROP2(kRopNotXorPen);
}
void IDC::SetXorMode() { BeginXorMode(); }
void IDC::SetCopyMode() {
  if (dc_) dc_->SetROP2(kRopCopyPen);
}

void IDC::TextOut(int x, int y, const char* text) {
  if (dc_ && text) dc_->ExtTextOut(x, y, text, static_cast<int>(std::strlen(text)));
}

void IDC::TextOutUp(int x, int y, const char* text) {
  if (dc_ && text) dc_->ExtTextOutUp(x, y, text, static_cast<int>(std::strlen(text)));
}

void IDC::DrawText(const char* text, RectI& rect, unsigned format) {
  if (!dc_ || !text) return;
  // The canvas works on a copy, and the caller's rectangle takes the result only for a nonzero
  // format. The length -1 stands for the whole terminated string.
  RectI r = rect;
  dc_->DrawText(text, -1, r, format);
  if (format != 0) rect = r;
}

PointI IDC::GetTextExtent(const char* text, int length) const {
  if (!dc_ || !text) return {0, 0};
  return dc_->GetTextExtent(text, length);
}

void IDC::SetPixel(const PointI& p, TColorIG colour) {
  if (dc_) dc_->SetPixel(p.x, p.y, colour);
}

// Clears the clip at all three places that can hold one. An earlier clip is not remembered, so a
// caller that needs it must set it again.
void IDC::ResetClip() {
  if (software_) software_->ResetClip();
  if (kit_target_) kit_target_->SetClipper(nullptr);
  if (dc_) dc_->SelectClipRgn(nullptr);
}

void IDC::FillRegion(const GdiRegion& region) {
  if (software_) {
    // The renderer knows no region: it fills the region's rectangles one by one.
    const RectI whole = GetRect();
    for (const RectI& r : region.Rects()) {
      RectI part;
      if (RectI::Intersect(r, whole, part)) software_->FillRect(part);
    }
    return;
  }
  // The region becomes the canvas clip, the whole context is drawn through it, and ResetClip then
  // removes it along with whatever clip was there before.
  if (dc_) dc_->SelectClipRgn(&region);
  Rectangle(GetRect());
  ResetClip();
}

void IDC::BlendSpan(int x1, int y, int x2, int alpha) {
  if (software_) software_->BlendHLine(x1, x2, y, static_cast<std::uint16_t>(software_->PenValue()), alpha);
}

bool IDC::IsPointVisible(const PointI& p, double margin) const {
  int w = 0, h = 0;
  GetSize(w, h);
  // The edges count as visible: with a width of 800 and a margin of 5, x from -5 to 805 passes and
  // -6 or 806 fails.
  return !(p.x + margin < 0 || p.y + margin < 0 || p.x - margin > w || p.y - margin > h);
}

// ---- Images ----

bool IDC::KitBlit(TDibIG* bitmap, const RectI* destination, const RectI* source, unsigned flags,
                  const KitBltFx* fx) {
  // Callers must have a blitter attached and must have called GetGapiSurface first. A 32-bit
  // surface is preferred and blended by its alpha; otherwise the 16-bit one is copied.
  if (CGapiSurfaceAQJX* rgba = bitmap->GetSurface32())
    return kit_target_->AlphaBlt(destination, *rgba, source, flags, fx) == kKitOk;
  if (CGapiSurfaceQJX* s = bitmap->GetSurface16()) return kit_target_->Blt(destination, *s, source, flags, fx) == kKitOk;
  return false;
}

bool IDC::DrawDib(const RectI& destination, const RectI& source, TDibIG* bitmap, std::uint32_t rop) {
  if (kit_target_) {
    // On this path `rop` plays no part; the blitter copies.
    if (!bitmap || !bitmap->GetGapiSurface()) return false;
    const RectI s = MemoryRows(source, *bitmap);
    // A bottom-up bitmap's rows lie in reverse in memory, so the blit mirrors them to put the
    // picture upright.
    return KitBlit(bitmap, &destination, &s, bitmap->IsTopDown() ? 0 : kBltMirrorUpDown, nullptr);
  }
  if (!dc_ || !bitmap || bitmap->IsEmpty()) return false;
  return dc_->StretchBlt(destination.left, destination.top, Wide(destination), High(destination),
                         *bitmap->GetMemoryDC(dc_), source.left, source.top, Wide(source), High(source), rop);
}

bool IDC::DrawDibTransparent(const RectI& destination, const RectI& source, TDibIG* bitmap, const TColorIG* key) {
  if (!bitmap || bitmap->IsEmpty()) return false;
  if (kit_target_) {
    const RectI s = MemoryRows(source, *bitmap);
    if (!bitmap->GetGapiSurface(key)) return false;
    // The key is set again at each draw because the surface stays with the bitmap and may hold the
    // key of an earlier call.
    if (key && bitmap->GetSurface16()) bitmap->GetSurface16()->SetColorKey(*key);
    const unsigned key_flag = key ? kBltKeySrc : 0;
    // The fast calls take only a corner, not a size, and no mirror flag is passed, so they serve
    // equal sizes and top-down rows alone. Everything else goes through KitBlit.
    if (Wide(destination) == Wide(source) && High(destination) == High(source) && bitmap->IsTopDown()) {
      if (CGapiSurfaceAQJX* rgba = bitmap->GetSurface32())
        return kit_target_->AlphaBltFast(destination.left, destination.top, *rgba, &s, 0) == kKitOk;
      return kit_target_->BltFast(destination.left, destination.top, *bitmap->GetSurface16(), &s, key_flag) == kKitOk;
    }
    const unsigned mirror = bitmap->IsTopDown() ? 0 : kBltMirrorUpDown;
    // A 32-bit surface gets no key flag, as its alpha already says what is transparent.
    return KitBlit(bitmap, &destination, &s, (bitmap->GetSurface32() ? 0 : key_flag) | mirror, nullptr);
  }
  if (!key) return DrawDib(destination, source, bitmap, kSrcCopy);
  if (!dc_) return false;
  return dc_->TransparentImage(destination.left, destination.top, Wide(destination), High(destination),
                               *bitmap->GetMemoryDC(dc_), source.left, source.top, Wide(source), High(source),
                               *key);
}

bool IDC::DrawDibEx(const RectI& destination, const RectI& source, TDibIG* bitmap, const TDibEffects* fx) {
  // Flags of 0 mean a plain copy, whatever the other fields hold.
  if (!fx || fx->flags == 0) return DrawDib(destination, source, bitmap, kSrcCopy);
  if (!bitmap || bitmap->IsEmpty()) return false;
  if (fx->flags == kDibFxKey && bitmap->GetBitsPerPixel() != 32)
    return DrawDibTransparent(destination, source, bitmap, &fx->key);
  if (fx->warp && software_) {
    // The renderer reads 16-bit pixels. The conversion is made in the bitmap itself and stays
    // after the draw.
    if (bitmap->GetBitsPerPixel() != 16 && !bitmap->ConvertDepth(16)) return false;
    // The matrix maps picture rows from the top: the renderer needs them in memory order.
    bitmap->SetTopDown(false);
    if (!bitmap->IsTopDown()) return false;
    Surface565 picture;
    picture.Attach(bitmap->GetWidth(), std::abs(bitmap->GetHeight()), 565,
                   reinterpret_cast<std::uint16_t*>(bitmap->GetBits()));
    return software_->DrawWarped(destination, source, picture, *fx->warp);
  }
  if (!kit_target_) return false;
  const TColorIG* key = (fx->flags & kDibFxKey) ? &fx->key : nullptr;
  if (!bitmap->GetGapiSurface(key)) return false;
  if (key && bitmap->GetSurface16()) bitmap->GetSurface16()->SetColorKey(*key);
  unsigned flags = bitmap->IsTopDown() ? 0 : kBltMirrorUpDown;
  KitBltFx kit;
  if (key) flags |= kBltKeySrc;
  if (fx->flags & kDibFxOpacity) flags |= kBltOpacity, kit.opacity = fx->opacity;
  // The blitter takes hundredths of a degree: 0.5 radians are 28.6479 degrees, which gives 2864
  // after truncation.
  if (fx->flags & kDibFxRotation)
    flags |= kBltRotate, kit.rotation = TruncToInt(fx->angle * 57.29577951308232 * 100);
  if (fx->flags & kDibFxCentre) flags |= kBltRotationCentre, kit.centreX = fx->centreX, kit.centreY = fx->centreY;
  // Zoom is passed as a percentage, so 1.5 becomes 150.
  if (fx->flags & kDibFxZoom) flags |= kBltZoom, kit.zoom = TruncToInt(fx->zoom * 100);
  const RectI s = MemoryRows(source, *bitmap);
  // With a zoom both rectangles are passed as null, so the arguments `destination` and `source`
  // have no effect.
  const bool placed = flags & kBltZoom;
  return KitBlit(bitmap, placed ? nullptr : &destination, placed ? nullptr : &s, flags, &kit);
}

bool IDC::DrawImage(const RectI& destination, const RectI& source, TDibIGGirable* image) {
  if (!image) return false;
  const TColorIG key = image->Key();
  return DrawDibTransparent(destination, source, image->GetDib(), &key);
}

// ---- Back buffer ----

int IDC::BeginBackBuffer(Canvas* dc) {
  // With window canvas W, target D and buffer canvas B, the stack is W while D is current, then W,
  // D while B is current. The size is asked for after this push.
  PushDC(dc);
  const RectI rect = GetRect();
  if (!back_buffer_) back_buffer_ = std::make_unique<IDCBackBuffer>();
  const bool made = back_buffer_->CreateGapi(Wide(rect), High(rect));
  back_buffer_->SetRect(rect);
  if (!made) {
    PushDC(dc);  // EndBackBuffer pops twice
    return 0;
  }
  // Set after the first push and before the second, which is sound because only PopDC clears them.
  kit_target_ = back_buffer_->KitTarget();
  software_ = back_buffer_->Software();
  PushDC(back_buffer_->Display()->dib.GetMemoryDC(dc_));
  return 1;
}

void IDC::EndBackBuffer(const RectI* rect) {
  // Brings the target canvas back as dc_ and detaches the renderer, so ResetClip and the copy
  // below act on the target.
  PopDC();
  ResetClip();
  if (back_buffer_) {
    // A frame was drawn whole: the buffer now holds a valid picture.
    if (back_buffer_->Picture()) back_buffer_->SetState(1);
    // Without a rectangle the whole buffer is copied to its own place.
    BlitBackBuffer(*back_buffer_, rect ? *rect : back_buffer_->Rect());
  }
  PopDC();
}

bool IDC::BlitBackBuffer(IDCBackBuffer& buffer, const RectI& rect) {
  if (!dc_) return false;
  Canvas* source = nullptr;
  if (!buffer.KitTarget() || kit_target_) source = buffer.GetDC();
  else if (buffer.Display()) source = buffer.Display()->dib.GetMemoryDC(dc_);
  // A canvas is never copied onto itself, as would happen while the buffer's own canvas is
  // current.
  if (!source || source == dc_) return false;
  // `rect` gives the place and size on dc_; the buffer is read from its corner 0, 0.
  return dc_->BitBlt(rect.left, rect.top, Wide(rect), High(rect), *source, 0, 0, kSrcCopy);
}

// ---- Work buffers ----

namespace {

// Larger requests come from corrupt data, never from drawing: they fail the call.
constexpr int kMaxWorkEntries = 1 << 24;

// Returns room for n entries with whatever an earlier use left in them. A call that has to grow
// the buffer drops the old contents and makes earlier pointers invalid. A negative n counts as 0,
// and a request that is too large or fails gives null.
template <class T>
T* Grow(std::vector<T>& buffer, int n) {
  if (n < 0) n = 0;
  if (n > kMaxWorkEntries) {
    std::vector<T>().swap(buffer);
    return nullptr;
  }
  // The test for an empty buffer matters for n = 0: data() of an empty vector may be null, which
  // callers would take for a failure.
  if (buffer.size() >= static_cast<std::size_t>(n) && !buffer.empty()) return buffer.data();
  // The old block is freed before the new one is requested, so the two never take up memory
  // together.
  std::vector<T>().swap(buffer);
  try {
    // Ten spare entries save a new allocation for slightly longer requests: after n = 100 there
    // are 110, and 105 is served from the same block.
    buffer.resize(static_cast<std::size_t>(n) + 10);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  return buffer.data();
}

}  // namespace

// The three buffers are separate, so points, flags and 3D points can be in use together, but a
// second request to the same one reuses its memory.
PointI* IDC::PointBuffer(int n) { return Grow(points_, n); }
std::uint8_t* IDC::FlagBuffer(int n) { return Grow(flags_, n); }
vector3D* IDC::GetPointBuffer3D(int n) { return Grow(points3d_, n); }
