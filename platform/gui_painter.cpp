/*
 * Draws the plain look of menus, toolbars and tooltips from nothing but filled rectangles, and
 * holds the text measuring that text-drawing painters share. CaretAt and FitPaths rely on the
 * virtual TextWidth alone, so they follow the metrics of whichever painter is installed. The paint
 * methods fill the background first and then lay edges, marks and images over it, so their order
 * matters. Callers reach a painter through CurrentGuiPainter, which falls back to a built-in plain
 * one while the shared pointer is null.
 */
#include "platform/gui_painter.h"

#include <algorithm>
#include <atomic>

#include "platform/codepage.h"

namespace platform {

namespace {

void HLine(const PaintContext& pc, int x0, int x1, int y, uint16_t c) { pc.Fill({x0, y, x1, y + 1}, c); }
void VLine(const PaintContext& pc, int x, int y0, int y1, uint16_t c) { pc.Fill({x, y0, x + 1, y1}, c); }

// Green has 6 bits and red and blue 5, so those two are doubled to give all three about the same
// range. Levels 16, 32, 16 sum to 96 and count as not dark.
bool IsDark(uint16_t c) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return r * 2 + g + b * 2 < 96;  // below half of the summed full levels (62 + 63 + 62) / 2
}

}  // namespace

// Walks the characters while adding up their widths. With characters 5 pixels wide, x = 7 falls in
// the second one (5 to 10): 2 from its left, 3 from its right, so the offset before it is
// returned. A tie goes to the left, and a negative x gives 0 for non-empty text.
size_t GuiPainter::CaretAt(const std::string& text, int height, int x) {
  int left = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t next = Utf8Next(text.data(), text.size(), at);
    const int right = left + TextWidth(text.substr(at, next - at), height);
    if (x < right) return x - left <= right - x ? at : next;
    left = right;
    at = next;
  }
  return text.size();
}

// Copies the text word by word with its separators, shortening only paths that are too wide. With
// 5-pixel characters and a width of 40, "/maps/region/D.gpx" (90) first tries "/region/D.gpx"
// behind the ellipsis (70), then "/D.gpx" (35), which fits.
std::string GuiPainter::FitPaths(const std::string& text, int height, int width) {
  static const std::string kCut = "\xE2\x80\xA6";
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string word = text.substr(start, end - start);
    std::string fitted = word;
    if (word.find('/') != std::string::npos && TextWidth(word, height) > width) {
      // The first '/' from which the rest fits; else the first character
      // boundary from which it does (the name alone too wide).
      size_t cut = std::string::npos;
      // Starts at 1 because cutting at a leading '/' would remove nothing and still add the
      // ellipsis.
      for (size_t i = word.find('/', 1); i != std::string::npos && cut == std::string::npos; i = word.find('/', i + 1))
        if (TextWidth(kCut + word.substr(i), height) <= width) cut = i;
      // Continuation bytes (10xxxxxx) are passed over so that a cut cannot split a UTF-8
      // character.
      for (size_t i = word.rfind('/') + 1; cut == std::string::npos && i < word.size(); ++i)
        if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80 && TextWidth(kCut + word.substr(i), height) <= width)
          cut = i;
      // Not even one character fits beside the ellipsis, so the ellipsis stands alone, even if it
      // is itself wider than the box.
      if (cut == std::string::npos) cut = word.size();
      fitted = kCut + word.substr(cut);
    }
    out += fitted;
    if (end < text.size()) out += text[end];
    // Steps over the separator; after the last word this goes past the end and stops the loop.
    start = end + 1;
  }
  return out;
}

// Counts characters, not bytes: three characters at height 12 give 18.
int PlainGuiPainter::TextWidth(const std::string& text, int height) {
  return static_cast<int>(Utf8Length(text)) * height / 2;
}

void PlainGuiPainter::DrawText(const PaintContext&, const Rect&, const std::string&, uint16_t, int, unsigned, bool) {}

// Rounds the line count up: 35 pixels of text in a width of 20 take (35 + 19) / 20 = 2 lines.
// Empty text still takes one line, and a width of 0 or less returns early, before the division.
int PlainGuiPainter::TextHeight(const std::string& text, int height, int width, unsigned format) {
  if ((format & kTextWordBreak) == 0 || width <= 0) return height;
  const int lines = (TextWidth(text, height) + width - 1) / width;
  return std::max(1, lines) * height;
}

// The bottom and right edges are drawn last and so own the two shared corners. A light top left
// looks raised, a dark one sunken.
void PlainGuiPainter::Frame(const PaintContext& pc, const Rect& r, uint16_t topLeft, uint16_t bottomRight) {
  HLine(pc, r.left, r.right, r.top, topLeft);
  VLine(pc, r.left, r.top, r.bottom, topLeft);
  HLine(pc, r.left, r.right, r.bottom - 1, bottomRight);
  VLine(pc, r.right - 1, r.top, r.bottom, bottomRight);
}

void PlainGuiPainter::CheckMark(const PaintContext& pc, const Rect& box, uint16_t colour, int scale) {
  // A tick: down-right for two steps, then up-right for four, two scaled pixels thick.
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  // Both strokes are made of columns one pixel wide and 2 * s high, and they meet in column cx -
  // s. At scale 1 they span cx - 3 to cx - 1 and cx - 1 to cx + 3.
  const int s = scale;
  for (int i = 0; i <= 2 * s; ++i) pc.Fill({cx - 3 * s + i, cy + i - s, cx - 3 * s + i + 1, cy + i + s}, colour);
  for (int i = 0; i <= 4 * s; ++i)
    pc.Fill({cx - s + i, cy + s - i - s, cx - s + i + 1, cy + s - i + s}, colour);
}

// A triangle growing away from its tip by one pixel on each side per step: at scale 1, lines of 1,
// 3, 5 and 7 pixels. It points down or, otherwise, right.
void PlainGuiPainter::Arrow(const PaintContext& pc, Point tip, bool down, uint16_t colour, int scale) {
  for (int k = 0; k < 3 * scale + 1; ++k) {
    if (down)
      HLine(pc, tip.x - k, tip.x + k + 1, tip.y - k, colour);
    else
      VLine(pc, tip.x - k, tip.y - k, tip.y + k + 1, colour);
  }
}

void PlainGuiPainter::Image(const PaintContext& pc, const Rect& cell, const Pixels565& images, int index,
                            uint16_t key, bool enabled, int scale) {
  // Index -1 means no image; a 16x16 tile not wholly inside the strip is skipped too, as the reads
  // below are not checked further.
  if (index < 0 || (index + 1) * 16 > images.width || images.height < 16) return;
  const int size = 16 * scale;
  const int x0 = (cell.left + cell.right - size) / 2, y0 = (cell.top + cell.bottom - size) / 2;
  for (int y = 0; y < size; ++y) {
    // Dividing by the scale repeats each source pixel scale times in both directions.
    const uint16_t* src = images.Row(y / scale) + index * 16;
    for (int x = 0; x < size; ++x) {
      const uint16_t c = src[x / scale];
      // Must come before the dark test: a dark key colour would otherwise show up in grey on
      // disabled images.
      if (c == key) continue;
      // A disabled image shows only its dark parts, in grey.
      if (!enabled && !IsDark(c)) continue;
      pc.Fill({x0 + x, y0 + y, x0 + x + 1, y0 + y + 1}, enabled ? c : kLookShadow);
    }
  }
}

void PlainGuiPainter::PaintMenu(const PaintContext& pc, const Rect& frame, const std::vector<MenuItemLook>& items,
                                int scale) {
  pc.Fill(frame, kLookFace);
  Frame(pc, frame, kLookLight, kLookText);
  for (const MenuItemLook& item : items) {
    const Rect& r = item.rect;
    if (item.separator) {
      const int y = (r.top + r.bottom) / 2;
      // A shadow line with a light one beneath it reads as an engraved groove.
      HLine(pc, r.left + 2 * scale, r.right - 2 * scale, y - 1, kLookShadow);
      HLine(pc, r.left + 2 * scale, r.right - 2 * scale, y, kLookLight);
      continue;
    }
    // Highlighting wins over graying, so a grayed item under the highlight gets light ink.
    const uint16_t ink = item.highlighted ? kLookLight : (item.grayed ? kLookGrayText : kLookText);
    if (item.highlighted) pc.Fill(r, kLookHighlight);
    // The mark sits in a square at the left end, as wide as the item is high.
    if (item.checked) CheckMark(pc, {r.left, r.top, r.left + r.Height(), r.bottom}, ink, scale);
    if (item.submenu) Arrow(pc, {r.right - 4 * scale, (r.top + r.bottom) / 2}, false, ink, scale);
  }
}

void PlainGuiPainter::PaintToolbar(const PaintContext& pc, const Rect& bar, const std::vector<ToolbarItemLook>& items,
                                   const Pixels565& images, uint16_t key, int scale) {
  pc.Fill(bar, kLookFace);
  HLine(pc, bar.left, bar.right, bar.top, kLookLight);
  for (const ToolbarItemLook& item : items) {
    const Rect& r = item.rect;
    if (item.separator) {
      const int x = (r.left + r.right) / 2;
      VLine(pc, x - 1, r.top + 2 * scale, r.bottom - 2 * scale, kLookShadow);
      VLine(pc, x, r.top + 2 * scale, r.bottom - 2 * scale, kLookLight);
      continue;
    }
    if (item.combo) {
      pc.Fill(r, kLookLight);
      Frame(pc, r, kLookShadow, kLookLight);
      Arrow(pc, {r.right - 6 * scale, (r.top + r.bottom) / 2 + 2 * scale}, true, kLookText, scale);
      // A combo is finished here; its checked, pressed and image fields have no effect.
      continue;
    }
    if (item.checked) pc.Fill(r, kLookChecked);
    if (item.pressed || item.checked) Frame(pc, r, kLookShadow, kLookLight);
    const int arrowSpace = item.dropDown ? 10 * scale : 0;
    // The image is centred in the left 24 scaled pixels, not in the whole button, which keeps it
    // clear of a drop-down arrow at the right.
    const Rect cell{r.left, r.top, r.left + 24 * scale, r.bottom};
    Image(pc, cell, images, item.image, key, item.enabled, scale);
    if (item.dropDown)
      Arrow(pc, {r.right - arrowSpace / 2, (r.top + r.bottom) / 2 + scale}, true,
            item.enabled ? kLookText : kLookShadow, scale);
  }
}

void PlainGuiPainter::PaintTooltip(const PaintContext& pc, const Rect& frame, const std::string&, int) {
  pc.Fill(frame, kLookTooltip);
  Frame(pc, frame, kLookText, kLookText);
}

namespace {
// Not owned: whoever installs a painter keeps it alive. Null stands for the plain one.
std::atomic<GuiPainter*> g_painter{nullptr};
}  // namespace

GuiPainter& CurrentGuiPainter() {
  static PlainGuiPainter plain;
  // Loaded once, so the null test and the use see the same pointer even if another thread installs
  // a painter in between.
  GuiPainter* p = g_painter.load();
  return p != nullptr ? *p : plain;
}

// Swaps in one atomic step; passing the returned pointer back later, null included, restores the
// earlier state.
GuiPainter* InstallGuiPainter(GuiPainter* painter) { return g_painter.exchange(painter); }

}  // namespace platform
