#pragma once
// Configuration variables: every user option is a typed variable bound to one
// value (section, key) of the settings store. Declaring a variable reads its
// value; every change made through its setter is written back at once, so the
// store always holds the current settings and nothing is saved at exit. A
// variable declared without an owner, or with the persist flag 0, is a plain
// in-memory value with the same interface.
//
// Stored texts: int "%d", bool "0"/"1", double "%lf", strings with every CR
// written as byte 0xFE and every LF as byte 0xFF; fonts, dates and time spans
// as described at their classes.
//
// Threads: numbers are atomic and may be read anywhere; texts are copied out
// under the store's lock, and every setter holds that lock while it compares,
// changes and writes, so a worker thread may change a setting while others read.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/dstring.h"
#include "core/temps.h"

namespace platform {
class SettingsStore;
}

class TvarConfig;
template <class T>
class TVecConfig;

// The owner that marks variables as stored; its values live in one settings store.
class TConfiguracion {
 public:
  // A variable declared with this owner, whatever its persist flag, as declared.
  struct Declared {
    TvarConfig* variable;
    const char* section;
    const char* key;
  };

  // `store` null means the program's store (platform::SettingsStore::User()).
  explicit TConfiguracion(const char* name, platform::SettingsStore* store = nullptr);
  virtual ~TConfiguracion();
  TConfiguracion(const TConfiguracion&) = delete;
  TConfiguracion& operator=(const TConfiguracion&) = delete;

  const DString& Name() const { return name_; }
  platform::SettingsStore& Store() const { return *store_; }

  // What was declared with this owner, in declaration order (listings and checks).
  const std::vector<Declared>& Variables() const { return variables_; }
  const std::vector<TVecConfig<DString>*>& Lists() const { return lists_; }
  void Register(TvarConfig* variable, const char* section, const char* key);
  void Register(TVecConfig<DString>* list);
  // Variables leave the lists when they are destroyed (short-lived ones included).
  void Unregister(const TvarConfig* variable);
  void Unregister(const TVecConfig<DString>* list);

 private:
  DString name_;
  platform::SettingsStore* store_;
  std::vector<Declared> variables_;
  std::vector<TVecConfig<DString>*> lists_;
};

// Reads value `key` of `section` of the owner's store into `out`; false (out
// unchanged) when there is none. A null owner reads the program's store.
bool RegistryReadValue(const TConfiguracion* owner, DString& out, const char* section, const char* key);
// Writes the value; a failed write is not reported (the value stays in memory).
void RegistryWriteValue(const TConfiguracion* owner, const char* section, const char* key, const char* text);

// Texts as they are stored: CR <-> 0xFE, LF <-> 0xFF.
DString EncodeLineBreaks(const char* text);
DString DecodeLineBreaks(const char* text);

class TvarConfig {
 public:
  // persist 0: never read or written, empty section and key, no owner.
  TvarConfig(int persist, const char* section, const char* key, TConfiguracion* owner);
  virtual ~TvarConfig();
  TvarConfig(const TvarConfig&) = delete;
  TvarConfig& operator=(const TvarConfig&) = delete;

  // Sets the value from its text form through the setter (so a change is stored).
  virtual void SetFromText(const char* text);
  // The value's text form (replaces `out`, returns it).
  virtual DString& GetAsText(DString& out) const;
  // "int", "bool", "double", "text", "font", "date-time" or "time span".
  virtual const char* TypeName() const = 0;

  const DString& Section() const { return section_; }
  const DString& Key() const { return key_; }
  TConfiguracion* Owner() const { return owner_; }
  bool IsStored() const { return owner_ != nullptr; }

  // Writes `text` under the section and key when the variable is stored.
  void Save(const char* text) const;
  // From now on the value changes in memory at once and the store's writer
  // thread saves the file (SettingsStore::FlushSoon): for a setting that a
  // thread which must not wait for the disk changes.
  void WriteInBackground() { background_ = true; }

 protected:
  // The two halves of Save: Put sets the stored value in memory (the caller may
  // hold Mutex()); Flush writes the store's file, with Mutex() let go, so that
  // no reader waits for the disk (or, written in background, only signals the
  // store's writer thread).
  void Put(const char* text) const;
  void Flush() const;
  // The stored text; false when not stored or absent.
  bool ReadStored(DString& out) const;
  // The lock of the owner's store (a process-wide one for unstored variables).
  std::recursive_mutex& Mutex() const;
  // The setter of every typed variable: under Mutex(), nothing when v is the
  // value already, else store v and Put its text (text(v), a DString); then
  // Flush with the lock let go.
  template <class T, class Text>
  void StoreValue(std::atomic<T>& value, T v, Text text) {
    {
      std::lock_guard<std::recursive_mutex> lock(Mutex());
      if (v == value.load()) return;
      value = v;
      Put(text(v).Text());
    }
    Flush();
  }

  DString section_;
  DString key_;
  TConfiguracion* owner_ = nullptr;

 private:
  TConfiguracion* registered_with_ = nullptr;
  bool background_ = false;
};

class TintConfig : public TvarConfig {
 public:
  TintConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int def);
  // A setting with a range: every value, stored, set or read back from the store,
  // is clamped into [lowest, highest], so no caller meets one outside it.
  TintConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int def,
             int lowest, int highest);
  int Value() const { return value_.load(std::memory_order_relaxed); }
  operator int() const { return Value(); }  // NOLINT: read like the int it holds
  int Default() const { return default_; }
  // Stores "%d" when the value changes.
  void Set(int v);
  void SetFromText(const char* text) override;
  DString& GetAsText(DString& out) const override;
  const char* TypeName() const override { return "int"; }
  int Lowest() const { return lowest_; }
  int Highest() const { return highest_; }

 private:
  std::atomic<int32_t> value_;
  int32_t default_;
  int32_t lowest_ = INT32_MIN;
  int32_t highest_ = INT32_MAX;
};

class TboolConfig : public TvarConfig {
 public:
  TboolConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int def);
  bool Value() const { return value_.load(std::memory_order_relaxed); }
  operator bool() const { return Value(); }  // NOLINT
  bool Default() const { return default_; }
  // Stores "0" or "1" when the value changes.
  void Set(bool v);
  void SetFromText(const char* text) override;
  DString& GetAsText(DString& out) const override;
  const char* TypeName() const override { return "bool"; }

 private:
  std::atomic<bool> value_;
  bool default_;
};

class TfloatConfig : public TvarConfig {
 public:
  TfloatConfig(int persist, const char* section, const char* key, TConfiguracion* owner, double def);
  double Value() const { return value_.load(std::memory_order_relaxed); }
  operator double() const { return Value(); }  // NOLINT
  double Default() const { return default_; }
  // Stores "%lf" (six decimals) when the value changes.
  void Set(double v);
  void SetFromText(const char* text) override;
  // Eight decimals.
  DString& GetAsText(DString& out) const override;
  const char* TypeName() const override { return "double"; }

 private:
  std::atomic<double> value_;
  double default_;
};

class TstringConfig : public TvarConfig {
 public:
  TstringConfig(int persist, const char* section, const char* key, TConfiguracion* owner, const char* def);

  void Get(DString& out) const;
  DString Get() const;
  // The value equals `text` byte by byte.
  bool Equals(const char* text) const;
  const DString& Default() const { return default_; }
  // False (and nothing written) when the text was already the value.
  bool Set(const char* text);
  bool Set(const DString& text) { return Set(text.Text()); }
  // Becomes a copy of `other` as a whole: section, key, owner and text, so that a
  // change made through this variable is stored under the other's key.
  void CopyFrom(const TstringConfig& other);

  void SetFromText(const char* text) override { Set(text); }
  DString& GetAsText(DString& out) const override;
  const char* TypeName() const override { return "text"; }

  // Stores `text` with its line breaks encoded; nothing when the section is empty.
  void Save(const char* text) const;

 protected:
  // Sets the text and stores it; false when unchanged.
  bool StoreText(const char* text);
  // The same for a caller that holds Mutex(): memory only, Flush() after letting go.
  bool PutText(const char* text);

  DString value_;
  DString default_;
};

// The platform's font record, 92 bytes: the font of a text setting.
struct TLogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strike_out = 0;
  uint8_t char_set = 0;
  uint8_t out_precision = 0;
  uint8_t clip_precision = 0;
  uint8_t quality = 0;
  uint8_t pitch_and_family = 0;
  char16_t face_name[32] = {};

  // The face name as 8-bit text, and set from one (at most 31 characters).
  DString Face() const;
  void SetFace(const char* face);
};

// A font: stored as "@" for the built-in font (Arial, height 11), else as a double
// quote, the face, a double quote, then height, weight, italic, underline,
// strike-out and pitch-and-family in decimal (the height right after the quote,
// each other number after one blank) and a line feed.
class TFontConfig : public TstringConfig {
 public:
  TFontConfig(int persist, const char* section, const char* key, TConfiguracion* owner);
  // The record as read at declaration or last set (SetFromText changes the text only).
  void Get(TLogFont& out) const;
  TLogFont Font() const;
  // Copies the record in and stores its text.
  void Set(const TLogFont& font);
  using TstringConfig::Get;
  const char* TypeName() const override { return "font"; }

  // The record a font text stands for.
  static TLogFont ParseFontText(const char* text);
  static DString FontText(const TLogFont& font);

 private:
  TLogFont font_;
};

// A date and time: stored as "@" for the declared default, else as
// "dd-MON-yyyy hh:mm:ss".
class TTempsConfig : public TstringConfig {
 public:
  TTempsConfig(int persist, const char* section, const char* key, TConfiguracion* owner, const TTemps& def);
  TTemps Value() const;
  const TTemps& DefaultTemps() const { return default_temps_; }
  // Copies the time in and stores its text.
  void Pon_Valor(const TTemps& t);
  const char* TypeName() const override { return "date-time"; }

 private:
  TTemps temps_;
  TTemps default_temps_;
};

// A time span: stored as "@" for the declared default, else as "[-]h:m:s".
// Nothing changes the span after declaration.
class TDifTempsConfig : public TstringConfig {
 public:
  TDifTempsConfig(int persist, const char* section, const char* key, TConfiguracion* owner, const TDifTemps& def);
  // The span the text stands for now: a change of the text is followed at once.
  TDifTemps Value() const { return TDifTemps(segundos_.load(std::memory_order_relaxed)); }
  // Stores the text ("@" is the default span) and the span it stands for.
  bool Set(const char* text);
  bool Set(const DString& text) { return Set(text.Text()); }
  void SetFromText(const char* text) override { Set(text); }
  const char* TypeName() const override { return "time span"; }

 private:
  // The span of a text.
  double Segundos(const DString& text) const;

  TDifTemps default_dif_;
  // Read by the threads that follow the setting while the UI changes it.
  std::atomic<double> segundos_;
};

template <>
class TVecConfig<DString> {
 public:
  // Always stored (the persist flag is ignored). `section` and `key` must outlive
  // the list (string literals). Entries are read from the stored text, split at
  // "," (empty fields dropped); without a stored text every entry is `def`.
  TVecConfig(int persist, const char* section, const char* key, TConfiguracion* owner, int count,
             const DString& def);
  virtual ~TVecConfig();
  TVecConfig(const TVecConfig&) = delete;
  TVecConfig& operator=(const TVecConfig&) = delete;

  int Count() const { return count_; }
  // Entry i; an index outside 0..Count()-1 is container error 7.
  DString& operator[](int i);
  const DString& operator[](int i) const;
  // Writes every entry joined by "," (a comma inside an entry is written "%2C" and a
  // '%' as "%25", so that names with commas survive), changed or not.
  void Save();

  const char* Section() const { return section_; }
  const char* Key() const { return key_; }
  const DString& Default() const { return default_; }

  // The stored form of a list of entries, and its inverse (at most `count` entries).
  static DString Join(const DString* entries, int count);
  static void Split(const char* text, int count, std::vector<DString>& out);

 private:
  DString* entries_;
  DString default_;
  int count_;
  const char* section_;
  const char* key_;
  TConfiguracion* owner_;
};
