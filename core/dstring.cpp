#include "core/dstring.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <new>

#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "platform/c_locale.h"
#include "platform/codepage.h"

namespace {

// The block in front of the text: a flag byte and two spare bytes, the precision, the
// capacity in characters, and the length of the text when it is known (-1 otherwise).
struct Header {
  uint8_t rawAccess;  // a writable pointer into the text was handed out
  char spare[2];
  int8_t precision;
  int32_t capacity;
  int32_t length;
};
static_assert(sizeof(Header) == 12, "the string header is 12 bytes");
static_assert(offsetof(Header, capacity) == 4 && offsetof(Header, length) == 8,
              "DString::BlockCounts reads the last two fields");

// Precision of a null string when a number is appended to it.
constexpr int8_t kSharedPrecision = 1;
// Room a first block has beyond the length asked for.
constexpr int kFirstSpare = 13;
// Largest capacity: the block (capacity + 14 bytes) must stay within int range.
constexpr long long kMaxCapacity = INT_MAX - 64;

Header* HeaderOf(char* text) { return reinterpret_cast<Header*>(text - sizeof(Header)); }

// A block of `capacity` characters plus two spare NULs, all zero. The last two bytes
// are never written by any operation, so the text always ends within the block.
char* NewBlock(long long capacity, int8_t precision) {
  if (capacity > kMaxCapacity) throw std::bad_alloc();
  size_t textBytes = static_cast<size_t>(capacity) + 2;
  char* block = static_cast<char*>(std::malloc(sizeof(Header) + textBytes));
  if (block == nullptr) throw std::bad_alloc();
  new (block) Header{0, {0, 0}, precision, static_cast<int32_t>(capacity), 0};
  char* text = block + sizeof(Header);
  std::memset(text, 0, textBytes);
  return text;
}

// A text length as the int the header holds.
int CheckedLength(size_t n) {
  if (n > static_cast<size_t>(kMaxCapacity)) throw std::bad_alloc();
  return static_cast<int>(n);
}

void FreeBlock(char* text) {
  if (text != nullptr) std::free(text - sizeof(Header));
}

template <class Int>
void AppendIntegerText(DString& s, Int v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  *r.ptr = '\0';
  s.Append(buf);
}

bool IsSpaceC(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigitC(char c) { return c >= '0' && c <= '9'; }

// The most frequent formats hold one number and nothing else: "%d", "%f" and "%.<p>f"
// (an 'l' allowed before the 'f'). to_chars writes exactly printf's text for them in
// the C locale, without the general printf machinery and the switch of locale. Gives
// the length written to buf, or -1 (args untouched) for any other format or a text
// that does not fit.
int FormatSingleNumber(char* buf, size_t size, const char* format, va_list args) {
  if (format[0] != '%') return -1;
  const char* p = format + 1;
  if (p[0] == 'd' && p[1] == '\0') {
    va_list copy;
    va_copy(copy, args);
    const int v = va_arg(copy, int);
    va_end(copy);
    const auto r = std::to_chars(buf, buf + size - 1, v);
    *r.ptr = '\0';
    return static_cast<int>(r.ptr - buf);
  }
  int precision = 6;
  if (*p == '.') {
    ++p;
    if (!IsDigitC(*p)) return -1;
    precision = *p++ - '0';
    if (IsDigitC(*p)) precision = precision * 10 + (*p++ - '0');
  }
  if (*p == 'l') ++p;
  if (p[0] != 'f' || p[1] != '\0') return -1;
  va_list copy;
  va_copy(copy, args);
  const double v = va_arg(copy, double);
  va_end(copy);
  const auto r = std::to_chars(buf, buf + size - 1, v, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return -1;
  *r.ptr = '\0';
  return static_cast<int>(r.ptr - buf);
}

}  // namespace

// ---- Construction ----

DString::DString(const char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  Reserve(CheckedLength(n));
  std::memcpy(text_, text, n);
  SetLength(static_cast<int>(n));
}

DString::DString(const DString& other) {
  if (other.text_ == nullptr) return;
  size_t n = std::strlen(other.text_);
  Reserve(CheckedLength(n));
  std::memcpy(text_, other.text_, n);
  SetLength(static_cast<int>(n));
}

DString::DString(const DString& other, NullIfEmptyTag) {
  if (!other.IsEmpty()) Assign(other);
}

DString::DString(const char16_t* wide) {
  if (wide != nullptr) AssignWide(wide);
}

DString::~DString() {
  FreeBlock(text_);
  text_ = nullptr;
}

DString& DString::operator=(const DString& other) {
  if (this != &other) Assign(other);
  return *this;
}

DString& DString::operator=(DString&& other) noexcept {
  if (this != &other) {
    FreeBlock(text_);
    text_ = other.text_;
    other.text_ = nullptr;
  }
  return *this;
}

DString& DString::operator=(const char* text) {
  Assign(text);
  return *this;
}

// ---- Capacity ----

void DString::Reserve(int n) {
  if (n < 0) return;
  if (text_ == nullptr) {
    text_ = NewBlock(static_cast<long long>(n) + kFirstSpare, kSharedPrecision);
    return;
  }
  Header* h = HeaderOf(text_);
  if (h->capacity >= static_cast<long long>(n) + 2) return;
  long long base = (3LL * n + 6) / 2;
  char* grown = NewBlock(base + 11, h->precision);
  std::memcpy(grown, text_, static_cast<size_t>(h->capacity) + 2);
  Header* g = HeaderOf(grown);
  g->rawAccess = h->rawAccess;
  g->length = h->length;
  FreeBlock(text_);
  text_ = grown;
}

void DString::SetPrecision(int8_t precision) {
  Reserve(1);
  HeaderOf(text_)->precision = precision;
}

int8_t DString::Precision() const { return text_ ? HeaderOf(text_)->precision : kSharedPrecision; }

int DString::Capacity() const { return text_ ? HeaderOf(text_)->capacity : 0; }

// ---- Read access ----

int DString::Length() const {
  if (text_ == nullptr) return 0;
  int known = HeaderOf(text_)->length;
  return known >= 0 ? known : static_cast<int>(std::strlen(text_));
}

void DString::SetLength(int n) {
  if (text_ == nullptr) return;
  Header* h = HeaderOf(text_);
  h->length = h->rawAccess ? -1 : n;
}

void DString::Relength() {
  if (text_ != nullptr) SetLength(HeaderOf(text_)->rawAccess ? -1 : static_cast<int>(std::strlen(text_)));
}

void DString::Rewritten() {
  if (text_ == nullptr) return;
  HeaderOf(text_)->rawAccess = 0;
  Relength();
}

void DString::MarkRaw() {
  Header* h = HeaderOf(text_);
  h->rawAccess = 1;
  h->length = -1;
}

char DString::CharAt(int i) const {
  if (text_ == nullptr || i < 0 || i >= Length()) return '\0';
  return text_[i];
}

char& DString::At(int i) {
  if (i < 0) RaiseFatalError("DString::At: negative index");
  Reserve(i + 2);
  MarkRaw();
  return text_[i];
}

char* DString::LastCharPtr() {
  if (text_ == nullptr) return nullptr;
  int n = Length();
  MarkRaw();
  return n > 0 ? text_ + n - 1 : text_;
}

// ---- Assignment ----

void DString::Assign(const char* text) {
  if (text == nullptr || text[0] == '\0') {
    Clear();
    return;
  }
  AssignBytes(text, CheckedLength(std::strlen(text)));
}

void DString::Assign(const char* text, int n) {
  if (text == nullptr || n <= 0 || text[0] == '\0') {
    Clear();
    return;
  }
  AssignBytes(text, static_cast<int>(strnlen(text, static_cast<size_t>(n))));
}

void DString::AssignPrefix(const char* text, int maxBytes) {
  if (text == nullptr || maxBytes <= 0) {
    Clear();
    return;
  }
  // Three bytes past the limit tell whether a character would be cut there.
  const size_t n = strnlen(text, static_cast<size_t>(maxBytes) + 3);
  const int cut = static_cast<int>(platform::Utf8CutBytes(text, n, static_cast<size_t>(maxBytes)));
  if (cut == 0)
    Clear();
  else
    AssignBytes(text, cut);
}

void DString::AssignBytes(const char* text, int n) {
  char* const base = text_;
  if (base != nullptr) {
    Header* const h = HeaderOf(base);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(text) - reinterpret_cast<uintptr_t>(base);
    if (offset < static_cast<uintptr_t>(h->capacity) + 2) {
      // Part of our own text: it already fits.
      std::memmove(base, text, static_cast<size_t>(n));
    } else if (n <= h->capacity - 2) {
      // The block is large enough (the rule of Reserve): the usual case when a list of
      // fields is refilled line after line. Short texts are moved without a call.
      if (n <= 16)
        CopyShort(base, text, static_cast<size_t>(n));
      else
        std::memcpy(base, text, static_cast<size_t>(n));
    } else {
      Reserve(n);
      std::memcpy(text_, text, static_cast<size_t>(n));
    }
  } else {
    Reserve(n);
    std::memcpy(text_, text, static_cast<size_t>(n));
  }
  text_[n] = '\0';
  Header* const h = HeaderOf(text_);
  h->rawAccess = 0;
  h->length = n;
}

void DString::AssignField(const char* text, int n) {
  char* const base = text_;
  if (base != nullptr && n > 0) {
    Header* const h = HeaderOf(base);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(text) - reinterpret_cast<uintptr_t>(base);
    if (offset >= static_cast<uintptr_t>(h->capacity) + 2 && n <= h->capacity - 2) {
      // The byte after the field is copied too and then replaced by the terminator.
      if (n < 16)
        CopyShort(base, text, static_cast<size_t>(n) + 1);
      else
        std::memcpy(base, text, static_cast<size_t>(n));
      base[n] = '\0';
      h->rawAccess = 0;
      h->length = n;
      return;
    }
  }
  Assign(text, n);
}

void DString::Assign(const DString& other) {
  if (&other != this) Assign(other.text_);
}

void DString::Clear() {
  if (text_ == nullptr) return;
  text_[0] = '\0';
  HeaderOf(text_)->rawAccess = 0;
  SetLength(0);
}

void DString::ClearWithBlock() {
  Reserve(1);
  Clear();
}

void DString::MoveTo(DString& target) {
  if (&target == this) return;
  target.Assign(*this);
  Clear();
}

void DString::WriteAt(int offset, const void* bytes, int n) {
  if (n <= 0) return;
  if (offset < 0) RaiseFatalError("DString::WriteAt: negative offset");
  const char* src = static_cast<const char*>(bytes);
  if (text_ && src >= text_ && src < text_ + Capacity() + 2) {
    DString copy;
    copy.WriteAt(0, src, n);
    WriteAt(offset, copy.text_, n);
    return;
  }
  Reserve(offset + n);
  std::memcpy(text_ + offset, src, n);
  HeaderOf(text_)->length = -1;
}

// ---- Appending ----

void DString::AppendSlow(const char* text, size_t n) {
  if (text == nullptr) return;
  if (n == kUnmeasured) n = std::strlen(text);
  if (n == 0) return;
  if (text_ != nullptr) {
    Header* const h = HeaderOf(text_);
    const long long known = h->length;  // -1 whenever raw access was given
    const uintptr_t offset = reinterpret_cast<uintptr_t>(text) - reinterpret_cast<uintptr_t>(text_);
    if (known >= 0 && static_cast<long long>(n) <= h->capacity - 2 - known &&
        offset >= static_cast<uintptr_t>(h->capacity) + 2) {
      h->length = static_cast<int>(known + static_cast<long long>(n));
      // The terminator too.
      if (n < 16)
        CopyShort(text_ + known, text, n + 1);
      else
        std::memcpy(text_ + known, text, n + 1);
      return;
    }
  }
  const size_t len = static_cast<size_t>(Length());
  const int total = CheckedLength(len + n);
  if (text_ && text >= text_ && text < text_ + Capacity() + 2) {
    const long long offset = text - text_;
    Reserve(total);
    std::memmove(text_ + len, text_ + offset, n);
  } else {
    Reserve(total);
    std::memcpy(text_ + len, text, n);
  }
  text_[len + n] = '\0';
  SetLength(total);
}

void DString::Append(const DString& other) {
  if (other.IsEmpty()) return;
  if (&other == this) {
    DString copy(*this);
    Append(copy.text_);
    return;
  }
  Append(other.text_);
}

void DString::AppendChar(char c) {
  int len = Length();
  Reserve(len + 2);
  text_[len] = c;
  text_[len + 1] = '\0';
  SetLength(c == '\0' ? len : len + 1);
}

void DString::AppendInt(int v) { AppendIntegerText(*this, v); }
void DString::AppendInt(short v) { AppendIntegerText(*this, v); }
void DString::AppendInt(long v) { AppendIntegerText(*this, v); }
void DString::AppendInt(long long v) { AppendIntegerText(*this, v); }
void DString::AppendInt(unsigned v) { AppendIntegerText(*this, v); }
void DString::AppendInt(unsigned short v) { AppendIntegerText(*this, v); }
void DString::AppendInt(unsigned char v) { AppendIntegerText(*this, static_cast<unsigned>(v)); }
void DString::AppendInt(unsigned long v) { AppendIntegerText(*this, v); }
void DString::AppendInt(unsigned long long v) { AppendIntegerText(*this, v); }

void DString::AppendDouble(double v) {
  // Fixed notation in the C locale gives exactly the text of "%.<p>f" (or "%f").
  int p = Precision();
  if (p < 0) p = 6;
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, p);
  *r.ptr = '\0';
  AppendSlow(buf, static_cast<size_t>(r.ptr - buf));  // the length is known
}

void DString::AppendDouble(float v) { AppendDouble(static_cast<double>(v)); }

DString operator+(const DString& a, const DString& b) {
  DString r(a);
  r.Append(b);
  return r;
}

DString operator+(const DString& a, const char* b) {
  DString r(a);
  r.Append(b);
  return r;
}

DString operator+(const DString& a, char c) {
  DString r(a);
  r.AppendChar(c);
  return r;
}

// ---- Comparison ----

int DString::Compare(const char* s) const {
  if (s == nullptr || s[0] == '\0') return IsEmpty() ? 0 : 1;
  if (IsEmpty()) return -1;
  return std::strcmp(text_, s);
}

int DString::Compare(const char* s, int n) const {
  bool otherEmpty = s == nullptr || s[0] == '\0';
  if (IsEmpty()) return otherEmpty ? 0 : 1;
  if (s == nullptr) return 1;
  if (n <= 0) return 0;
  return std::strncmp(text_, s, static_cast<size_t>(n));
}

// ---- Formatting and numbers ----

void DString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void DString::FormatV(const char* format, va_list args) {
  // Every formatted text in the program is one line, a number or a file name; a
  // longer result is cut rather than written past the buffer.
  char buf[1000];
  if (format != nullptr) {
    const int n = FormatSingleNumber(buf, sizeof buf, format, args);
    if (n >= 0) {
      Assign(buf, n);
      return;
    }
  }
  buf[0] = '\0';
  const int n = format == nullptr ? -1 : platform::VFormatC(buf, sizeof buf, format, args);
  if (n < 0) buf[0] = '\0';
  // A result cut at the buffer's end keeps only whole characters.
  if (n >= static_cast<int>(sizeof buf)) buf[platform::Utf8WholePrefix(buf, sizeof buf - 1)] = '\0';
  Assign(buf);
}

int DString::ToInt() const {
  const char* p = Text();
  while (IsSpaceC(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  long long v = 0;
  for (; IsDigitC(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

double DString::ToDouble() const { return StringToDouble(Text()); }

unsigned DString::HexToInt() const {
  const char* p = Text();
  while (IsSpaceC(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0) p += 2;
  unsigned long long v = 0;
  for (int d; (d = digit(*p)) >= 0; ++p) {
    v = v * 16 + static_cast<unsigned>(d);
    if (v > UINT_MAX) v = UINT_MAX;
  }
  unsigned r = static_cast<unsigned>(v);
  return negative ? 0u - r : r;
}

// The unsigned decimal number at p (digits, an optional fraction, an optional
// exponent) when its digits fit in 53 bits and its power of ten is one that a
// double holds exactly: then one multiplication or division rounds the exact
// value once, which is the correctly rounded result the general conversion
// gives too. False when the general conversion is needed.
static bool ExactShortDecimal(const char* p, const char* end, double& out) {
#if FLT_EVAL_METHOD == 0
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  uint64_t m = 0;
  const char* q = p;
  while (q < end && IsDigitC(*q)) m = m * 10 + static_cast<unsigned>(*q++ - '0');
  long digits = q - p;
  long exp10 = 0;
  if (q < end && *q == '.') {
    const char* const fraction = ++q;
    while (q < end && IsDigitC(*q)) m = m * 10 + static_cast<unsigned>(*q++ - '0');
    exp10 = -(q - fraction);
    digits += q - fraction;
  }
  if (digits > 19) return false;  // m may have wrapped
  if (q < end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    const bool minus = e < end && *e == '-';
    if (e < end && (*e == '+' || *e == '-')) ++e;
    long x = 0;
    while (e < end && IsDigitC(*e)) {
      if (x < 100000) x = x * 10 + (*e - '0');
      ++e;
    }
    exp10 += minus ? -x : x;
  }
  if (m > (uint64_t{1} << 53) || exp10 < -22 || exp10 > 22) return false;
  const double v = static_cast<double>(m);
  out = exp10 < 0 ? v / kPowers[-exp10] : v * kPowers[exp10];
  return true;
#else
  (void)p;
  (void)end;
  (void)out;
  return false;
#endif
}

double StringToDouble(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && IsSpaceC(*p)) ++p;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  // Decimal numbers only: no "inf", "nan" or hexadecimal forms.
  if (!(p < end && IsDigitC(*p)) && !(end - p >= 2 && *p == '.' && IsDigitC(p[1]))) return 0.0;
  double v = 0.0;
  if (ExactShortDecimal(p, end, v)) return negative ? -v : v;
  if (std::from_chars(p, end, v, std::chars_format::general).ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: strtod gives the infinity or the tiny value.
    const std::string rest(p, end);
    v = platform::StrToDoubleC(rest.c_str(), nullptr);
  }
  return negative ? -v : v;
}

double StringToDouble(const char* text) {
  return text == nullptr ? 0.0 : StringToDouble(text, text + std::strlen(text));
}

void DString::AssignDoubleDigits(double value, int digits) {
  // The integer part's text, as "%d" writes it for values within int range.
  const double whole = std::trunc(value);
  DString integer;
  if (std::fabs(whole) < 1e18)
    integer.AppendInt(static_cast<long long>(whole));
  else
    integer.Format("%.0f", whole);
  int decimals = digits - integer.Length();
  if (decimals < 0) decimals = 0;
  if (decimals > 127) decimals = 127;
  Clear();
  int8_t keep = Precision();
  SetPrecision(static_cast<int8_t>(decimals));
  AppendDouble(value);
  SetPrecision(keep);
}

// ---- Words ----

void DString::ExtractWord(DString& word) {
  if (IsEmpty()) return;
  const char* p = text_;
  while (*p == ' ') ++p;
  const char* blank = std::strchr(p, ' ');
  if (blank == nullptr) {
    DString w(p);
    Clear();
    word = std::move(w);
    return;
  }
  DString w;
  w.ClearWithBlock();
  w.Assign(p, static_cast<int>(blank - p));
  Assign(blank + 1);
  word = std::move(w);
}

namespace {

// The next word of `s` (removed from it) read as a number of type T.
template <class T>
T NextWordAs(DString& s) {
  DString w;
  s.ExtractWord(w);
  if constexpr (std::is_floating_point_v<T>)
    return static_cast<T>(w.ToDouble());
  else
    return static_cast<T>(w.ToInt());
}

}  // namespace

void DString::ExtractWord(int& value) { value = NextWordAs<int>(*this); }
void DString::ExtractWord(short& value) { value = NextWordAs<short>(*this); }
void DString::ExtractWord(long& value) { value = NextWordAs<long>(*this); }
void DString::ExtractWord(float& value) { value = NextWordAs<float>(*this); }
void DString::ExtractWord(double& value) { value = NextWordAs<double>(*this); }

void DString::ExtractWord(bool& value) {
  value = ToInt() != 0;
  DString w;
  ExtractWord(w);
}

// ---- Binary form ----

bool DString::WriteBinary(std::FILE* file) const {
  size_t n = static_cast<size_t>(Length());
  if (n > 0xFFFF) return false;
  unsigned char len[2] = {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8)};
  return std::fwrite(len, 1, 2, file) == 2 && std::fwrite(Text(), 1, n, file) == n &&
         std::fputc('\n', file) != EOF;
}

bool DString::ReadBinary(std::FILE* file, int maxLength) {
  unsigned char len[2];
  if (std::fread(len, 1, 2, file) != 2) return false;
  int n = len[0] | (len[1] << 8);
  if (n > maxLength) return false;
  DString read;
  read.Reserve(n + 1);
  if (std::fread(read.text_, 1, static_cast<size_t>(n) + 1, file) != static_cast<size_t>(n) + 1) return false;
  read.text_[n + 1] = '\0';
  if (char* lf = static_cast<char*>(std::memchr(read.text_, '\n', static_cast<size_t>(n) + 1))) *lf = '\0';
  Assign(read);
  return true;
}
