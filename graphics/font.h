#pragma once
// Fonts through FreeType. A font is asked for by face name, height and weight the
// way the program always asked for one; every sans-serif face (the program asks
// for "Arial") is drawn with Liberation Sans, monospaced faces with Liberation Mono,
// serif faces with Liberation Serif, found in the system font folders (Debian
// package fonts-liberation2). A character the face lacks is drawn from the font
// fontconfig prefers among those that have it (DejaVu Sans, of fonts-dejavu-core,
// on a plain system), and one no installed font has as a box the size of a capital
// letter. Without Liberation the face fontconfig prefers stands in; without any
// font no text is drawn, and FontsAvailable says why.
//
// Heights follow the old convention: a positive height is the cell height (ascent
// plus descent), a negative one the character (em) height, 0 a default of 13.
// Text is UTF-8; a byte that starts no valid sequence is one character, drawn as
// U+FFFD. Glyphs are kept by code point; a width is the sum of the advances. Names
// in scripts that join, reorder or run right to left are shaped with HarfBuzz and
// ordered with FriBidi first (Shape).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"

struct FontRequest {
  std::string face;
  int height = 0;
  int weight = 0;  // 700 bold; 600 and above draw bold
  bool italic = false;
  bool underline = false;
};

class TFont {
 public:
  // One rendered character: 8-bit coverage rows, placed relative to the pen
  // position on the baseline (left: columns to the right, top: rows above).
  struct Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;
  };

  // The font for a description; fonts of equal files and sizes are shared. Null
  // when no font file could be opened at all.
  static std::shared_ptr<const TFont> Create(const FontRequest& request);
  // Whether the font files are present; `message` gets a clear text when not.
  static bool FontsAvailable(std::string* message = nullptr);

  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const FontRequest& Request() const { return request_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  // The glyph of a character (rendered once, then kept); kInvalidChar gives U+FFFD's.
  const Glyph& GetGlyph(char32_t code) const;
  // The halo of a character: its glyph grown by HaloRadius() pixels on every
  // side (each pixel the greatest coverage within that square), made once and
  // kept, so a label's halo costs one blend a character.
  const Glyph& GetHalo(char32_t code) const;
  int HaloRadius() const { return (Height() + 4) / 8; }
  // Width of the n bytes at text: the shaped width for text that needs shaping,
  // else the sum of the advances of its characters.
  int TextWidth(const char* text, int n) const;
  // A glyph of shaped text with its halo, placed from the pen at the text's start
  // (x right, y down, pixels).
  struct Placed {
    const Glyph* glyph = nullptr;
    const Glyph* halo = nullptr;
    int x = 0;
    int y = 0;
  };
  // Text in a script that needs shaping (graphics/texto_forma.h) shaped and in
  // visual order, kept for the next draw of the same text; false, `out` empty,
  // for text drawn a character at a time.
  bool Shape(const char* text, int n, std::vector<Placed>& out, int& width) const;
  // The character at p (p < end), moving p past it: how text is stepped through
  // to draw or measure it (ASCII without a call).
  static char32_t NextChar(const char*& p, const char* end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      ++p;
      return c;
    }
    return platform::DecodeUtf8(p, end);
  }

  struct Impl;

 private:
  const Glyph& GlyphLocked(char32_t code) const;
  // Shape under the font lock; `out` may be null when only the width is asked.
  bool ShapeLocked(const char* text, int n, std::vector<Placed>* out, int& width) const;
  TFont(const FontRequest& request, std::unique_ptr<Impl> impl);
  FontRequest request_;
  std::unique_ptr<Impl> impl_;
  int ascent_ = 0;
  int descent_ = 0;
};
