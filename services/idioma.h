#pragma once
// Language texts. Every text the user sees comes from the language definition
// file "idioma.def", which holds the texts of all languages side by side in 24
// sections of numbered entries. The language object reads it once for the
// chosen language (or its binary cache, services/idioma_cache.h), expands word
// macros and variant fragments, and answers LanguageText (section, entry).
//
// Texts are 8-bit (Windows-1252). A text used as a format has its "%s" replaced
// as plain text (FormatLanguageText), never handed to printf.
#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "services/fichero.h"
#include "services/shell_hooks.h"


// One entry: the chosen language's text after processing, and its key (the
// entry's title in the file, or a macro name beginning with '%').
class TIdiomaLinea {
 public:
  DString text;
  DString key;
};

// One word macro: a name beginning with '%' and its text.
class TMacroIdiomaDef {
 public:
  DString name;
  DString text;
};

// The line reader of the definition file: lines as the data file class reads
// them (';' comments, blank lines skipped, trailing blanks trimmed, "VOID" is the
// empty text), at most 1,999 characters kept, and an '@' met while leading blanks
// are skipped taken as an escape for the character after it. The line counter
// counts the lines returned.
class TFicheroIdioma : public TFicheroQJX {
 public:
  static constexpr int kMaxLine = 1999;

  // False at the end of the file with nothing read (out is then empty).
  bool ReadLine(DString& out);
  // The next ReadLine returns `line` again (without counting it twice).
  void PushBackLine(const DString& line);
  bool AtEnd() const { return at_end_; }

 private:
  DString pending_;
  bool has_pending_ = false;
  bool at_end_ = false;
};

class TIdiomaSeccion {
 public:
  TIdiomaSeccion(const char* name, char letter);
  virtual ~TIdiomaSeccion();
  TIdiomaSeccion(const TIdiomaSeccion&) = delete;
  TIdiomaSeccion& operator=(const TIdiomaSeccion&) = delete;

  // Reads the section from the file: its header, "numero=", then every entry.
  virtual void Parse(TFicheroIdioma& file, int language, bool allow_new);

  const char* Name() const { return name_; }
  char Letter() const { return letter_; }
  void SetLetter(char letter) { letter_ = letter; }
  int Count() const { return entries_.Count(); }
  // Entry n, null when there is none.
  TIdiomaLinea* Entry(int n) const { return entries_.IsValidIndex(n) ? entries_.At(n) : nullptr; }
  TIdiomaLinea& Append();
  void RemoveAll() { entries_.RemoveAll(); }

 protected:
  // Checks the line "[name]".
  void CheckHeader(TFicheroIdioma& file);
  // Reads entry n: an optional key line, the texts of every language, FINIDIOMA.
  void ReadEntry(TFicheroIdioma& file, TIdiomaLinea& entry, int language);

  VectorP<TIdiomaLinea> entries_{10, 10, true};
  const char* name_;
  char letter_;
};

// The list of languages: "name|code" lines up to FINIDIOMA.
class TIdiomaIdiomas : public TIdiomaSeccion {
 public:
  TIdiomaIdiomas() : TIdiomaSeccion("Idiomas", 'A') {}
  void Parse(TFicheroIdioma& file, int language, bool allow_new) override;
  // The code of the chosen language ("eng" until a load finds one).
  DString code = "eng";
};

// The common button texts, with 17 entries before anything is read.
class TIdiomaWindows : public TIdiomaSeccion {
 public:
  static constexpr int kButtons = 17;
  TIdiomaWindows();
  // Entry i (0..16): OK, Cancel, New, Modify, Close, Copy, Delete, Yes, No, Next,
  // Back, Finish, Stop, Browse, Add, Remove, SelectUnselect.
  const TIdiomaLinea& Button(int i) const { return *buttons_[i]; }

 private:
  TIdiomaLinea* buttons_[kButtons];
};

class TIdiomaDef {
 public:
  static constexpr int kMaxLanguages = 33;
  static constexpr int kCacheVersion = 249;

  // `path`: the definition file ("idioma.def" is looked for in the program's
  // folders); `cache_path`: the cache file (empty: "IDIOMA.FST" in the user folder).
  explicit TIdiomaDef(const char* path, const char* cache_path = "");
  virtual ~TIdiomaDef();
  TIdiomaDef(const TIdiomaDef&) = delete;
  TIdiomaDef& operator=(const TIdiomaDef&) = delete;

  // Registers the sections (again from scratch) and loads the language.
  virtual bool Configure(int language, DString& error);
  // The cache when it fits, else the definition file (then the cache is rewritten;
  // a cache that cannot be written is logged and does not fail the load). A format
  // error of the file (or a text that its macros grow past 32767 characters) is
  // shown through ShowMessage in English (the texts are what cannot be read),
  // captioned "Damaged language file idioma.def", and fails the load with
  // "Error reading file Idioma.DEF".
  virtual bool Load(DString& error, bool allow_new);
  virtual DString LanguageCode() const { return "XX"; }
  virtual void AddWordMacros(std::vector<TMacroIdiomaDef>& macros);

  void RegisterSection(TIdiomaSeccion* section);
  int SectionCount() const { return static_cast<int>(sections_.size()); }
  TIdiomaSeccion* Section(int place) const;
  TIdiomaSeccion* FindSection(const char* name) const;
  TIdiomaIdiomas& Idiomas() { return idiomas_; }

  int LanguageCount() const { return idiomas_.Count(); }
  DString LanguageName(int i) const;
  int LanguageIndex() const { return language_; }
  int TextVariant() const { return variant_; }
  void SetTextVariant(int v) { variant_ = v; }
  // Stores the index and loads again.
  void SetLanguage(int index);

  // The text of entry n of a section: "" for an entry without text, "_???_" for a
  // missing one (logged; the first of the object's life also shown in a box).
  DString Text(const char* section, int n);
  void SetText(const char* section, int n, const char* text);
  // Replaces the first reference in braces: {#} the language index, {K3} entry 3
  // of the section with letter K.
  void ExpandReference(DString& text) const;

  const DString& Path() const { return path_; }
  const DString& CachePath() const { return cache_path_; }
  // The definition file's full path as Load uses it.
  DString DefinitionPath() const;

  // Guards the texts: lookups share it, loads hold it alone.
  std::shared_mutex& Lock() const { return lock_; }

 protected:
  void ApplyMacros();
  void ApplyVariants();
  void ReportMissing(const TIdiomaSeccion* section, const char* name, int n);

  TIdiomaIdiomas idiomas_;
  std::vector<TIdiomaSeccion*> sections_;
  int variant_ = 0;
  std::atomic<int> language_{0};
  DString path_;
  DString cache_path_;
  std::atomic<bool> missing_shown_{false};
  mutable std::shared_mutex lock_;
};

// The program's language object over "idioma.def", with its 24 sections.
class TIdiomaDefGPS : public TIdiomaDef {
 public:
  explicit TIdiomaDefGPS(const char* path = "idioma.def", const char* cache_path = "");
  ~TIdiomaDefGPS() override;
  bool Configure(int language, DString& error) override;
  bool Load(DString& error, bool allow_new) override;
  // "es", "fr", "it", "de" or "ct" for the languages 1, 2, 3, 4 and 8; else "en".
  DString LanguageCode() const override;
  TIdiomaWindows& Windows() { return windows_; }
  // The text of entry 20 of "ZarerADE" after the last load.
  DString GpsText20() const;

 private:
  TIdiomaWindows windows_;
  std::vector<TIdiomaSeccion*> owned_;
  DString gps_text20_;
};

// Texts of binary-cache and definition entries: "%s" replaced by `arg` as plain text.
DString FormatLanguageText(const char* format, const char* arg);

// The program's language object (built on first use, not loaded).
TIdiomaDefGPS& Idioma();
// Entry n of a section of the program's language object.
DString LanguageText(const char* section, int n);
// The same, or `fallback` (unreported) while that entry is not there: before the
// language is loaded and while it is being loaded, when the language file's own
// reader may need the text.
DString LanguageTextOr(const char* section, int n, const char* fallback);
void SetText(const char* section, int n, const char* text);
