#include "graphics/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

#include "core/fatal.h"
#include "platform/codepage.h"

namespace {

const char* const kFontFolders[] = {"/usr/share/fonts/truetype/liberation2/",
                                     "/usr/share/fonts/truetype/liberation/"};
const char* const kFallbackFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kDefaultHeight = 13;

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

const char* StyleOf(const FontRequest& request) {
  const bool bold = request.weight >= 600;
  if (bold && request.italic) return "BoldItalic";
  if (bold) return "Bold";
  return request.italic ? "Italic" : "Regular";
}

FT_Face OpenFace(const std::string& path) {
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), path.c_str(), 0, &face) != 0) return nullptr;
  return face;
}

FT_Face OpenPrimary(const FontRequest& request) {
  for (const char* folder : kFontFolders) {
    if (FT_Face f = OpenFace(std::string(folder) + FamilyOf(request.face) + "-" + StyleOf(request) + ".ttf")) return f;
  }
  return nullptr;
}

FT_Face OpenFallback(const FontRequest& request) {
  const bool bold = request.weight >= 600;
  return OpenFace(std::string(kFallbackFolder) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"));
}

// Sets the em size from a height in the old convention.
void SetHeight(FT_Face face, int height) {
  if (height == 0) height = kDefaultHeight;
  double em = std::abs(height);
  if (height > 0 && face->ascender - face->descender > 0)
    em = height * double(face->units_per_EM) / double(face->ascender - face->descender);
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
}

}  // namespace

struct TFont::Impl {
  FT_Face primary = nullptr;
  FT_Face fallback = nullptr;
  mutable std::array<std::unique_ptr<Glyph>, 256> glyphs;
  ~Impl() {
    if (primary) FT_Done_Face(primary);
    if (fallback) FT_Done_Face(fallback);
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
  impl->fallback = OpenFallback(request);
  if (!impl->primary) std::swap(impl->primary, impl->fallback);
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
  if (impl->fallback) SetHeight(impl->fallback, height);
  FontRequest kept = request;
  kept.height = height;
  std::shared_ptr<const TFont> font(new TFont(kept, std::move(impl)));
  cache[key] = font;
  return font;
}

bool TFont::FontsAvailable(std::string* message) {
  FontRequest plain;
  FT_Face primary = OpenPrimary(plain), fallback = OpenFallback(plain);
  const bool ok = primary != nullptr;
  if (primary) FT_Done_Face(primary);
  if (fallback) FT_Done_Face(fallback);
  if (message) {
    *message = ok ? "" : fallback ? "Liberation Sans not found in /usr/share/fonts/truetype/liberation2 "
                                    "(install fonts-liberation2); text is drawn with DejaVu Sans"
                                  : "No font found: neither Liberation Sans (/usr/share/fonts/truetype/liberation2, "
                                    "package fonts-liberation2) nor DejaVu Sans (/usr/share/fonts/truetype/dejavu, "
                                    "package fonts-dejavu-core); no text is drawn";
  }
  return ok || fallback != nullptr;
}

const TFont::Glyph& TFont::GetGlyph(unsigned char c) const {
  std::lock_guard<std::mutex> guard(FontLock());
  std::unique_ptr<Glyph>& slot = impl_->glyphs[c];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  const FT_ULong code = platform::Cp1252ToUnicode(c);
  FT_Face face = impl_->primary;
  if (FT_Get_Char_Index(face, code) == 0 && impl_->fallback && FT_Get_Char_Index(impl_->fallback, code) != 0)
    face = impl_->fallback;
  if (FT_Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return *slot;
  const FT_GlyphSlot g = face->glyph;
  slot->advance = static_cast<int>((g->advance.x + 32) >> 6);
  slot->left = g->bitmap_left;
  slot->top = g->bitmap_top;
  slot->width = static_cast<int>(g->bitmap.width);
  slot->rows = static_cast<int>(g->bitmap.rows);
  if (g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    slot->coverage.resize(std::size_t(slot->width) * slot->rows);
    for (int y = 0; y < slot->rows; ++y)
      for (int x = 0; x < slot->width; ++x)
        slot->coverage[std::size_t(y) * slot->width + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
  } else {
    slot->width = slot->rows = 0;
  }
  return *slot;
}

int TFont::TextWidth(const char* text, int n) const {
  int width = 0;
  for (int i = 0; i < n; ++i) width += GetGlyph(static_cast<unsigned char>(text[i])).advance;
  return width;
}
