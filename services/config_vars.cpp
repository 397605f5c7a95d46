/*
 * Keeps typed settings in memory and mirrors them as text in a settings store. Constructing a
 * variable registers it with its owner, then replaces the default with the stored text when there
 * is one. A setter compares first, changes the value and its stored text under one lock, and
 * flushes after releasing it. Fonts, dates and time spans are text variables that hold a parsed
 * form beside the text. Lists of texts work differently: entries are edited in place and reach the
 * store only through Save.
 */
#include "services/config_vars.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "platform/codepage.h"
#include "platform/settings_store.h"

namespace {

// Only lists and direct callers can arrive here with a null owner, and they then use the program's
// store. Variables test their own owner first, so an unstored variable never reaches that store.
platform::SettingsStore& StoreOf(const TConfiguracion* owner) {
  return owner ? owner->Store() : platform::SettingsStore::User();
}

// The attribute makes the compiler check the arguments against the format (parameter 1, arguments
// from 2 on).
DString Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
DString Printed(const char* format, ...) {
  DString out;
  va_list args;
  va_start(args, format);
  out.FormatV(format, args);
  va_end(args);
  return out;
}

// Bytes that stand for line breaks in stored texts.
constexpr char kStoredCR = '\xFE';
// Neither this byte nor 0xFE can occur in valid UTF-8, so in such text they cannot clash with a
// real character.
constexpr char kStoredLF = '\xFF';

}  // namespace

// ---- Owner and store access ----

TConfiguracion::TConfiguracion(const char* name, platform::SettingsStore* store)
    : name_(name), store_(store ? store : &platform::SettingsStore::User()) {}

TConfiguracion::~TConfiguracion() = default;

// The record keeps the section and key pointers, not copies, so both texts must stay valid while
// the variable is registered.
void TConfiguracion::Register(TvarConfig* variable, const char* section, const char* key) {
  std::lock_guard<std::recursive_mutex> lock(store_->Mutex());
  variables_.push_back(Declared{variable, section, key});
}

void TConfiguracion::Register(TVecConfig<DString>* list) {
  std::lock_guard<std::recursive_mutex> lock(store_->Mutex());
  lists_.push_back(list);
}

void TConfiguracion::Unregister(const TvarConfig* variable) {
  std::lock_guard<std::recursive_mutex> lock(store_->Mutex());
  // Searches from the back, so the variable declared last is found at the first step. The iterator
  // is moved before it is read because end() refers to no element.
  for (auto it = variables_.end(); it != variables_.begin();) {
    if ((--it)->variable == variable) {
      variables_.erase(it);
      return;
    }
  }
}

void TConfiguracion::Unregister(const TVecConfig<DString>* list) {
  std::lock_guard<std::recursive_mutex> lock(store_->Mutex());
  std::erase(lists_, list);
}

bool RegistryReadValue(const TConfiguracion* owner, DString& out, const char* section, const char* key) {
  std::string value;
  if (!StoreOf(owner).Read(section ? section : "", key ? key : "", value)) return false;
  out.Assign(value.c_str());
  return true;
}

void RegistryWriteValue(const TConfiguracion* owner, const char* section, const char* key, const char* text) {
  StoreOf(owner).Write(section ? section : "", key ? key : "", text ? text : "");
}

DString EncodeLineBreaks(const char* text) {
  DString out(text);
  out.ReplaceChar('\r', kStoredCR);
  out.ReplaceChar('\n', kStoredLF);
  return out;
}

DString DecodeLineBreaks(const char* text) {
  DString out(text);
  out.ReplaceChar(kStoredCR, '\r');
  out.ReplaceChar(kStoredLF, '\n');
  return out;
}

// ---- TvarConfig ----

TvarConfig::TvarConfig(int persist, const char* section, const char* key, TConfiguracion* owner) {
  // Registration does not depend on persist, so unstored variables appear in the owner's listing
  // too. registered_with_ remembers this link separately, because owner_ stays null for them.
  if (owner) {
    owner->Register(this, section, key);
    registered_with_ = owner;
  }
  // Leaving owner_ null is what turns ReadStored, Put and Flush into no-ops for an unstored
  // variable.
  if (persist != 0) {
    section_.Assign(section);
    key_.Assign(key);
    owner_ = owner;
  }
}

// Calls into the owner, so an owner must outlive every variable declared with it.
TvarConfig::~TvarConfig() {
  if (registered_with_) registered_with_->Unregister(this);
}

void TvarConfig::SetFromText(const char*) {}

DString& TvarConfig::GetAsText(DString& out) const { return out; }

void TvarConfig::Save(const char* text) const {
  Put(text);
  Flush();
}

void TvarConfig::Put(const char* text) const {
  if (owner_) owner_->Store().Put(section_.Text(), key_.Text(), text ? text : "");
}

void TvarConfig::Flush() const {
  if (!owner_) return;
  if (background_) owner_->Store().FlushSoon();
  else owner_->Store().Flush();
}

bool TvarConfig::ReadStored(DString& out) const {
  return owner_ && RegistryReadValue(owner_, out, section_.Text(), key_.Text());
}

// The shared mutex is created on first use, so variables constructed during static initialisation
// can already lock it.
std::recursive_mutex& TvarConfig::Mutex() const {
  static std::recursive_mutex unstored;
  return owner_ ? owner_->Store().Mutex() : unstored;
}

// ---- Numbers ----

TintConfig::TintConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int def)
    : TintConfig(persist, section, key, owner, def, INT32_MIN, INT32_MAX) {}

// lowest must not be greater than highest, as std::clamp requires.
TintConfig::TintConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int def,
                       int lowest, int highest)
    : TvarConfig(persist, section, key, owner),
      value_(std::clamp(def, lowest, highest)),
      default_(def),
      lowest_(lowest),
      highest_(highest) {
  DString text;
  // Only the value in memory is corrected: with a range of 0 to 100 a stored 500 gives 100, and
  // the store keeps its text until a later Set changes the value.
  if (ReadStored(text)) value_ = std::clamp(text.ToInt(), lowest_, highest_);
}

void TintConfig::Set(int v) {
  // Clamping comes before the comparison: with a range of 0 to 100 and a value of 100, Set(150)
  // becomes 100, equals the current value and writes nothing.
  StoreValue<int32_t>(value_, std::clamp(v, lowest_, highest_), [](int32_t n) { return Printed("%d", n); });
}

void TintConfig::SetFromText(const char* text) { Set(DString(text).ToInt()); }

DString& TintConfig::GetAsText(DString& out) const {
  out.Format("%d", Value());
  return out;
}

TboolConfig::TboolConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int def)
    : TvarConfig(persist, section, key, owner), value_(def != 0), default_(def != 0) {
  DString text;
  // Any non-zero number counts as true, so a stored 2 reads as true.
  if (ReadStored(text)) value_ = text.ToInt() != 0;
}

void TboolConfig::Set(bool v) {
  StoreValue(value_, v, [](bool b) { return DString(b ? "1" : "0"); });
}

void TboolConfig::SetFromText(const char* text) { Set(DString(text).ToInt() != 0); }

DString& TboolConfig::GetAsText(DString& out) const {
  out.Assign(Value() ? "1" : "0");
  return out;
}

TfloatConfig::TfloatConfig(int persist, const char* section, const char* key, TConfiguracion* owner, double def)
    : TvarConfig(persist, section, key, owner), value_(def), default_(def) {
  DString text;
  if (ReadStored(text)) value_ = text.ToDouble();
}

void TfloatConfig::Set(double v) {
  // Memory keeps full precision while the store gets six decimals: 0.12345678 is stored as
  // 0.123457, which is what the next declaration reads.
  StoreValue(value_, v, [](double d) { return Printed("%lf", d); });
}

void TfloatConfig::SetFromText(const char* text) { Set(DString(text).ToDouble()); }

DString& TfloatConfig::GetAsText(DString& out) const {
  out.Format("%.8lf", Value());
  return out;
}

// ---- Texts ----

TstringConfig::TstringConfig(int persist, const char* section, const char* key, TConfiguracion* owner,
                             const char* def)
    : TvarConfig(persist, section, key, owner), value_(def), default_(def) {
  DString text;
  if (ReadStored(text)) value_ = DecodeLineBreaks(text.Text());
}

void TstringConfig::Get(DString& out) const {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  out.Assign(value_);
}

DString TstringConfig::Get() const {
  DString out;
  Get(out);
  return out;
}

bool TstringConfig::Equals(const char* text) const {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  return value_ == text;
}

bool TstringConfig::Set(const char* text) { return StoreText(text); }

bool TstringConfig::StoreText(const char* text) {
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    changed = PutText(text);
  }
  if (changed) Flush();
  return changed;
}

bool TstringConfig::PutText(const char* text) {
  // Compares texts with their real line breaks; encoding happens only on the way to the store.
  // "a", LF, "b" stays so in value_ and is stored as "a", 0xFF, "b".
  if (value_ == text) return false;
  value_.Assign(text);
  if (!section_.IsEmpty()) Put(EncodeLineBreaks(value_.Text()).Text());
  return true;
}

void TstringConfig::CopyFrom(const TstringConfig& other) {
  if (&other == this) return;
  // Takes the other text before locking this variable, so the two locks are never held together
  // and copies in opposite directions cannot deadlock. The guard below holds the lock of the owner
  // being replaced. Nothing is written, and registered_with_ stays, so the destructor still
  // unregisters from the declaring owner.
  DString text = other.Get();
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  section_ = other.section_;
  key_ = other.key_;
  owner_ = other.owner_;
  value_ = text;
}

DString& TstringConfig::GetAsText(DString& out) const {
  Get(out);
  return out;
}

void TstringConfig::Save(const char* text) const {
  if (section_.IsEmpty()) return;
  // The qualified name is needed: a plain Save would call this method again without end. value_ is
  // not touched.
  TvarConfig::Save(EncodeLineBreaks(text).Text());
}

// ---- Fonts ----

DString TLogFont::Face() const {
  // Stops at the terminator or after 31 units, so an unterminated array is not overrun.
  size_t n = 0;
  while (n < 31 && face_name[n] != 0) ++n;
  std::string face;
  platform::Utf16ToUtf8(face_name, n, face);
  return DString(face.c_str());
}

void TLogFont::SetFace(const char* face) {
  // Clearing the whole array first removes the tail of a longer earlier name; passing 31 as the
  // limit leaves the last unit for the terminator.
  std::fill(std::begin(face_name), std::end(face_name), u'\0');
  if (face != nullptr) platform::Utf8ToUtf16(face, std::strlen(face), face_name, 31);
}

TLogFont TFontConfig::ParseFontText(const char* text) {
  TLogFont font;
  // No text gives a record with every number 0 and no face, unlike "@", which gives the built-in
  // font.
  if (text == nullptr || text[0] == '\0') return font;
  if (text[0] == '@') {
    font.SetFace("Arial");
    font.height = 11;
    return font;
  }
  // Skips the first character without checking that it is a quote. With no closing quote the rest
  // of the text is the face and the numbers stay 0.
  const char* face = text + 1;
  const char* quote = std::strchr(face, '"');
  const size_t face_len = quote ? static_cast<size_t>(quote - face) : std::strlen(face);
  font.SetFace(std::string(face, std::min<size_t>(face_len, 31)).c_str());
  if (!quote) return font;
  // Each number after the height follows the next blank found from one character
  // past where the previous number began.
  const char* number = quote + 1;
  font.height = std::atoi(number);
  int32_t* const ints[] = {&font.weight};
  uint8_t* const bytes[] = {&font.italic, &font.underline, &font.strike_out, &font.pitch_and_family};
  for (int member = 0; member < 5; ++member) {
    // Starting one character on skips a blank in front of the height: in `"Arial" 12 700` number
    // points at that blank, atoi gives 12, and the search finds the blank before 700. The test of
    // number[0] keeps the search inside the text. When the text ends early, the remaining members
    // stay 0.
    const char* blank = number[0] ? std::strchr(number + 1, ' ') : nullptr;
    if (!blank) break;
    number = blank + 1;
    const int v = std::atoi(number);
    // Member 0 is the weight; 1 to 4 are the byte members, which keep only the low 8 bits.
    // `"Arial"12 700 1 0 0 34` gives height 12, weight 700, italic 1 and pitch_and_family 34.
    if (member == 0) *ints[0] = v;
    else *bytes[member - 1] = static_cast<uint8_t>(v);
  }
  return font;
}

// The order of the numbers must match the order ParseFontText reads. Members not written here,
// such as width and char_set, come back as 0.
DString TFontConfig::FontText(const TLogFont& font) {
  DString out("\"");
  out.Append(font.Face());
  out.Append(Printed("\"%d %d %d %d %d %d\n", font.height, font.weight, font.italic, font.underline,
                     font.strike_out, font.pitch_and_family));
  return out;
}

TFontConfig::TFontConfig(int persist, const char* section, const char* key, TConfiguracion* owner)
    : TstringConfig(persist, section, key, owner, "@"), font_(ParseFontText(value_.Text())) {}

void TFontConfig::Get(TLogFont& out) const {
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  out = font_;
}

TLogFont TFontConfig::Font() const {
  TLogFont f;
  Get(f);
  return f;
}

void TFontConfig::Set(const TLogFont& font) {
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // The record is replaced even when its text is unchanged, since two fonts can differ only in
    // members the text leaves out.
    font_ = font;
    changed = PutText(FontText(font).Text());
  }
  if (changed) Flush();
}

// ---- Dates and time spans ----

namespace {
// Copies these six fields and leaves anything else in the target alone.
void CopyFields(const TTemps& from, TTemps& to) {
  to.day = from.day;
  to.month = from.month;
  to.year = from.year;
  to.hour = from.hour;
  to.minute = from.minute;
  to.seconds = from.seconds;
}
}  // namespace

TTempsConfig::TTempsConfig(int persist, const char* section, const char* key, TConfiguracion* owner,
                           const TTemps& def)
    : TstringConfig(persist, section, key, owner, "@") {
  CopyFields(def, default_temps_);
  // While the text is "@" the time follows the default declared in the code; any other text is
  // parsed.
  if (value_.CharAt(0) == '@') CopyFields(def, temps_);
  else temps_.ParseDateMonTime(value_);
}

TTemps TTempsConfig::Value() const {
  // The six fields cannot be read in one atomic step; without the lock a reader could get the old
  // day with the new hour.
  std::lock_guard<std::recursive_mutex> lock(Mutex());
  TTemps out;
  CopyFields(temps_, out);
  return out;
}

void TTempsConfig::Pon_Valor(const TTemps& t) {
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    CopyFields(t, temps_);
    DString text;
    temps_.DateMonTimeText(text, true);
    changed = PutText(text.Text());
  }
  if (changed) Flush();
}

TDifTempsConfig::TDifTempsConfig(int persist, const char* section, const char* key, TConfiguracion* owner,
                                 const TDifTemps& def)
    : TstringConfig(persist, section, key, owner, "@"), default_dif_(def), segundos_(Segundos(value_)) {}

double TDifTempsConfig::Segundos(const DString& text) const {
  if (text.CharAt(0) == '@') return default_dif_.value;
  TDifTemps d;
  d.Parse(text);
  return d.value;
}

bool TDifTempsConfig::Set(const char* text) {
  // The atomic span is set before the text and outside the lock, so a reader can briefly see the
  // new span with the old text.
  segundos_.store(Segundos(DString(text)), std::memory_order_relaxed);
  return StoreText(text);
}

// ---- Lists of texts ----

namespace {

// A comma inside an entry would split it in two when read back.
DString EscapeListEntry(const DString& entry) {
  DString out;
  for (const char* p = entry.Text(); *p; ++p) {
    // The '%' must be escaped too, or an entry that really contains "%2C" would come back with a
    // comma. "50%,a" becomes "50%25%2Ca".
    if (*p == '%') out.Append("%25");
    else if (*p == ',') out.Append("%2C");
    else out.AppendChar(*p);
  }
  return out;
}

DString UnescapeListEntry(const char* text) {
  DString out;
  for (const char* p = text; *p; ++p) {
    // Works in one pass and never rescans its output: "%252C" gives '%' followed by "2C", the
    // original "%2C". Any other '%' is kept, so "100%" stays as it is. The tests stop at the first
    // mismatch and so never read past the terminator.
    if (p[0] == '%' && p[1] == '2' && (p[2] == 'C' || p[2] == 'c')) {
      out.AppendChar(',');
      p += 2;
    } else if (p[0] == '%' && p[1] == '2' && p[2] == '5') {
      out.AppendChar('%');
      p += 2;
    } else {
      out.AppendChar(*p);
    }
  }
  return out;
}

}  // namespace

TVecConfig<DString>::TVecConfig(int, const char* section, const char* key, TConfiguracion* owner, int count,
                                const DString& def)
    : entries_(nullptr), default_(def), count_(count > 0 ? count : 0), section_(section), key_(key),
      owner_(owner) {
  // Allocates at least one element, so entries_ is a valid array even when count_ is 0.
  entries_ = new DString[count_ > 0 ? count_ : 1];
  if (owner_) owner_->Register(this);
  DString text;
  if (RegistryReadValue(owner_, text, section_, key_)) {
    std::vector<DString> fields;
    Split(text.Text(), count_, fields);
    // Split returns at most count_ fields, so the index stays in range. Entries beyond the stored
    // fields are not given the default: with a count of 10 and "a,b" stored, entries 2 to 9 stay
    // as newly constructed.
    for (size_t i = 0; i < fields.size(); ++i) entries_[i] = fields[i];
  } else {
    for (int i = 0; i < count_; ++i) entries_[i] = default_;
  }
}

TVecConfig<DString>::~TVecConfig() {
  if (owner_) owner_->Unregister(this);
  delete[] entries_;
}

// Changing an entry through this reference alters memory only; the caller must call Save to store
// it.
DString& TVecConfig<DString>::operator[](int i) {
  if (i < 0 || i >= count_) RaiseContainerError(7);
  return entries_[i];
}

const DString& TVecConfig<DString>::operator[](int i) const {
  if (i < 0 || i >= count_) RaiseContainerError(7);
  return entries_[i];
}

// Positions are not kept across empty entries: "a", "" and "b" are joined as "a,,b", which Split
// reads back as "a" and "b" in places 0 and 1.
DString TVecConfig<DString>::Join(const DString* entries, int count) {
  DString out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.AppendChar(',');
    out.Append(EscapeListEntry(entries[i]));
  }
  return out;
}

void TVecConfig<DString>::Split(const char* text, int count, std::vector<DString>& out) {
  out.clear();
  Vector<DString> fields;
  SplitFields(text, ",", fields, count);
  // A text of commas alone leaves one field "," behind: the list is empty.
  if (fields.Count() == 1 && fields[0] == ",") return;
  // Unescaping must follow the split, or a restored comma would act as a separator. An entry that
  // is itself a comma is stored as "%2C", so it is not mistaken for the commas-only case above.
  for (int i = 0; i < fields.Count() && i < count; ++i) out.push_back(UnescapeListEntry(fields[i].Text()));
}

void TVecConfig<DString>::Save() { RegistryWriteValue(owner_, section_, key_, Join(entries_, count_).Text()); }
