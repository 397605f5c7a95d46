// Text on the canvas: glyphs from FreeType blended in the text colour. Text is
// UTF-8, stepped through a character at a time, or shaped whole where its script
// needs it; lines break only at line breaks and blanks, so no line ends inside a
// character.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/rgb565.h"

// (gx, gy) is the top left corner of the glyph's bitmap and `value` the 565 colour. As the clip
// rectangles are disjoint, no pixel is blended twice.
void Canvas::BlendGlyph(long long gx, long long gy, const TFont::Glyph& g, std::uint16_t value) {
  // The clip rectangles lie inside the surface and do not overlap.
  for (const RectI& c : clip_) {
    // A glyph outside this rectangle gives x0 >= x1 or y0 >= y1 and the loops do not run. The
    // 64-bit positions let text start far off the surface without overflow.
    const long long x0 = std::max<long long>(gx, c.left), x1 = std::min<long long>(gx + g.width, c.right);
    const long long y0 = std::max<long long>(gy, c.top), y1 = std::min<long long>(gy + g.rows, c.bottom);
    for (long long y = y0; y < y1; ++y) {
      std::uint16_t* row = Row(static_cast<int>(y));
      // Coverage rows are packed without padding, g.width bytes apart.
      const std::uint8_t* coverage = g.coverage.data() + (y - gy) * g.width;
      for (long long x = x0; x < x1; ++x) {
        const int a = coverage[x - gx];
        if (a == 0) continue;
        std::uint16_t& d = row[x];
        // The formula below would give the same result for 255; this skips the arithmetic.
        if (a == 255) {
          d = value;
          continue;
        }
        // Each channel is weighted on its own, and the 127 rounds to the nearest. Red 31 over red
        // 0 at coverage 128 gives (3968 + 127) / 255 = 16.
        const int inv = 255 - a;
        const int r = (((value >> 11) & 31) * a + ((d >> 11) & 31) * inv + 127) / 255;
        const int gr = (((value >> 5) & 63) * a + ((d >> 5) & 63) * inv + 127) / 255;
        const int b = ((value & 31) * a + (d & 31) * inv + 127) / 255;
        d = static_cast<std::uint16_t>(r << 11 | gr << 5 | b);
      }
    }
  }
}

// `n` counts bytes, and a negative one means up to the terminator. The height is that of one line,
// whatever the text holds.
PointI Canvas::GetTextExtent(const char* text, int n) const {
  const TFont* font = Font();
  if (!font || !text) return {0, 0};
  if (n < 0) n = static_cast<int>(std::strlen(text));
  return {font->TextWidth(text, n), font->Height()};
}

// (x, y) is the top left of the text cell, not the baseline. Painting goes background, halo,
// underline, glyphs, so that later layers cover earlier ones.
void Canvas::ExtTextOut(int x, int y, const char* text, int n) {
  const TFont* font = Font();
  if (!base_ || !font || !text) return;
  if (n < 0) n = static_cast<int>(std::strlen(text));
  auto limit = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  std::vector<TFont::Placed> shaped;
  int shaped_width = 0;
  // When Shape succeeds, its placed glyphs replace the character loops below; otherwise the text
  // is stepped through with a pen.
  if (font->Shape(text, n, shaped, shaped_width)) {
    ExtTextOutShaped(x, y, shaped, shaped_width);
    return;
  }
  if (bk_mode_ == kBkOpaque) {
    FillRect(RectI(x, y, limit(static_cast<long long>(x) + font->TextWidth(text, n)),
                   limit(static_cast<long long>(y) + font->Height())),
             bk_colour_);
  }
  const long long baseline = static_cast<long long>(y) + font->Ascent();
  // The halo has a pass of its own, before any letter: drawn together, the halo of one character
  // would cover the edge of the letter before it.
  if (bk_mode_ == kBkHalo) {
    const std::uint16_t halo = Rgb565(bk_colour_);
    long long pen = x;
    // NextChar moves `p` on, so the loop has no step of its own. It ends early once the pen passes
    // the right side of the surface.
    for (const char *p = text, *end = text + n; p < end && pen < width_;) {
      const TFont::Glyph& h = font->GetHalo(TFont::NextChar(p, end));
      BlendGlyph(pen + h.left, baseline - h.top, h, halo);
      pen += h.advance;
    }
  }
  const std::uint16_t value = Rgb565(text_colour_);
  // Both sizes are at least one pixel, so small fonts keep their line. A descent of 9 and a height
  // of 28 put it 3 pixels below the baseline, 2 thick.
  if (font->Request().underline) {
    const long long top = baseline + std::max(1, font->Descent() / 3);
    FillRect(RectI(x, limit(top), limit(static_cast<long long>(x) + font->TextWidth(text, n)),
                   limit(top + std::max(1, font->Height() / 14))),
             text_colour_);
  }
  long long pen = x;
  for (const char *p = text, *end = text + n; p < end && pen < width_;) {
    const TFont::Glyph& g = font->GetGlyph(TFont::NextChar(p, end));
    // Screen rows grow downwards and g.top is measured up from the baseline, hence the
    // subtraction. The position is taken before the pen advances.
    const long long gx = pen + g.left, gy = baseline - g.top;
    pen += g.advance;
    BlendGlyph(gx, gy, g, value);
  }
}

// Needs a font and a bound surface, which ExtTextOut has checked. `width` sets the extent of the
// background and underline; the glyphs carry their own offsets, and BlendGlyph drops what falls
// outside the clip.
void Canvas::ExtTextOutShaped(int x, int y, const std::vector<TFont::Placed>& glyphs, int width) {
  const TFont* font = Font();
  auto limit = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  const long long right = static_cast<long long>(x) + width;
  if (bk_mode_ == kBkOpaque)
    FillRect(RectI(x, y, limit(right), limit(static_cast<long long>(y) + font->Height())), bk_colour_);
  const long long baseline = static_cast<long long>(y) + font->Ascent();
  if (bk_mode_ == kBkHalo) {
    const std::uint16_t halo = Rgb565(bk_colour_);
    // In kBkHalo mode each placed glyph must have its halo set, as it is dereferenced unchecked.
    for (const TFont::Placed& g : glyphs)
      BlendGlyph(x + g.x + g.halo->left, baseline + g.y - g.halo->top, *g.halo, halo);
  }
  const std::uint16_t value = Rgb565(text_colour_);
  if (font->Request().underline) {
    const long long top = baseline + std::max(1, font->Descent() / 3);
    FillRect(RectI(x, limit(top), limit(right), limit(top + std::max(1, font->Height() / 14))), text_colour_);
  }
  for (const TFont::Placed& g : glyphs)
    BlendGlyph(x + g.x + g.glyph->left, baseline + g.y - g.glyph->top, *g.glyph, value);
}

// (x, y) is where the text starts at its lower end; it then runs towards smaller y. Only the
// glyphs are painted: background mode and underline play no part.
void Canvas::ExtTextOutUp(int x, int y, const char* text, int n) {
  const TFont* font = Font();
  if (!base_ || !font || !text) return;
  if (n < 0) n = static_cast<int>(std::strlen(text));
  const std::uint16_t value = Rgb565(text_colour_);
  // Along the text is up the screen; down the glyph is right on the screen.
  const long long baseline = static_cast<long long>(x) + font->Ascent();
  std::vector<TFont::Placed> shaped;
  int shaped_width = 0;
  if (font->Shape(text, n, shaped, shaped_width)) {
    for (const TFont::Placed& g : shaped) BlendGlyphUp(baseline + g.y, y, g.x, *g.glyph, value);
    return;
  }
  // The pen measures distance up the screen, so width_ is no limit here and clipping is left to
  // BlendGlyph.
  long long pen = 0;
  for (const char *p = text, *end = text + n; p < end;) {
    const TFont::Glyph& g = font->GetGlyph(TFont::NextChar(p, end));
    BlendGlyphUp(baseline, y, pen, g, value);
    pen += g.advance;
  }
}

void Canvas::BlendGlyphUp(long long baseline, long long y, long long along, const TFont::Glyph& g,
                          std::uint16_t value) {
  // BlendGlyph reads just the size and the coverage, so the other fields of the turned glyph stay
  // as they are.
  TFont::Glyph turned;
  turned.width = g.rows;
  turned.rows = g.width;
  turned.coverage.resize(static_cast<size_t>(g.width) * g.rows);
  // A quarter turn anticlockwise: the last column becomes the first row. For a glyph 3 wide and 2
  // high, turned pixel (0, 0) takes coverage[2], the old top right corner.
  for (int r = 0; r < turned.rows; ++r)
    for (int c = 0; c < turned.width; ++c)
      turned.coverage[static_cast<size_t>(r) * turned.width + c] = g.coverage[static_cast<size_t>(c) * g.width + (g.width - 1 - r)];
  // Column 0 of the glyph ends up as the lowest row, so the top lies width - 1 higher. With y 100,
  // along 10, left 1 and width 5, column 0 is at row 89 and the top at 85.
  BlendGlyph(baseline - g.top, y - along - g.left - (g.width - 1), turned, value);
}

namespace {

// The end of the longest run of whole characters from `pos` (one at least) that
// fits `width`, before `end`.
int Last_Fitting_Char(const TFont& font, const char* text, int pos, int end, int width) {
  int fit = pos;
  for (const char* p = text + pos; p < text + end;) {
    TFont::NextChar(p, text + end);
    const int next = static_cast<int>(p - text);
    // The whole run from `pos` is measured again for each character, not summed. The first
    // character is taken even if too wide, so that the caller moves forward.
    if (fit > pos && font.TextWidth(text + pos, next - pos) > width) break;
    fit = next;
  }
  return fit;
}

}  // namespace

// Lines are byte offsets and lengths into `text`, with the break characters left out. In
// single-line mode they stay in the one line. `n` must already be a real length.
std::vector<TextLine> LayOutText(const TFont& font, const char* text, int n, int width, unsigned format) {
  std::vector<TextLine> lines;
  if (format & kDtSingleLine) {
    lines.push_back({0, n});
    return lines;
  }
  int start = 0;
  // `<=` so that empty text, or text ending in a break, yields a last empty line: "a" and a
  // newline give {0, 1} and {2, 0}.
  while (start <= n) {
    int end = start;
    while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
    int pos = start;
    if (format & kDtWordBreak) {
      while (pos < end) {
        int cut = pos, fit = pos;
        while (cut < end) {
          int next = cut;
          while (next < end && text[next] == ' ') ++next;
          while (next < end && text[next] != ' ') ++next;
          // A word is measured with the blanks before it, and the first is accepted at any width.
          // For "aa bb cc" with room for five equal characters, `fit` goes 2, 5, then 8 is too
          // wide: the line is {0, 5} and the next starts at 6.
          if (fit > pos && font.TextWidth(text + pos, next - pos) > width) break;
          fit = cut = next;
        }
        // Can be true just for a single first word, since each further word was measured before it
        // was accepted. Without kDtBreakWords such a word runs past the width.
        const bool sigue = (format & kDtBreakWords) && font.TextWidth(text + pos, fit - pos) > width;
        if (sigue) fit = Last_Fitting_Char(font, text, pos, fit, width);
        lines.push_back({pos, fit - pos});
        pos = fit;
        // The rest of a broken word starts the next line as it is.
        while (!sigue && pos < end && text[pos] == ' ') ++pos;
      }
      // The wrapping loop adds nothing for an empty line, so it is added here to keep its height.
      if (start == end) lines.push_back({start, 0});
    } else {
      lines.push_back({start, end - start});
    }
    // A carriage return and line feed count as one break; either alone is a break too.
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

// Returns the height of all the lines, also when clipping hides some. With kDtCalcRect nothing is
// drawn and `rect` is resized from its top left corner.
int Canvas::DrawText(const char* text, int n, RectI& rect, unsigned format) {
  const TFont* font = Font();
  if (!font || !text) return 0;
  if (n < 0) n = static_cast<int>(std::strlen(text));
  const std::vector<TextLine> lines = LayOutText(*font, text, n, rect.Width(), format);
  const int line_height = font->Height();
  const int total = line_height * static_cast<int>(lines.size());
  if (format & kDtCalcRect) {
    int widest = 0;
    for (const TextLine& l : lines) widest = std::max(widest, font->TextWidth(text + l.start, l.length));
    rect.right = rect.left + widest;
    rect.bottom = rect.top + total;
    return total;
  }
  int y = rect.top;
  if (format & kDtSingleLine) {
    if (format & kDtVCenter) y = rect.top + (rect.Height() - line_height) / 2;
    else if (format & kDtBottom) y = rect.bottom - line_height;
  }
  const bool clip = !(format & kDtNoClip);
  // ExtTextOut takes no rectangle, so the canvas clip is narrowed for the drawing and put back
  // afterwards. Any exit added between the two must restore it as well.
  const std::vector<RectI> saved_source = clip_source_;
  const bool saved_clipped = clipped_;
  if (clip) {
    std::vector<RectI> limited;
    for (const RectI& c : clipped_ ? clip_source_ : std::vector<RectI>{RectI(0, 0, width_, height_)}) {
      RectI out;
      if (RectI::Intersect(c, rect, out) && out.right > out.left && out.bottom > out.top) limited.push_back(out);
    }
    clip_source_ = limited;
    // Set even when no rectangle is left, because a false clipped_ stands for the whole surface.
    clipped_ = true;
    ResetClipToSurface();
  }
  for (const TextLine& l : lines) {
    const int w = font->TextWidth(text + l.start, l.length);
    int x = rect.left;
    // Each line is aligned by its own width; one wider than the rectangle starts left of it when
    // centred or right aligned.
    if (format & kDtCenter) x = rect.left + (rect.Width() - w) / 2;
    else if (format & kDtRight) x = rect.right - w;
    ExtTextOut(x, y, text + l.start, l.length);
    y += line_height;
  }
  if (clip) {
    clip_source_ = saved_source;
    clipped_ = saved_clipped;
    ResetClipToSurface();
  }
  return total;
}
