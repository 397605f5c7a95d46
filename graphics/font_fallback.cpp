/*
 * Turns a generic family and style into an ordered list of font files and answers both lookups
 * from it. A lookup takes the lock, gets the list through FontsFor, which has SortedFonts build it
 * on first use, then takes the front entry or the first whose character set holds the code. An
 * empty list is kept like any other, so a failed query is not repeated.
 */
#include "graphics/font_fallback.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

struct Candidate {
  FontFile file;
  FcCharSet* characters = nullptr;  // a reference of our own, kept for the process
};

using StyleKey = std::tuple<std::string, bool, bool>;

// The usable fonts in fontconfig's order for one family and style.
std::vector<Candidate> SortedFonts(const StyleKey& key) {
  std::vector<Candidate> fonts;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return fonts;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::get<0>(key).c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, std::get<1>(key) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, std::get<2>(key) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions must come before FcFontSort: this one applies the configured rules, such as
  // family aliases, the next fills in properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (set == nullptr) return fonts;
  for (int i = 0; i < set->nfont; ++i) {
    const FcPattern* font = set->fonts[i];
    FcChar8* path = nullptr;
    FcCharSet* characters = nullptr;
    FcBool scalable = FcFalse, colour = FcFalse;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch ||
        FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch)
      continue;
    // A property the font lacks keeps its default: without FC_SCALABLE it is skipped, without
    // FC_COLOR it can stay.
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(font, FC_COLOR, 0, &colour);
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if (!scalable || colour) continue;
    // The path and character set belong to the font set destroyed below, so the path is copied and
    // the character set gets its own reference.
    fonts.push_back({{reinterpret_cast<const char*>(path), index}, FcCharSetCopy(characters)});
  }
  FcFontSetDestroy(set);
  return fonts;
}

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// The sorted fonts of a family and style, asked of fontconfig on first use.
const std::vector<Candidate>& FontsFor(const char* generic, bool bold, bool italic) {
  // Callers must hold Lock(). Map entries do not move when others are added, so returned
  // references stay valid.
  static std::map<StyleKey, std::vector<Candidate>> orders;
  const StyleKey key(generic, bold, italic);
  auto it = orders.find(key);
  if (it == orders.end()) it = orders.emplace(key, SortedFonts(key)).first;
  return it->second;
}

}  // namespace

bool FindFamilyFont(const char* generic, bool bold, bool italic, FontFile& out) {
  std::lock_guard<std::mutex> guard(Lock());
  const std::vector<Candidate>& fonts = FontsFor(generic, bold, italic);
  if (fonts.empty()) return false;
  out = fonts.front().file;
  return true;
}

bool FindFallbackFont(const char* generic, bool bold, bool italic, char32_t code, FontFile& out) {
  std::lock_guard<std::mutex> guard(Lock());
  for (const Candidate& c : FontsFor(generic, bold, italic)) {
    if (FcCharSetHasChar(c.characters, code)) {
      out = c.file;
      return true;
    }
  }
  return false;
}
