/*
 * Stores the finished texts of all sections in a binary file and reads them back while nothing
 * they depend on has changed. The file holds six numbers (version, time, zero, language, size,
 * variant), then for each section a count with its text and key pairs, and a closing mark. Reader
 * and writer must keep the same order. Neither locks: Load calls both while it holds the lock
 * alone.
 */
#include "services/idioma_cache.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

constexpr char kMark[] = "3.141592";

// Both values are cut to 32 bits, which is enough because they are only compared for equality with
// values cut the same way.
struct DefinitionStamp {
  int32_t size = 0;
  int32_t time = 0;
};

DefinitionStamp StampOf(const TIdiomaDef& language) {
  // A missing file, or a folder of that name, leaves the stamp at zero.
  DefinitionStamp stamp;
  platform::FileStatus st;
  if (platform::GetFileStatus(language.DefinitionPath().Text(), &st) && !st.is_folder) {
    stamp.size = static_cast<int32_t>(st.size);
    stamp.time = static_cast<int32_t>(static_cast<uint32_t>(st.mtime));
  }
  return stamp;
}

bool IsUtf8(const DString& text) {
  return platform::IsValidUtf8(std::string_view(text.Text(), static_cast<size_t>(text.Length())));
}

bool WriteCounted(TFicheroQJX& file, const DString& text) {
  const int n = text.Length();
  // The length must fit an int16: "&No" is written as 3 and then four bytes, the NUL included.
  if (n > 32767) return false;
  file.WriteShort(static_cast<int16_t>(n));
  return file.WriteBlock(text.Text(), n + 1);  // the text and its NUL
}

// Reads an int16 length, that many bytes and a NUL; false when the file is short
// or the length cannot be right.
bool ReadCounted(TFicheroQJX& file, DString& out) {
  // Starting from -1 means a length that was not read is refused like a negative one.
  int16_t n = -1;
  file.ReadShort(n);
  if (file.HasError() || n < 0) return false;
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  if (!file.ReadBlock(buf.data(), n + 1) || buf[n] != '\0') return false;
  out.Assign(buf.data());
  // A NUL inside the text betrays damage: with length 5 and a NUL at index 2, strlen gives 2 and
  // the text is refused.
  return static_cast<int>(std::strlen(buf.data())) == n;
}

}  // namespace

bool WriteFstCache(const TIdiomaDef& language, DString& error) {
  const DefinitionStamp stamp = StampOf(language);
  TFicheroQJX file;
  bool ok = file.Abre(language.CachePath(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave);
  if (ok) {
    file.WriteInt(TIdiomaDef::kCacheVersion).WriteInt(stamp.time).WriteInt(0);
    file.WriteInt(language.LanguageIndex()).WriteInt(stamp.size).WriteInt(language.TextVariant());
    for (int s = 0; ok && s < language.SectionCount(); ++s) {
      const TIdiomaSeccion* section = language.Section(s);
      if (section->Count() > 32767) ok = false;
      file.WriteShort(static_cast<int16_t>(section->Count()));
      for (int n = 0; ok && n < section->Count(); ++n) {
        const TIdiomaLinea* e = section->Entry(n);
        const DString empty;
        ok = WriteCounted(file, e ? e->text : empty) && WriteCounted(file, e ? e->key : empty);
      }
    }
    ok = ok && WriteCounted(file, kMark) && !file.HasError();
    // Has to come before Close, so that a half-written cache is given up and not completed.
    if (!ok) file.AbandonSave();
    // Close stands first in the condition so that it runs even after a failure.
    ok = file.Close() && ok;
  }
  if (!ok) error = "Error creating file IDIOMA.FST";
  return ok;
}

bool ReadFstCache(TIdiomaDef& language, bool definition_missing) {
  TFicheroQJX file;
  if (!file.Abre(language.CachePath(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) return false;
  int32_t header[6] = {};
  for (int32_t& v : header) file.ReadInt32(v);
  if (file.HasError() || header[0] != TIdiomaDef::kCacheVersion) return false;
  // Without a definition file there is nothing to build from, so a cache of the right version is
  // taken whatever its stamp, language or variant.
  if (!definition_missing) {
    const DefinitionStamp stamp = StampOf(language);
    if (header[1] != stamp.time || header[3] != language.LanguageIndex() || header[4] != stamp.size ||
        header[5] != language.TextVariant())
      return false;
  }
  // Everything is read first, so that a damaged cache changes no text.
  std::vector<std::vector<TIdiomaLinea>> cached(static_cast<size_t>(language.SectionCount()));
  for (auto& entries : cached) {
    int16_t count = -1;
    file.ReadShort(count);
    if (file.HasError() || count < 0) return false;
    entries.resize(static_cast<size_t>(count));
    // A cache that an older program wrote holds its texts in the code page of
    // the definition file: built again from the definition.
    for (TIdiomaLinea& e : entries)
      if (!ReadCounted(file, e.text) || !ReadCounted(file, e.key) || !IsUtf8(e.text) || !IsUtf8(e.key)) return false;
  }
  DString mark;
  // The mark is written last, so finding it here shows that the sections before it were read in
  // step.
  if (!ReadCounted(file, mark) || mark != kMark) return false;
  for (size_t s = 0; s < cached.size(); ++s) {
    TIdiomaSeccion* section = language.Section(static_cast<int>(s));
    for (size_t n = 0; n < cached[s].size(); ++n) {
      while (section->Count() <= static_cast<int>(n)) section->Append();
      // Existing entries are overwritten, not replaced, which keeps the button pointers of the
      // Windows section valid.
      TIdiomaLinea* e = section->Entry(static_cast<int>(n));
      e->text = cached[s][n].text;
      e->key = cached[s][n].key;
    }
  }
  LogGlobal("FAST LEIDO OK!!");
  return true;
}
