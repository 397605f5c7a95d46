#include "graphics/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/fatal.h"
#include "graphics/font_fallback.h"
#include "graphics/texto_forma.h"

namespace {

const char* const kFontFolders[] = {"/usr/share/fonts/truetype/liberation2/",
                                     "/usr/share/fonts/truetype/liberation/"};
constexpr int kDefaultHeight = 13;
constexpr char32_t kReplacementChar = 0xFFFD;

// FreeType faces are not thread-safe; every use goes through this lock.
std::mutex& FontLock() {
  static std::mutex lock;
  return lock;
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

std::string Lower(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += static_cast<char>(std::tolower(c));
  return out;
}

// The Liberation family standing in for a face name.
const char* FamilyOf(const std::string& face) {
  const std::string f = Lower(face);
  if (f.find("courier") != std::string::npos || f.find("mono") != std::string::npos) return "LiberationMono";
  if (f.find("times") != std::string::npos || f.find("serif") != std::string::npos) return "LiberationSerif";
  return "LiberationSans";
}

// fontconfig's generic family of the same kind.
const char* GenericOf(const std::string& family) {
  if (family == "LiberationMono") return "monospace";
  if (family == "LiberationSerif") return "serif";
  return "sans-serif";
}

bool IsBold(const FontRequest& request) { return request.weight >= 600; }

const char* StyleOf(const FontRequest& request) {
  if (IsBold(request) && request.italic) return "BoldItalic";
  if (IsBold(request)) return "Bold";
  return request.italic ? "Italic" : "Regular";
}

FT_Face OpenFace(const std::string& path, int index = 0) {
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), path.c_str(), index, &face) != 0) return nullptr;
  return face;
}

FT_Face OpenPrimary(const FontRequest& request) {
  for (const char* folder : kFontFolders) {
    if (FT_Face f = OpenFace(std::string(folder) + FamilyOf(request.face) + "-" + StyleOf(request) + ".ttf")) return f;
  }
  return nullptr;
}

// The face fontconfig prefers for the request's kind and style, when Liberation is missing.
FT_Face OpenSubstitute(const FontRequest& request, FontFile* file = nullptr) {
  FontFile found;
  if (!FindFamilyFont(GenericOf(FamilyOf(request.face)), IsBold(request), request.italic, found)) return nullptr;
  if (file) *file = found;
  return OpenFace(found.path, found.index);
}

// Sets the em size from a height in the old convention.
void SetHeight(FT_Face face, int height) {
  if (height == 0) height = kDefaultHeight;
  double em = std::abs(height);
  if (height > 0 && face->ascender - face->descender > 0)
    em = height * double(face->units_per_EM) / double(face->ascender - face->descender);
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
}

// Copies the glyph FreeType just rendered into `out`.
bool Copy(FT_Face face, TFont::Glyph& out) {
  const FT_GlyphSlot g = face->glyph;
  out.advance = static_cast<int>((g->advance.x + 32) >> 6);
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return true;  // drawn as a space of its width
  out.width = static_cast<int>(g->bitmap.width);
  out.rows = static_cast<int>(g->bitmap.rows);
  out.coverage.resize(std::size_t(out.width) * out.rows);
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.width; ++x)
      out.coverage[std::size_t(y) * out.width + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
  return true;
}

// Renders a character of a face that has it; false when FreeType cannot.
bool Render(FT_Face face, char32_t code, TFont::Glyph& out) {
  if (FT_Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  return Copy(face, out);
}

// Renders a glyph of a face by its index (what shaping gives).
bool RenderIndex(FT_Face face, unsigned index, TFont::Glyph& out) {
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  return Copy(face, out);
}

// Whether the bytes may hold text that needs shaping: ASCII never does.
bool MayNeedShaping(const char* text, int n) {
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
  return false;
}

// Shaped texts kept per font; beyond this many the store starts anew.
constexpr size_t kShapedKept = 1024;

// The mark of a character no font has: the outline of a box the size of the face's
// capital H, so a name in a script nobody installed still shows how many
// characters it has.
TFont::Glyph Box(FT_Face face, int ascent) {
  TFont::Glyph box;
  if (FT_Get_Char_Index(face, 'H') == 0 || !Render(face, 'H', box) || box.rows < 3 || box.width < 3) {
    box.rows = std::max(3, ascent * 2 / 3);
    box.width = std::max(3, box.rows * 3 / 4);
    box.left = 1;
    box.top = box.rows;
    box.advance = box.width + 2;
  }
  const int stroke = std::max(1, box.rows / 10);
  box.coverage.assign(std::size_t(box.width) * box.rows, 0);
  for (int y = 0; y < box.rows; ++y)
    for (int x = 0; x < box.width; ++x)
      if (y < stroke || y >= box.rows - stroke || x < stroke || x >= box.width - stroke)
        box.coverage[std::size_t(y) * box.width + x] = 255;
  return box;
}

}  // namespace

struct TFont::Impl {
  // Glyphs by code point: a page of 256 for each block of the Basic Multilingual
  // Plane that was drawn from (Latin-1, Greek and Cyrillic are one look-up each),
  // a map for the planes above.
  using Page = std::array<std::unique_ptr<Glyph>, 256>;
  FT_Face primary = nullptr;
  mutable std::array<std::unique_ptr<Page>, 256> pages;
  mutable std::unordered_map<char32_t, std::unique_ptr<Glyph>> astral;
  // The faces of other fonts this font drew characters from, opened at its size.
  mutable std::map<std::pair<std::string, int>, FT_Face> fallbacks;
  mutable std::unique_ptr<Glyph> box;
  mutable std::unordered_map<char32_t, std::unique_ptr<Glyph>> halos;
  // Glyphs and halos of shaped text, by face and glyph index.
  mutable std::map<std::pair<FT_Face, unsigned>, std::pair<std::unique_ptr<Glyph>, std::unique_ptr<Glyph>>> indexed;
  // Shaped texts (empty for text drawn a character at a time) and their widths.
  mutable std::unordered_map<std::string, std::pair<std::vector<Placed>, int>> shaped;
  ~Impl() {
    if (primary) FT_Done_Face(primary);
    for (auto& [file, face] : fallbacks)
      if (face) FT_Done_Face(face);
  }
  std::unique_ptr<Glyph>& Slot(char32_t code) const {
    if (code >= 0x10000) return astral[code];
    std::unique_ptr<Page>& page = pages[code >> 8];
    if (!page) page = std::make_unique<Page>();
    return (*page)[code & 0xFF];
  }
  // The face of the preferred font that has the character, at the font's size; null
  // when no font has it.
  FT_Face FallbackFor(char32_t code, const FontRequest& request) const {
    FontFile file;
    if (!FindFallbackFont(GenericOf(FamilyOf(request.face)), IsBold(request), request.italic, code, file))
      return nullptr;
    FT_Face& face = fallbacks[{file.path, file.index}];
    if (!face && (face = OpenFace(file.path, file.index)) != nullptr) SetHeight(face, request.height);
    return face;
  }
};

TFont::TFont(const FontRequest& request, std::unique_ptr<Impl> impl) : request_(request), impl_(std::move(impl)) {
  const FT_Face face = impl_->primary;
  if (request_.height > 0 && face->ascender - face->descender > 0) {
    // A cell height is kept exactly, split in the font's proportions.
    ascent_ = static_cast<int>(std::lround(request_.height * double(face->ascender) / (face->ascender - face->descender)));
    descent_ = request_.height - ascent_;
  } else {
    ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  }
}

TFont::~TFont() = default;

std::shared_ptr<const TFont> TFont::Create(const FontRequest& request) {
  std::lock_guard<std::mutex> guard(FontLock());
  // Fonts are kept for the life of the process: the program uses a handful of sizes.
  static std::map<std::tuple<std::string, std::string, int, bool>, std::shared_ptr<const TFont>> cache;
  const int height = request.height == 0 ? kDefaultHeight : request.height;
  const auto key = std::make_tuple(std::string(FamilyOf(request.face)), std::string(StyleOf(request)), height, request.underline);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto impl = std::make_unique<Impl>();
  impl->primary = OpenPrimary(request);
  if (!impl->primary) impl->primary = OpenSubstitute(request);
  if (!impl->primary) {
    static bool told = false;
    if (!told) {
      std::string message;
      FontsAvailable(&message);
      WriteProgramLog(message.c_str());
      told = true;
    }
    return nullptr;
  }
  SetHeight(impl->primary, height);
  FontRequest kept = request;
  kept.height = height;
  std::shared_ptr<const TFont> font(new TFont(kept, std::move(impl)));
  cache[key] = font;
  return font;
}

bool TFont::FontsAvailable(std::string* message) {
  const FontRequest plain;
  FontFile substitute;
  FT_Face primary = OpenPrimary(plain);
  FT_Face other = primary ? nullptr : OpenSubstitute(plain, &substitute);
  const bool ok = primary != nullptr || other != nullptr;
  if (primary) FT_Done_Face(primary);
  if (other) FT_Done_Face(other);
  if (message) {
    *message = primary ? ""
               : other ? "Liberation Sans not found in /usr/share/fonts/truetype/liberation2 "
                         "(install fonts-liberation2); text is drawn with " + substitute.path
                       : "No font found: neither Liberation Sans (/usr/share/fonts/truetype/liberation2, "
                         "package fonts-liberation2) nor any font fontconfig knows (fonts-dejavu-core); "
                         "no text is drawn";
  }
  return ok;
}

const TFont::Glyph& TFont::GetGlyph(char32_t code) const {
  std::lock_guard<std::mutex> guard(FontLock());
  return GlyphLocked(code);
}

const TFont::Glyph& TFont::GlyphLocked(char32_t code) const {
  if (code > 0x10FFFF) code = kReplacementChar;
  std::unique_ptr<Glyph>& slot = impl_->Slot(code);
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  FT_Face face = impl_->primary;
  if (FT_Get_Char_Index(face, code) == 0) face = impl_->FallbackFor(code, request_);
  if (face && Render(face, code, *slot)) return *slot;
  if (!impl_->box) impl_->box = std::make_unique<Glyph>(Box(impl_->primary, ascent_));
  *slot = *impl_->box;
  return *slot;
}

namespace {

// Square dilation of a glyph's coverage by r, as two passes of a running maximum.
TFont::Glyph Grown(const TFont::Glyph& g, int r) {
  TFont::Glyph h;
  h.left = g.left - r;
  h.top = g.top + r;
  h.advance = g.advance;
  if (g.width <= 0 || g.rows <= 0) return h;
  h.width = g.width + 2 * r;
  h.rows = g.rows + 2 * r;
  std::vector<std::uint8_t> across(static_cast<size_t>(h.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    const std::uint8_t* in = g.coverage.data() + static_cast<size_t>(y) * g.width;
    std::uint8_t* out = across.data() + static_cast<size_t>(y) * h.width;
    for (int x = 0; x < h.width; ++x) {
      std::uint8_t m = 0;
      for (int k = std::max(0, x - 2 * r), e = std::min(g.width - 1, x); k <= e; ++k) m = std::max(m, in[k]);
      out[x] = m;
    }
  }
  h.coverage.assign(static_cast<size_t>(h.width) * h.rows, 0);
  for (int y = 0; y < h.rows; ++y) {
    std::uint8_t* out = h.coverage.data() + static_cast<size_t>(y) * h.width;
    for (int k = std::max(0, y - 2 * r), e = std::min(g.rows - 1, y); k <= e; ++k) {
      const std::uint8_t* in = across.data() + static_cast<size_t>(k) * h.width;
      for (int x = 0; x < h.width; ++x) out[x] = std::max(out[x], in[x]);
    }
  }
  // A pixel half covered is covered: the halo's edge stays soft but the halo
  // under a thin stroke is as solid as under a thick one.
  for (std::uint8_t& v : h.coverage) v = static_cast<std::uint8_t>(std::min(255, 2 * v));
  return h;
}

}  // namespace

const TFont::Glyph& TFont::GetHalo(char32_t code) const {
  std::lock_guard<std::mutex> guard(FontLock());
  std::unique_ptr<Glyph>& slot = impl_->halos[code];
  if (!slot) slot = std::make_unique<Glyph>(Grown(GlyphLocked(code), HaloRadius()));
  return *slot;
}

int TFont::TextWidth(const char* text, int n) const {
  std::lock_guard<std::mutex> guard(FontLock());
  int width = 0;
  if (ShapeLocked(text, n, nullptr, width)) return width;
  for (const char *p = text, *end = text + n; p < end;) width += GlyphLocked(NextChar(p, end)).advance;
  return width;
}

bool TFont::Shape(const char* text, int n, std::vector<Placed>& out, int& width) const {
  out.clear();
  std::lock_guard<std::mutex> guard(FontLock());
  return ShapeLocked(text, n, &out, width);
}

bool TFont::ShapeLocked(const char* text, int n, std::vector<Placed>* out, int& width) const {
  if (!MayNeedShaping(text, n)) return false;
  std::string key(text, static_cast<size_t>(n));
  auto found = impl_->shaped.find(key);
  if (found == impl_->shaped.end()) {
    if (impl_->shaped.size() >= kShapedKept) impl_->shaped.clear();
    std::u32string chars;
    for (const char *p = text, *end = text + n; p < end;) chars += NextChar(p, end);
    std::pair<std::vector<Placed>, int> entry{{}, 0};
    long advance = 0;
    const std::vector<ShapedGlyph> glyphs =
        NeedsShaping(chars) ? ShapeText(chars,
                                        [this](char32_t c) {
                                          if (FT_Get_Char_Index(impl_->primary, c) != 0) return impl_->primary;
                                          FT_Face f = impl_->FallbackFor(c, request_);
                                          return f != nullptr ? f : impl_->primary;
                                        },
                                        advance)
                            : std::vector<ShapedGlyph>();
    for (const ShapedGlyph& g : glyphs) {
      auto& slot = impl_->indexed[{g.face, g.index}];
      if (!slot.first) {
        slot.first = std::make_unique<Glyph>();
        if (!RenderIndex(g.face, g.index, *slot.first)) *slot.first = Glyph();
        slot.second = std::make_unique<Glyph>(Grown(*slot.first, HaloRadius()));
      }
      entry.first.push_back({slot.first.get(), slot.second.get(), static_cast<int>((g.x + 32) >> 6),
                             -static_cast<int>((g.y + 32) >> 6)});
    }
    entry.second = static_cast<int>((advance + 32) >> 6);
    found = impl_->shaped.emplace(std::move(key), std::move(entry)).first;
  }
  if (found->second.first.empty()) return false;
  width = found->second.second;
  if (out != nullptr) *out = found->second.first;
  return true;
}
