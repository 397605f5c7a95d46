#pragma once
// Fonts through FreeType. A font is asked for by face name, height and weight the
// way the program always asked for one; every sans-serif face (the program asks
// for "Arial") is drawn with Liberation Sans, monospaced faces with Liberation Mono,
// serif faces with Liberation Serif, and characters those lack with DejaVu Sans.
// The font files are found at run time in the system font folders (Debian packages
// fonts-liberation2 and fonts-dejavu-core); without them no text is drawn, and
// FontsAvailable says why.
//
// Heights follow the old convention: a positive height is the cell height (ascent
// plus descent), a negative one the character (em) height, 0 a default of 13.
// Text is the program's 8-bit Windows-1252 text; each byte is one character.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // The glyph of a Windows-1252 byte (rendered once, then kept).
  const Glyph& GetGlyph(unsigned char c) const;
  // Sum of the advances of the first n bytes.
  int TextWidth(const char* text, int n) const;

  struct Impl;

 private:
  TFont(const FontRequest& request, std::unique_ptr<Impl> impl);
  FontRequest request_;
  std::unique_ptr<Impl> impl_;
  int ascent_ = 0;
  int descent_ = 0;
};
