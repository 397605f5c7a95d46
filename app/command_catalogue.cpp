#include "app/command_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <shared_mutex>

#include "services/idioma.h"

namespace {

// One piece of a caption: a fixed text, entry n of a language section, or the
// entry of a section whose key is a given text.
struct CaptionPart {
  enum Kind : uint8_t { kNone, kFixed, kEntry, kKeyed };
  Kind kind = kNone;
  const char* text = nullptr;  // the fixed text, or the section's name
  int entry = 0;
  const char* key = nullptr;
};

struct CatalogueEntry {
  int32_t id;
  int16_t icon;
  bool capitalized;
  CaptionPart parts[3];
  CommandPlace place;
  const char* note;
  const char* name;
};

// Ids whose captions the program makes at run time (the recent files).
struct CatalogueRange {
  int32_t first, last;
  const char* name;
  CommandPlace place;
  const char* note;
};

#include "command_catalogue_table.inc"

const CatalogueRange* FindRange(int id) {
  for (const CatalogueRange& r : kRanges)
    if (id >= r.first && id <= r.last) return &r;
  return nullptr;
}

const CatalogueEntry* Find(int id) {
  const auto* end = std::end(kCatalogue);
  const auto* e = std::lower_bound(std::begin(kCatalogue), end, id,
                                   [](const CatalogueEntry& a, int b) { return a.id < b; });
  return e != end && e->id == id ? e : nullptr;
}

// The text of the section's entry whose key is `key`; empty when none has it.
DString KeyedText(TIdiomaDef& language, const char* section, const char* key) {
  const TIdiomaSeccion* s = language.FindSection(section);
  if (s == nullptr) return DString();
  std::shared_lock<std::shared_mutex> lock(language.Lock());
  for (int i = 0; i < s->Count(); ++i)
    if (const TIdiomaLinea* e = s->Entry(i); e && std::strcmp(e->key.Text(), key) == 0) return e->text;
  return DString();
}

void AppendPart(TIdiomaDef& language, const CaptionPart& part, DString& text) {
  switch (part.kind) {
    case CaptionPart::kFixed:
      text += part.text;
      break;
    case CaptionPart::kEntry:
      text += language.Text(part.text, part.entry);
      break;
    case CaptionPart::kKeyed:
      text += KeyedText(language, part.text, part.key);
      break;
    case CaptionPart::kNone:
      break;
  }
}

}  // namespace

void CommandCaption(int id, DString& text) { CommandCaption(id, text, Idioma()); }

void CommandCaption(int id, DString& text, TIdiomaDef& language) {
  if (const CatalogueEntry* e = Find(id)) {
    for (const CaptionPart& part : e->parts) AppendPart(language, part, text);
    if (e->capitalized) text.Capitalize();
  }
  // A doubled mark is a literal '&' in a text that keeps all of them.
  if (!text.IsEmpty() && std::strstr(text.Text(), "&&") == nullptr) text.RemoveAllChar('&');
  if (text.IsEmpty()) text = "!!!!";
}

int CommandIcon(int id) {
  const CatalogueEntry* e = Find(id);
  return e ? e->icon : -1;
}

bool CommandInCatalogue(int id) { return Find(id) != nullptr; }

CommandPlace CommandPlaceOf(int id, const char** note) {
  const CatalogueEntry* e = Find(id);
  const CatalogueRange* r = e ? nullptr : FindRange(id);
  if (note != nullptr) *note = e ? e->note : r ? r->note : nullptr;
  return e ? e->place : r ? r->place : CommandPlace::kListed;
}

const char* CommandName(int id) {
  if (const CatalogueEntry* e = Find(id)) return e->name;
  const CatalogueRange* r = FindRange(id);
  return r ? r->name : nullptr;
}

bool CommandInRange(int id) { return FindRange(id) != nullptr; }

bool CommandRunByWindow(int id) { return std::find(std::begin(kWindowIds), std::end(kWindowIds), id) != std::end(kWindowIds); }

std::vector<int> CatalogueIds() {
  std::vector<int> ids;
  for (const CatalogueEntry& e : kCatalogue) ids.push_back(e.id);
  return ids;
}
