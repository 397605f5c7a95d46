/*
 * Does arithmetic on packed colour values, hands out a process-wide palette in turn and routes
 * window-system calls through a replaceable object. The palette functions share one Palette and
 * hold its lock while touching it, so callers need no lock of their own. The window-system
 * functions load the installed TColourUi pointer on each call, so a newly installed one serves the
 * next call.
 */
#include "core/color.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/dstring_parse.h"

TColorIG TColorIG::ScaleBrightness(double factor) const {
  auto scale = [factor](uint8_t channel) -> uint32_t {
    const double v = channel * factor;
    if (!(v >= 0.0)) return 0;  // negative factors and NaN give 0
    // The limit is tested before the cast because converting a double outside uint32_t's range is
    // undefined. With factor 1.5, channel 200 gives 300 and so 255, while 101 gives 151.
    return v >= 256.0 ? 255u : static_cast<uint32_t>(v);
  };
  return TColorIG((value_ & 0xFF000000u) | scale(red()) | scale(green()) << 8 | scale(blue()) << 16);
}

TColorIG TColorIG::Contrast() const {
  const uint32_t rgb = value_ & 0xFFFFFFu;
  if (rgb == 0 || rgb == 0xFFFFFFu) return Grey;
  return Inverse();
}

// ---- Palette ----

namespace {

struct Palette {
  std::mutex lock;
  int count = 0;
  int position = 0;
  TColorIG colours[16];
};

Palette& ThePalette() {
  static Palette p;
  return p;
}

}  // namespace

void SetPalette(const char* text) {
  Vector<DString> fields;
  // Parsed before the lock is taken, so other threads wait only for the copy.
  SplitFields(text, ",", fields);
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> lock(p.lock);
  p.count = fields.Count() < 16 ? fields.Count() : 16;
  for (int i = 0; i < p.count; ++i) p.colours[i] = TColorIG(static_cast<uint32_t>(fields[i].HexToInt()));
}

int PaletteCount() {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> lock(p.lock);
  return p.count;
}

TColorIG PaletteColour(int i) {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> lock(p.lock);
  return (i >= 0 && i < p.count) ? p.colours[i] : TColorIG::Black;
}

void RestartPalette() {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> lock(p.lock);
  p.position = 0;
}

TColorIG NextPaletteColour() {
  Palette& p = ThePalette();
  std::lock_guard<std::mutex> lock(p.lock);
  // The lock is still held here, and std::mutex cannot be locked twice by one thread, so
  // RandomColour must not use the palette.
  if (p.count == 0) return RandomColour();
  // A palette made shorter since the last colour restarts from its first.
  if (p.position >= p.count) p.position = 0;
  const TColorIG c = p.colours[p.position];
  if (++p.position >= p.count) p.position = 0;
  return c;
}

TColorIG NextPaletteColourNotWhite() {
  const TColorIG c = NextPaletteColour();
  // The skipped white has used up its turn. A second white is returned as it is, so an all-white
  // palette cannot loop here.
  return (c.Value() & 0xFFFFFFu) == 0xFFFFFFu ? NextPaletteColour() : c;
}

TColorIG RandomColour() { return TColorIG(std::rand() % 255, std::rand() % 255, std::rand() % 255); }

// ---- Window-system calls ----

TColorIG TColourUi::SystemColour(int index) const {
  switch (index) {
    case TColorIG::kButtonFace: return TColorIG(192, 192, 192);
    case TColorIG::kHighlight: return TColorIG(0, 0, 128);
    case TColorIG::kHighlightText: return TColorIG::White;
    default: return TColorIG::Black;  // menu text and any other
  }
}

void TColourUi::ShowDlgItem(intptr_t, int, bool) {}

intptr_t TColourUi::SendMessageTo(intptr_t, unsigned, uintptr_t, intptr_t) { return 0; }

namespace {
TColourUi g_headless_ui;
std::atomic<TColourUi*> g_ui{&g_headless_ui};
}  // namespace

// Only the pointer is swapped: the previous object must stay alive until calls already running on
// it have returned.
void InstallColourUi(TColourUi* ui) { g_ui = ui ? ui : &g_headless_ui; }

TColorIG TColorIG::SystemColour(int index) { return g_ui.load()->SystemColour(index); }

void ShowDlgItem(intptr_t dialog, int control, bool show) { g_ui.load()->ShowDlgItem(dialog, control, show); }

intptr_t SendMessageTo(intptr_t window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  return g_ui.load()->SendMessageTo(window, message, wparam, lparam);
}
