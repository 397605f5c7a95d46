/*
 * Adds text to the plain window look: the base painter draws first, then captions are laid over it
 * in Arial through a Canvas bound to the screen's own pixels. Text places and clips a string;
 * Caption narrows it to one vertically centred line for menus, toolbars and tooltips, while
 * DrawText passes its caller's format through. TextWidth and TextHeight measure with the same font
 * request, so layout agrees with regular-weight drawing. Nothing is kept between calls: font and
 * canvas are set up anew each time.
 */
#include "graphics/gui_look.h"

#include "core/region.h"
#include "graphics/canvas.h"
#include "graphics/rgb565.h"

namespace {

// The shell font: Arial of the given cell height.
std::shared_ptr<const TFont> ShellFont(int height, bool bold = false) {
  // The result may be null, which TextWidth tests for before measuring.
  return TFont::Create(FontRequest{"Arial", height, bold ? 700 : 400});
}

// The painter's text formats are the canvas's own.
static_assert(platform::kTextCenter == kDtCenter && platform::kTextRight == kDtRight &&
              platform::kTextVCenter == kDtVCenter && platform::kTextWordBreak == kDtWordBreak &&
              platform::kTextSingleLine == kDtSingleLine && platform::kTextBreakWords == kDtBreakWords);

// Draws text in `r` (window coordinates) with a canvas format, inside the paint clip.
void Text(const platform::PaintContext& pc, platform::Rect r, const std::string& text, uint16_t ink, int height,
          unsigned format, bool bold = false) {
  if (text.empty()) return;
  Canvas canvas;
  // The canvas draws straight into the screen's 16-bit pixels, so nothing has to be copied back.
  // The stride counts pixels and is doubled to give bytes: 800 becomes 1600.
  canvas.BindPixels(pc.screen.pixels, pc.screen.width, pc.screen.height, pc.screen.stride * 2);
  GdiRegion clip;
  // The clip rectangles are joined as they come, without pc.origin, because they are already in
  // screen coordinates; only `r` is moved by the origin below.
  for (const platform::Rect& c : pc.clipRects) {
    GdiRegion part(RectI(c.left, c.top, c.right, c.bottom));
    GdiRegion::Combine(clip, clip, part, kRegionOr);
  }
  canvas.SelectClipRgn(&clip);
  canvas.SelectFont(ShellFont(height, bold));
  canvas.SetTextColor(ColourFrom565(ink));
  canvas.SetBkMode(kBkTransparent);
  r = r.Offset(pc.origin.x, pc.origin.y);
  RectI box(r.left, r.top, r.right, r.bottom);
  canvas.DrawText(text.c_str(), static_cast<int>(text.size()), box, format);
}

// One line of text left-aligned (or as `align` says) and centred vertically.
void Caption(const platform::PaintContext& pc, platform::Rect r, const std::string& text, uint16_t ink,
             int height, unsigned align = kDtLeft) {
  Text(pc, r, text, ink, height, align | kDtVCenter | kDtSingleLine);
}

}  // namespace

int TGuiLook::TextWidth(const std::string& text, int height) {
  const auto font = ShellFont(height);
  if (font == nullptr) return PlainGuiPainter::TextWidth(text, height);
  return font->TextWidth(text.c_str(), static_cast<int>(text.size()));
}

void TGuiLook::PaintMenu(const platform::PaintContext& pc, const platform::Rect& frame,
                         const std::vector<platform::MenuItemLook>& items, int scale) {
  PlainGuiPainter::PaintMenu(pc, frame, items, scale);
  for (const platform::MenuItemLook& item : items) {
    if (item.separator) continue;
    // Highlighting wins over graying, so a grayed item under the cursor bar is drawn in the light
    // ink.
    const uint16_t ink =
        item.highlighted ? platform::kLookLight : (item.grayed ? platform::kLookGrayText : platform::kLookText);
    const platform::Rect& r = item.rect;
    // The caption starts one row height in from the left: a row from y 10 to 30 with its left edge
    // at 5 has its text at x = 25.
    const int left = r.left + r.Height(), height = 13 * scale;
    Caption(pc, {left, r.top, r.right - 12 * scale, r.bottom}, item.text, ink, height);
    // An index outside the text, such as -1, means there is no character to underline.
    if (item.underline < 0 || item.underline >= static_cast<int>(item.text.size())) continue;
    // The accelerator's character underlined, one row under the text's middle line by half the cell.
    const auto at = static_cast<size_t>(item.underline);
    // `underline` is a byte index. For "Año" with index 1, the second byte of ñ is a continuation
    // byte, so n becomes 2 and the line spans the whole letter.
    size_t n = 1;  // the whole UTF-8 sequence of the character
    while (at + n < item.text.size() && (static_cast<unsigned char>(item.text[at + n]) & 0xC0) == 0x80) ++n;
    const int x = left + TextWidth(item.text.substr(0, at), height);
    const int w = TextWidth(item.text.substr(at, n), height);
    // With scale 1 and a row from 20 to 40, y is 30 + 6 - 1 + 1 = 36.
    const int y = (r.top + r.bottom) / 2 + height / 2 - scale + 1;
    pc.Fill({x, y, x + w, y + scale}, ink);
  }
}

void TGuiLook::PaintToolbar(const platform::PaintContext& pc, const platform::Rect& bar,
                            const std::vector<platform::ToolbarItemLook>& items, const platform::Pixels565& images,
                            uint16_t key, int scale) {
  PlainGuiPainter::PaintToolbar(pc, bar, items, images, key, scale);
  for (const platform::ToolbarItemLook& item : items) {
    if (item.separator || item.text.empty()) continue;
    const platform::Rect& r = item.rect;
    const uint16_t ink = item.enabled ? platform::kLookText : platform::kLookGrayText;
    if (item.combo) {
      Caption(pc, {r.left + 3 * scale, r.top, r.right - 12 * scale, r.bottom}, item.text, ink, 13 * scale);
    } else {
      // An image index of 0 is valid, so only negative ones move the text to the left edge. At
      // scale 2 a button at x = 100 has its text at 148 with an image and at 106 without.
      const int left = item.image >= 0 ? r.left + 24 * scale : r.left + 3 * scale;
      const int right = r.right - (item.dropDown ? 10 * scale : 0);
      Caption(pc, {left, r.top, right, r.bottom}, item.text, ink, 13 * scale);
    }
  }
}

void TGuiLook::PaintTooltip(const platform::PaintContext& pc, const platform::Rect& frame, const std::string& text,
                            int scale) {
  PlainGuiPainter::PaintTooltip(pc, frame, text, scale);
  Caption(pc, {frame.left + 4 * scale, frame.top, frame.right - 2 * scale, frame.bottom}, text, platform::kLookText,
          13 * scale);
}

void TGuiLook::DrawText(const platform::PaintContext& pc, const platform::Rect& r, const std::string& text,
                        uint16_t ink, int height, unsigned format, bool bold) {
  Text(pc, r, text, ink, height, format, bold);
}

int TGuiLook::TextHeight(const std::string& text, int height, int width, unsigned format) {
  if (text.empty()) return 0;
  Canvas canvas;
  canvas.SelectFont(ShellFont(height));
  RectI box(0, 0, width, 0);
  // kDtCalcRect makes the canvas measure instead of draw and grow the box to the text. Vertical
  // centring is taken out because the box starts with no height to centre in.
  canvas.DrawText(text.c_str(), static_cast<int>(text.size()), box, (format & ~kDtVCenter) | kDtCalcRect);
  return box.bottom - box.top;
}

void InstallGuiLook() {
  // A function static outlives this call, so the pointer handed over stays valid; calling again
  // passes the same object.
  static TGuiLook look;
  platform::InstallGuiPainter(&look);
}
