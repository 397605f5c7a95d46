#include "graphics/texto_forma.h"

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/shared_library.h"
#include "services/registra.h"

namespace {

// HarfBuzz and FriBidi, with the GLib, PCRE2 and Graphite libraries HarfBuzz
// brings (five shared objects), are loaded when text first needs shaping rather
// than at every start: most runs draw no such text.
struct ShapingLibraries {
  decltype(&::fribidi_get_bidi_types) get_bidi_types = nullptr;
  decltype(&::fribidi_get_bracket_types) get_bracket_types = nullptr;
  decltype(&::fribidi_get_par_embedding_levels_ex) get_par_embedding_levels_ex = nullptr;
  decltype(&::fribidi_get_bidi_type) get_bidi_type = nullptr;
  decltype(&::hb_buffer_create) buffer_create = nullptr;
  decltype(&::hb_buffer_destroy) buffer_destroy = nullptr;
  decltype(&::hb_buffer_add_utf32) buffer_add_utf32 = nullptr;
  decltype(&::hb_buffer_set_direction) buffer_set_direction = nullptr;
  decltype(&::hb_buffer_guess_segment_properties) buffer_guess_segment_properties = nullptr;
  decltype(&::hb_ft_font_create_referenced) ft_font_create_referenced = nullptr;
  decltype(&::hb_ft_font_set_load_flags) ft_font_set_load_flags = nullptr;
  decltype(&::hb_font_destroy) font_destroy = nullptr;
  decltype(&::hb_shape) shape = nullptr;
  decltype(&::hb_buffer_get_glyph_infos) buffer_get_glyph_infos = nullptr;
  decltype(&::hb_buffer_get_glyph_positions) buffer_get_glyph_positions = nullptr;
};

struct LoadedShaping {
  platform::SharedLibrary bidi, harfbuzz;
  ShapingLibraries api;
  bool ready = false;
};

// Loaded by the first call of the process (whichever thread) and kept to its
// end; null when they cannot be used, which the program log says once.
const ShapingLibraries* Shaping() {
  static const LoadedShaping* const loaded = [] {
    auto* l = new LoadedShaping;
    ShapingLibraries& api = l->api;
    std::string why;
    if (l->bidi.OpenSystem("libfribidi.so.0", why) && l->harfbuzz.OpenSystem("libharfbuzz.so.0", why)) {
      using platform::FindFunction;
      FindFunction(l->bidi, "fribidi_get_bidi_types", &api.get_bidi_types, why);
      FindFunction(l->bidi, "fribidi_get_bracket_types", &api.get_bracket_types, why);
      FindFunction(l->bidi, "fribidi_get_par_embedding_levels_ex", &api.get_par_embedding_levels_ex, why);
      FindFunction(l->bidi, "fribidi_get_bidi_type", &api.get_bidi_type, why);
      FindFunction(l->harfbuzz, "hb_buffer_create", &api.buffer_create, why);
      FindFunction(l->harfbuzz, "hb_buffer_destroy", &api.buffer_destroy, why);
      FindFunction(l->harfbuzz, "hb_buffer_add_utf32", &api.buffer_add_utf32, why);
      FindFunction(l->harfbuzz, "hb_buffer_set_direction", &api.buffer_set_direction, why);
      FindFunction(l->harfbuzz, "hb_buffer_guess_segment_properties", &api.buffer_guess_segment_properties, why);
      FindFunction(l->harfbuzz, "hb_ft_font_create_referenced", &api.ft_font_create_referenced, why);
      FindFunction(l->harfbuzz, "hb_ft_font_set_load_flags", &api.ft_font_set_load_flags, why);
      FindFunction(l->harfbuzz, "hb_font_destroy", &api.font_destroy, why);
      FindFunction(l->harfbuzz, "hb_shape", &api.shape, why);
      FindFunction(l->harfbuzz, "hb_buffer_get_glyph_infos", &api.buffer_get_glyph_infos, why);
      FindFunction(l->harfbuzz, "hb_buffer_get_glyph_positions", &api.buffer_get_glyph_positions, why);
      l->ready = why.empty();
      if (!l->ready) why = "no " + why;
    }
    if (!l->ready)
      ProgramLog().Write(
          ("Text shaping not available (right-to-left and joined scripts drawn unshaped): " + why).c_str(), true);
    return l;
  }();
  return loaded->ready ? &loaded->api : nullptr;
}

// Ranges of characters that need shaping or reordering.
bool Shaped(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) ||   // combining diacritical marks
         (c >= 0x0590 && c <= 0x08FF) ||   // Hebrew, Arabic, Syriac, Thaana, NKo ...
         (c >= 0x0900 && c <= 0x0DFF) ||   // Indic scripts
         (c >= 0x0E00 && c <= 0x0FFF) ||   // Thai, Lao, Tibetan
         (c >= 0x1000 && c <= 0x109F) ||   // Myanmar
         (c >= 0x1780 && c <= 0x18AF) ||   // Khmer, Mongolian
         (c >= 0x200C && c <= 0x200F) ||   // joiners and direction marks
         (c >= 0x202A && c <= 0x202E) ||   // embeddings and overrides
         (c >= 0xA8E0 && c <= 0xA8FF) ||   // Devanagari extended
         (c >= 0xFB1D && c <= 0xFDFF) ||   // Hebrew and Arabic presentation forms
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE70 && c <= 0xFEFF);
}

// A run of one embedding level and one face, in logical order.
struct Run {
  size_t start = 0;
  size_t length = 0;
  int level = 0;
  FT_Face face = nullptr;
};

struct HbBuffer {
  explicit HbBuffer(const ShapingLibraries& l) : lib(l), b(l.buffer_create()) {}
  ~HbBuffer() { lib.buffer_destroy(b); }
  HbBuffer(const HbBuffer&) = delete;
  HbBuffer& operator=(const HbBuffer&) = delete;
  const ShapingLibraries& lib;
  hb_buffer_t* b;
};

}  // namespace

bool NeedsShaping(const std::u32string& text) { return std::any_of(text.begin(), text.end(), Shaped); }

std::vector<ShapedGlyph> ShapeText(const std::u32string& text, const std::function<FT_Face(char32_t)>& face_for,
                                   long& advance) {
  advance = 0;
  std::vector<ShapedGlyph> out;
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  if (n == 0) return out;
  const ShapingLibraries* lib = Shaping();
  if (lib == nullptr) return out;
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  lib->get_bidi_types(chars, n, types.data());
  lib->get_bracket_types(chars, n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (lib->get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
    return out;

  // Runs in logical order; a combining mark or joiner stays with the face of its base.
  std::vector<Run> runs;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool mark = i > 0 && (lib->get_bidi_type(chars[i]) == FRIBIDI_TYPE_NSM || text[i] == 0x200C ||
                                text[i] == 0x200D);
    FT_Face face = mark ? runs.back().face : face_for(text[i]);
    if (face == nullptr) return {};
    if (runs.empty() || runs.back().level != levels[i] || runs.back().face != face) runs.push_back({i, 0, levels[i], face});
    ++runs.back().length;
  }
  // Visual order of the runs: from the highest level down to the lowest odd one,
  // every sequence of runs at that level or above is reversed.
  int highest = 0, lowest_odd = 255;
  for (const Run& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2 == 1) lowest_odd = std::min(lowest_odd, r.level);
  }
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
      i = j;
    }
  }

  long pen = 0;
  for (const Run& r : runs) {
    HbBuffer buffer(*lib);
    lib->buffer_add_utf32(buffer.b, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(r.start), static_cast<int>(r.length));
    lib->buffer_set_direction(buffer.b, r.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    lib->buffer_guess_segment_properties(buffer.b);
    std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> font(lib->ft_font_create_referenced(r.face),
                                                                lib->font_destroy);
    lib->ft_font_set_load_flags(font.get(), FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    lib->shape(font.get(), buffer.b, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = lib->buffer_get_glyph_infos(buffer.b, &count);
    const hb_glyph_position_t* pos = lib->buffer_get_glyph_positions(buffer.b, &count);
    // HarfBuzz gives a right-to-left run's glyphs already in visual order.
    for (unsigned g = 0; g < count; ++g) {
      out.push_back({r.face, info[g].codepoint, pen + pos[g].x_offset, static_cast<long>(pos[g].y_offset)});
      pen += pos[g].x_advance;
    }
  }
  advance = pen;
  return out;
}
