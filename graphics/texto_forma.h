#pragma once
// Text that needs shaping: right-to-left scripts (Hebrew, Arabic, Syriac, Thaana),
// the scripts whose letters join or reorder (the Indic scripts, Thai, Lao, Tibetan,
// Myanmar, Khmer, Mongolian) and combining marks. Such text is put in visual order
// with FriBidi (paragraph direction from its first strong character), cut into runs
// of one direction and one font face, and each run shaped with HarfBuzz on its
// FreeType face. Text that needs none of this is drawn character by character as it
// always was, so Latin, Greek, Cyrillic and Chinese names keep their pictures.
//
// Faces are FreeType's, used under the caller's font lock.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <string>
#include <vector>

// Whether any character of the text needs shaping.
bool NeedsShaping(const std::u32string& text);

// One glyph of shaped text: the face and glyph index, its pen position from the
// start of the text (x right, y up) in 1/64 pixel.
struct ShapedGlyph {
  FT_Face face = nullptr;
  unsigned index = 0;
  long x = 0;
  long y = 0;
};

// The text shaped, left to right on the screen; `face_for` gives the face that
// draws a character (null: the first face given). `advance` gets the width in
// 1/64 pixel. Empty when FriBidi or HarfBuzz fail (the caller then draws the
// characters as they stand).
std::vector<ShapedGlyph> ShapeText(const std::u32string& text, const std::function<FT_Face(char32_t)>& face_for,
                                   long& advance);
