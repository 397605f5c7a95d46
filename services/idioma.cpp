/*
 * Fills the registered sections with the texts of one language and answers lookups by section name
 * and entry number. Load takes the lock alone and tries the binary cache; when that is refused,
 * the sections parse the definition file one after another in registration order, macros and
 * variants are worked into the texts, and the cache is rewritten. Text lookups share the lock and
 * return copies, so a later load cannot pull a text from under its caller. The sections have to be
 * registered before a lookup can find anything.
 */
#include "services/idioma.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "core/filenames.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "services/idioma_cache.h"
#include "services/registra.h"

// ---- Message function ----

DString FormatLanguageText(const char* format, const char* arg) {
  DString out(format);
  // Only the first %s is replaced, and the search comes before arg goes in, so a %s inside arg
  // stays as it is. "Delete %s?" with "a.txt" has at = 7 and joins "Delete ", "a.txt" and "?".
  const int at = out.FindText("%s");
  if (at >= 0) {
    DString rest = out.Substring(at + 2, out.Length());
    out = out.Substring(0, at);
    out.Append(arg);
    out.Append(rest);
  }
  return out;
}

// ---- The line reader ----

bool TFicheroIdioma::ReadLine(DString& out) {
  // A line handed back comes out before anything new is read and skips the counter, which counted
  // it the first time.
  if (has_pending_) {
    has_pending_ = false;
    out = pending_;
    return true;
  }
  out.Clear();
  int c;
  // Leading blanks, line ends and comment lines; '@' takes the next character as it is.
  for (;;) {
    c = GetChar();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0) continue;
    if (c == ';') {
      while (c != -1 && c != '\n' && c != '\r') c = GetChar();
      if (c == -1) break;
      continue;
    }
    // The escape works only at the first character: "@;abc" gives a line starting with ';' instead
    // of a comment. Further on, '@' is an ordinary character and ';' starts a comment even between
    // quotes.
    if (c == '@') c = GetChar();
    break;
  }
  if (c == -1) {
    at_end_ = true;
    return false;
  }
  std::string line(1, static_cast<char>(c));
  bool cut = false;
  for (;;) {
    c = GetChar();
    if (c == -1 || c == '\r' || c == '\n' || c == 0) break;
    if (c == ';') {
      while (c != -1 && c != '\n' && c != '\r') c = GetChar();
      break;
    }
    // Bytes past the limit are read and dropped, so the next call starts at the next line and not
    // in the middle of this one.
    if (static_cast<int>(line.size()) < kMaxLine) line += static_cast<char>(c);
    else cut = true;
  }
  // A last line without a line end still counts: at_end_ is set, yet the call returns true.
  if (c == -1) at_end_ = true;
  // A line cut at the length keeps whole characters.
  if (cut) line.resize(platform::Utf8WholePrefix(line.data(), line.size()));
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  line.resize(end);
  // The quotes are still on the line here, so only a bare VOID becomes the empty text; in quotes
  // it is an ordinary text.
  if (line == "VOID") line.clear();
  out.Assign(line.c_str());
  SetLineCounter(LineCounter() + 1);
  return true;
}

void TFicheroIdioma::PushBackLine(const DString& line) {
  // There is a single slot: a second line pushed back before the next ReadLine would replace the
  // first.
  pending_ = line;
  has_pending_ = true;
}

// ---- Sections ----

namespace {

// A format error of the definition file: fatal to the load, received by Load,
// which shows it captioned by its kind (a composed text or a fixed one).
class TXErrorIdioma : public TXErrorFatal {
 public:
  // Only the pointer to the caption is kept, so it must outlive the handler, as a constant string
  // does.
  TXErrorIdioma(const char* message, const char* caption) noexcept
      : TXErrorFatal(message), caption_(caption) {}
  const char* Caption() const noexcept { return caption_; }

 private:
  const char* caption_;
};

// In English: the texts of the language file are what cannot be read.
constexpr const char* kCaptionDamaged = "Damaged language file idioma.def";

// The parsing code relies on this not returning: after a failed check it goes straight on as if
// the condition held, for example reading parts[1].
[[noreturn]] void FormatError(const DString& message) { throw TXErrorIdioma(message.Text(), kCaptionDamaged); }

// The longest text an entry may have: the cache stores lengths in 16 bits.
constexpr size_t kMaxText = 32767;

// The length of `text` once every `name` in it is replaced by `by`.
size_t ExpandedLength(const DString& text, const DString& name, const DString& by) {
  // Counting first tells the size without building the text: ten characters with one two-character
  // name replaced by five give 10 + 5 - 2 = 13. The name must not be empty, or the search would
  // not advance.
  const std::string_view view(text.Text(), static_cast<size_t>(text.Length()));
  const std::string_view what(name.Text(), static_cast<size_t>(name.Length()));
  size_t count = 0;
  for (size_t at = view.find(what); at != std::string_view::npos; at = view.find(what, at + what.size())) ++count;
  return view.size() + count * static_cast<size_t>(by.Length()) - count * what.size();
}

DString Quoted(const char* before, const DString& middle, const char* after) {
  DString out(before);
  out.Append(middle);
  out.Append(after);
  return out;
}

}  // namespace

TIdiomaSeccion::TIdiomaSeccion(const char* name, char letter) : name_(name), letter_(letter) {}

TIdiomaSeccion::~TIdiomaSeccion() = default;

TIdiomaLinea& TIdiomaSeccion::Append() { return *entries_.InsertNew(); }

void TIdiomaSeccion::CheckHeader(TFicheroIdioma& file) {
  DString line;
  // The result needs no test: at the end of the file the line is empty and cannot equal "[name]",
  // so a missing section ends as a format error.
  file.ReadLine(line);
  DString expected("[");
  expected.Append(name_);
  expected.AppendChar(']');
  if (line != expected) {
    FormatError(Quoted("The line '", line, "' stands where the section ") + expected + " should start");
  }
}

void TIdiomaSeccion::Parse(TFicheroIdioma& file, int language, bool allow_new) {
  CheckHeader(file);
  DString line;
  file.ReadLine(line);
  Vector<DString> parts;
  SplitFields(line.Text(), "=", parts, 2);
  if (parts.Count() < 1 || parts[0] != "numero")
    FormatError(Quoted("The line '", line, "' stands where the section [") + name_ + "] should give its count, numero=");
  if (parts.Count() < 2) FormatError(Quoted("The section [", name_, "] gives no count after numero="));
  const int number = parts[1].ToInt();
  // Entries are added as they are read, so that a count the file cannot back
  // (a damaged file) ends at its first missing entry instead of allocating them all.
  for (int n = 0; n < entries_.Count() || n < number; ++n) {
    // The loop runs to the larger of the two counts. Entries already there are refilled in place:
    // with 17 present, numero=20 appends three, while numero=10 still reads 17.
    if (n >= entries_.Count()) {
      if (!allow_new)
        FormatError(Quoted("The section [", name_, "] has more texts than when the program started: start it again"));
      Append();
    }
    ReadEntry(file, *entries_.At(n), language);
  }
}

void TIdiomaSeccion::ReadEntry(TFicheroIdioma& file, TIdiomaLinea& entry, int language) {
  DString line;
  file.ReadLine(line);
  // A line that opens with a quote is already the first text: the entry has no key line, and the
  // line goes back for the loop below.
  if (line.CharAt(0) == '"') {
    file.PushBackLine(line);
  } else {
    const int eq = line.FindChar('=');
    const DString key = eq >= 0 ? line.Substring(0, eq) : line;
    if (eq == 0) FormatError(Quoted("A key in the section [", name_, "] starts with '='"));
    // The first key read is kept and later loads must find the same one, which catches entries
    // that have shifted. The Windows entries get their keys in the constructor, so they are
    // checked from the first load on.
    if (entry.key.IsEmpty()) {
      entry.key = key;
    } else if (entry.key != key) {
      FormatError(Quoted("The key '", key, "' stands where the key ") + entry.key + " should be");
    }
  }

  DString fallback, chosen;
  bool have_chosen = false;
  for (int position = 0;; ++position) {
    file.ReadLine(line);
    if (line == "FINIDIOMA") break;
    // Copied before Unquote changes the line, so the fallback still has its quotes until it is
    // used.
    if (position == 0) fallback = line;
    const bool quoted = line.Unquote() == 1;
    // An empty line passes without quotes because ReadLine turns VOID into one.
    if (!quoted && !line.IsEmpty()) {
      DString message("Line ");
      message.AppendInt(file.LineCounter());
      message.Append(", '");
      message.Append(line);
      message.Append("', should be a text in quotes. Is a FINIDIOMA missing?\r\n\r\n");
      DString next;
      // The next seven lines are shown as well, to help find the place: the counter gives lines
      // returned, not lines of the file.
      for (int i = 0; i < 7; ++i) {
        file.ReadLine(next);
        if (i > 0) message.Append("\r\n");
        message.Append(next);
      }
      FormatError(message);
    }
    if (position == language) {
      chosen = line;
      have_chosen = true;
    }
    // After the text at position 32 the limit of 33 is reached and FINIDIOMA must follow. This
    // also stops a file that ends early: its missing lines read as empty texts until this check
    // fails.
    if (position + 1 == TIdiomaDef::kMaxLanguages) {
      file.ReadLine(line);
      if (line != "FINIDIOMA") FormatError(Quoted("An entry of the section [", name_, "] has no FINIDIOMA after its texts"));
      break;
    }
  }
  // The first language stands in for a missing or empty text: with language 4 and three texts
  // before FINIDIOMA, the one at position 0 is taken.
  if (!have_chosen || chosen.IsEmpty()) {
    chosen = fallback;
    chosen.Unquote();
  }
  // A real line end would finish the line in ReadLine, so the file writes a break inside a text as
  // a backslash.
  chosen.ReplaceChar('\\', '\r');
  entry.text = chosen;
}

void TIdiomaIdiomas::Parse(TFicheroIdioma& file, int language, bool) {
  code = "eng";
  CheckHeader(file);
  // Unlike the base class, which refills its entries, this list starts empty, so a language
  // dropped from the file leaves no old entry behind.
  RemoveAll();
  DString line;
  for (int position = 0; file.ReadLine(line) && line != "FINIDIOMA"; ++position) {
    line.Unquote();
    Vector<DString> parts;
    SplitFields(line.Text(), "|", parts);
    if (parts.Count() != 2) FormatError(Quoted("The language '", line, "' of the list of languages has no '|' and code"));
    TIdiomaLinea& entry = Append();
    entry.text = parts[0];
    entry.key = parts[0];
    if (position == language) code = parts[1];
  }
}

TIdiomaWindows::TIdiomaWindows() : TIdiomaSeccion("Windows", 'B') {
  static const char* const kDefaults[kButtons] = {
      "&Aceptar", "&Cancelar", "&Nuevo",     "&Modificar", "&Cerrar",  "&Copiar",
      "&Eliminar", "&Si",      "&No",        "&Siguiente", "&Atras",   "&Terminar",
      "&Parar",   "&Explorar", "&Agregar",   "&Quitar",    "SelectUnselect"};
  for (int i = 0; i < kButtons; ++i) {
    TIdiomaLinea& entry = Append();
    entry.text = kDefaults[i];
    entry.key = kDefaults[i];
    // The addresses are kept, so these entries must stay where they are. Parse and the cache
    // reader fill existing entries in place, which is how Button comes to give the loaded text.
    buttons_[i] = &entry;
  }
}

// ---- The language object ----

TIdiomaDef::TIdiomaDef(const char* path, const char* cache_path) : path_(path), cache_path_(cache_path) {
  if (cache_path_.IsEmpty()) cache_path_ = (platform::UserFolder() + "IDIOMA.FST").c_str();
}

TIdiomaDef::~TIdiomaDef() = default;

// The base adds nothing; an override can append to or change the macros gathered from the file
// before they are applied.
void TIdiomaDef::AddWordMacros(std::vector<TMacroIdiomaDef>&) {}

// The place in the list matters: it sets the order in the file and in the cache, and the letter
// that references use. The list does not own the section.
void TIdiomaDef::RegisterSection(TIdiomaSeccion* section) { sections_.push_back(section); }

TIdiomaSeccion* TIdiomaDef::Section(int place) const {
  return (place >= 0 && place < SectionCount()) ? sections_[place] : nullptr;
}

TIdiomaSeccion* TIdiomaDef::FindSection(const char* name) const {
  for (TIdiomaSeccion* s : sections_)
    if (std::strcmp(s->Name(), name ? name : "") == 0) return s;
  return nullptr;
}

DString TIdiomaDef::LanguageName(int i) const {
  std::shared_lock<std::shared_mutex> lock(lock_);
  const TIdiomaLinea* e = idiomas_.Entry(i);
  return e ? e->text : DString();
}

bool TIdiomaDef::Configure(int language, DString& error) {
  // Load takes the language from this member, not from a parameter, so it is stored first.
  language_ = language;
  return Load(error, true);
}

void TIdiomaDef::SetLanguage(int index) {
  // The index stays even if the load fails. The error text is dropped, though Load has by then
  // shown any format error itself.
  language_ = index;
  DString ignored;
  Load(ignored, true);
}

DString TIdiomaDef::DefinitionPath() const {
  DString path = path_;
  // The cache takes its stamp through this same function, so both look at one file.
  if (!IsAbsolutePath(path.Text())) PathInProgramDir(path);
  return path;
}

bool TIdiomaDef::Load(DString& error, bool allow_new) {
  // The mutex is not recursive: nothing that runs while it is held may call Text, SetText or
  // LanguageName on this object.
  std::unique_lock<std::shared_mutex> lock(lock_);
  const DString path = DefinitionPath();
  const bool definition_missing = !FileExists(path.Text());
  // Cached texts already have their macros and variants applied, so a hit returns at once and
  // skips those steps.
  if (ReadFstCache(*this, definition_missing)) return true;
  TFicheroIdioma file;
  if (!file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLegacyText)) {
    error = file.HasError() ? file.ErrorText() : DString("File Idioma.DEF not found!");
    return false;
  }
  // A damaged file fails the load with a message; it does not end the program.
  const char* caption = nullptr;
  DString message;
  try {
    for (TIdiomaSeccion* s : sections_) s->Parse(file, language_, allow_new);
    // Macros go first, so that a variant fragment brought in by a macro's text is resolved too.
    ApplyMacros();
    ApplyVariants();
  } catch (const TXErrorIdioma& fault) {
    // The caption doubles as the failure flag tested below. This handler must precede the one for
    // the base class, which would otherwise catch these errors as well.
    caption = fault.Caption();
    message = fault.Message();
  } catch (const TXErrorFatal& fault) {
    caption = kCaptionDamaged;
    message = fault.Message();
  }
  if (caption != nullptr) {
    // Shown unlocked: a message function may itself ask for texts.
    lock.unlock();
    ShowMessage(nullptr, message.Text(), caption, kMessageIconError);
    error = "Error reading file Idioma.DEF";
    return false;
  }
  file.Close();
  // The cache only speeds up the next start: failing to write it fails nothing.
  DString cache_error;
  // Written while the lock is still held, so no SetText can change a text halfway through.
  if (!WriteFstCache(*this, cache_error)) {
    DString line = cache_error;
    line.Append(": ");
    line.Append(cache_path_);
    LogGlobal(line.Text());
  }
  return true;
}

void TIdiomaDef::ApplyMacros() {
  // All macros are gathered before any is applied, so a text can use one defined in a later
  // section.
  std::vector<TMacroIdiomaDef> macros;
  macros.reserve(20);
  for (TIdiomaSeccion* s : sections_) {
    for (int n = 0; n < s->Count(); ++n) {
      const TIdiomaLinea* e = s->Entry(n);
      if (e == nullptr || e->key.CharAt(0) != '%') continue;
      bool replaced = false;
      for (TMacroIdiomaDef& m : macros)
        if (m.name == e->key) m.text = e->text, replaced = true;
      if (!replaced) macros.push_back(TMacroIdiomaDef{e->key, e->text});
    }
  }
  AddWordMacros(macros);
  if (macros.empty()) return;
  for (TIdiomaSeccion* s : sections_) {
    for (int n = 0; n < s->Count(); ++n) {
      TIdiomaLinea* e = s->Entry(n);
      if (e == nullptr || e->key.CharAt(0) == '%') continue;
      // Each macro gets one turn, in list order. With %A = "x %B" before %B = "y", "%A" becomes "x
      // %B" and then "x y"; in the opposite order %B has had its turn and stays in the text.
      for (const TMacroIdiomaDef& m : macros) {
        if (e->text.FindText(m.name.Text()) < 0) continue;
        // Macros nest (a later one may be named in an earlier one's text), so a
        // few lines can grow without bound; a text stops at what the cache holds.
        if (ExpandedLength(e->text, m.name, m.text) > kMaxText) {
          DString message("The text ");
          message.AppendInt(n);
          message.Append(" of the section [");
          message.Append(s->Name());
          message.Append("] has more than 32767 characters after its macros");
          FormatError(message);
        }
        e->text.Replace(m.name.Text(), m.text.Text());
      }
    }
  }
}

void TIdiomaDef::ApplyVariants() {
  for (TIdiomaSeccion* s : sections_) {
    for (int n = 0; n < s->Count(); ++n) {
      TIdiomaLinea* e = s->Entry(n);
      if (e == nullptr || e->text.FindChar('<') < 0) continue;
      DString& text = e->text;
      // With variant_ = 1, "<0/km><1/mi><//nm>" becomes "mi"; with 5 it becomes "nm". A '/' in
      // place of the digit marks a default, taken only if no earlier fragment of this text was
      // kept.
      bool kept = false;
      int pos = 0;
      for (;;) {
        const int open = text.FindCharFrom('<', pos);
        if (open < 0) break;
        // Without a '/' two places on, the '<' is plain text and is stepped over.
        if (text.CharAt(open + 2) != '/') {
          pos = open + 1;
          continue;
        }
        const int close = text.FindCharFrom('>', open + 1);
        if (close < 0) break;
        const char d = text.CharAt(open + 1);
        const bool keep = d == '/' ? !kept : (d - '0') == variant_;
        DString result = text.Substring(0, open);
        if (keep) {
          result.Append(text.Substring(open + 3, close));
          kept = true;
        }
        result.Append(text.Substring(close + 1, text.Length()));
        text = result;
        // What followed the fragment has moved up, so the scan resumes at the same index; starting
        // one further could miss a fragment now standing there.
        pos = open;
      }
    }
  }
}

void TIdiomaDef::ExpandReference(DString& text) const {
  const int open = text.FindChar('{');
  const int close = text.FindChar('}');
  if (open < 0 || close < 0 || close < open) return;
  const DString reference = text.Substring(open + 1, close);
  DString replacement;
  if (reference.CharAt(0) == '#') {
    replacement.AppendInt(language_.load());
  } else {
    // The letter is a place in the registration order, not the section's Letter(): 'K' - 'A' = 10
    // is the eleventh section. A reference that leads nowhere leaves the text unchanged.
    const TIdiomaSeccion* s = Section(reference.CharAt(0) - 'A');
    const TIdiomaLinea* e = s ? s->Entry(reference.Substring(1, reference.Length()).ToInt()) : nullptr;
    if (e == nullptr) return;
    std::shared_lock<std::shared_mutex> lock(lock_);
    replacement = e->text;
  }
  DString result = text.Substring(0, open);
  result.Append(replacement);
  result.Append(text.Substring(close + 1, text.Length()));
  text = result;
}

void TIdiomaDef::ReportMissing(const TIdiomaSeccion* section, const char* name, int n) {
  // Said in English: the language file that would give the words is what is at fault.
  DString line("The language file idioma.def has no text ");
  line.AppendInt(n);
  line.Append(" in its section [");
  line.Append(name);
  line.Append(section ? "]: _???_ is shown in its place" : "] (no such section): _???_ is shown in its place");
  LogGlobal(line.Text());
  bool expected = false;
  // The exchange succeeds for one caller only, even when several threads miss texts at once.
  if (missing_shown_.compare_exchange_strong(expected, true)) {
    DString box(line);
    box.Append(". The language file may be older than the program; the log lists every missing text.");
    if (section) {
      box.Append(" (");
      box.AppendChar(section->Letter());
      box.AppendInt(n);
      box.Append(")");
    }
    ShowMessage(0, box.Text(), "Language file", 0);
  }
}

DString TIdiomaDef::Text(const char* section, int n) {
  TIdiomaSeccion* s = FindSection(section);
  {
    // The inner block releases the lock before ReportMissing, whose message box may itself ask for
    // texts.
    std::shared_lock<std::shared_mutex> lock(lock_);
    if (const TIdiomaLinea* e = s ? s->Entry(n) : nullptr) return e->text;
  }
  ReportMissing(s, section, n);
  return "_???_";
}

void TIdiomaDef::SetText(const char* section, int n, const char* text) {
  TIdiomaSeccion* s = FindSection(section);
  {
    std::unique_lock<std::shared_mutex> lock(lock_);
    if (TIdiomaLinea* e = s ? s->Entry(n) : nullptr) {
      // Changes the text in memory only; a later load puts back the one from the cache or the
      // definition file.
      e->text = text;
      return;
    }
  }
  ReportMissing(s, section, n);
}

// ---- The program's language object ----

namespace {

struct SectionName {
  const char* name;
};
// Registration order after Idiomas and Windows: the order of the file; a letter
// in a reference names the place.
constexpr SectionName kPlainSections[] = {
    {"Printer"}, {"Macros"},  {"ZarerADE"},  {"Competicion"}, {"Opciones"},       {"Menu"},
    {"Vuelos"},  {"Rutas"},   {"Mapas"},     {"Balizas"},     {"Comunicaciones"}, {"Relieves"},
    {"Race"},    {"OLC"},     {"TrackServer"}, {"DaviriRev"}, {"Graphs"},         {"TarvoPocketComm"},
    {"Layers"},  {"3D"},      {"Fotos"},     {"Video"},
};

}  // namespace

TIdiomaDefGPS::TIdiomaDefGPS(const char* path, const char* cache_path) : TIdiomaDef(path, cache_path) {
  char letter = 'C';
  // The letters follow the places, from 'C' for Printer to 'X' for Video; 'A' and 'B' belong to
  // Idiomas and Windows.
  for (const SectionName& s : kPlainSections) owned_.push_back(new TIdiomaSeccion(s.name, letter++));
}

TIdiomaDefGPS::~TIdiomaDefGPS() {
  // Idiomas and Windows are members and are not in this list, so they are not deleted here.
  for (TIdiomaSeccion* s : owned_) delete s;
}

bool TIdiomaDefGPS::Configure(int language, DString& error) {
  // A second call starts the list afresh instead of registering the sections twice.
  sections_.clear();
  // These two come first because the file starts with them, and the letters of the others count on
  // it.
  RegisterSection(&idiomas_);
  RegisterSection(&windows_);
  for (TIdiomaSeccion* s : owned_) RegisterSection(s);
  return TIdiomaDef::Configure(language, error);
}

bool TIdiomaDefGPS::Load(DString& error, bool allow_new) {
  // Configure and SetLanguage arrive here through the virtual call, so the copy of entry 20 is
  // renewed after each successful load; a failed one leaves the old copy.
  const bool ok = TIdiomaDef::Load(error, allow_new);
  if (ok) {
    std::shared_lock<std::shared_mutex> lock(lock_);
    const TIdiomaSeccion* gps = FindSection("ZarerADE");
    const TIdiomaLinea* e = gps ? gps->Entry(20) : nullptr;
    gps_text20_ = e ? e->text : DString();
  }
  return ok;
}

DString TIdiomaDefGPS::GpsText20() const {
  std::shared_lock<std::shared_mutex> lock(lock_);
  return gps_text20_;
}

DString TIdiomaDefGPS::LanguageCode() const {
  // Depends on the index alone, so it answers even before a load.
  switch (language_.load()) {
    case 1: return "es";
    case 2: return "fr";
    case 3: return "it";
    case 4: return "de";
    case 8: return "ct";
    default: return "en";
  }
}

TIdiomaDefGPS& Idioma() {
  // Never deleted, so the texts can still be asked for while other static objects are being
  // destroyed.
  static TIdiomaDefGPS* language = new TIdiomaDefGPS();
  return *language;
}

DString LanguageText(const char* section, int n) { return Idioma().Text(section, n); }

DString LanguageTextOr(const char* section, int n, const char* fallback) {
  TIdiomaDefGPS& idioma = Idioma();
  // A load holds the lock alone, possibly on this very thread (reading the file).
  std::shared_lock<std::shared_mutex> lock(idioma.Lock(), std::try_to_lock);
  if (!lock.owns_lock()) return fallback;
  // The entry is read directly because Text would take the lock a second time and report a missing
  // entry.
  const TIdiomaSeccion* s = idioma.FindSection(section);
  const TIdiomaLinea* e = s != nullptr ? s->Entry(n) : nullptr;
  return e != nullptr && !e->text.IsEmpty() ? e->text : DString(fallback);
}

void SetText(const char* section, int n, const char* text) { Idioma().SetText(section, n, text); }
