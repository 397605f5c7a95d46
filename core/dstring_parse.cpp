// The searching, folding, editing, hexadecimal and wide-text operations of DString,
// the in-place token splitter and the UTF-16 buffer.
#include "core/dstring_parse.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/dstring_charset.h"
#include "core/fatal.h"
#include "platform/codepage.h"

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The plain letter of each accented Latin-1 letter the program knows, 0 elsewhere.
constexpr std::array<char, 256> MakeAccentTable() {
  // Value-initialised, so a byte with no plain letter keeps 0, which callers read as "not folded".
  std::array<char, 256> t{};
  const char* upper = "AAAxAxxxEEEEIIIIxNOOOxOxxUUUU";  // 0xC0..0xDC ('x': not folded)
  for (int i = 0; upper[i]; ++i) {
    if (upper[i] == 'x') continue;
    t[0xC0 + i] = upper[i];
    // Each lower-case letter sits 32 above its capital, so one string fills both halves: at i = 17
    // the 'N' goes to 0xD1 and 'n' to 0xF1.
    t[0xE0 + i] = static_cast<char>(upper[i] + 32);
  }
  return t;
}
constexpr std::array<char, 256> kPlainLetter = MakeAccentTable();

// The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
char Plain(char c) { return kPlainLetter[static_cast<unsigned char>(c)]; }

// The Latin-1 letters (U+00C0..U+00FF) are the two-byte sequences C3 80..C3 BF; the
// second byte alone is the letter's Latin-1 byte less 0x40.
constexpr unsigned char kLatin1Lead = 0xC3;
bool IsLatin1Pair(const char* p) {
  // The second byte is read only after the lead byte matched, so at worst it is the terminator,
  // which fails the 0x80 test.
  return static_cast<unsigned char>(p[0]) == kLatin1Lead && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80;
}
// Valid only where IsLatin1Pair(p) holds. C3 A9 gives A9 + 40 = E9.
char Latin1Of(const char* p) { return static_cast<char>(static_cast<unsigned char>(p[1]) + 0x40); }

// The plain letter of the accented Latin-1 letter at p, 0 when there is none.
char PlainAt(const char* p) { return IsLatin1Pair(p) ? Plain(Latin1Of(p)) : 0; }

size_t WideLength(const char16_t* w) {
  size_t n = 0;
  if (w)
    while (w[n]) ++n;
  return n;
}

}  // namespace

// ---- Free helpers ----

bool IsWordChar(char c) {
  // ASCII only: the bytes of an accented letter are no word characters, so a whole-word search
  // sees a word boundary next to one.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Gives the number of text bytes used, 2 for a folded accented letter and 1 otherwise, while
// `folded` is one character either way. Apostrophe, hyphen and underscore become a blank, so a
// search text must have them as blanks too.
int FoldAccentAt(const char* p, char& folded) {
  if (char plain = PlainAt(p)) {
    folded = plain;
    return 2;
  }
  folded = (*p == '\'' || *p == '-' || *p == '_') ? ' ' : *p;
  return 1;
}

// Works in place: each step writes one byte and uses up one or two, so `out` never passes `p`.
bool FoldAccents(char* text) {
  if (text == nullptr) return false;
  bool changed = false;
  char* out = text;
  for (const char* p = text; *p;) {
    char f;
    const int n = FoldAccentAt(p, f);
    changed |= n != 1 || f != *p;
    *out++ = f;
    p += n;
  }
  *out = '\0';
  return changed;
}

// Texts of different length give -1 whichever is longer, so the sign orders only texts of equal
// length; EqualsNoCase relies on the zero alone.
int CompareNoCase(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  size_t n = std::strlen(a);
  if (n != std::strlen(b)) return -1;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

void FillBytes(void* buffer, int n, unsigned char value) {
  // A negative n would turn into a huge size_t, hence the test before the cast.
  if (n > 0) std::memset(buffer, value, static_cast<size_t>(n));
}

void ZeroBytes(void* buffer, int n) { FillBytes(buffer, n, 0); }

// ---- Searching ----

int DString::FindChar(char c) const {
  if (IsNull()) return c == '\0' ? 0 : -1;
  // strchr also matches the terminator, which is how a search for NUL gives the length.
  const char* p = std::strchr(text_, c);
  return p ? static_cast<int>(p - text_) : -1;
}

int DString::FindCharFrom(char c, int start) const {
  if (IsNull()) return -1;
  if (start < 0) start = 0;
  // A start equal to the length is allowed; the search then begins at the terminator.
  if (start > Length()) return -1;
  const char* p = std::strchr(text_ + start, c);
  return p ? static_cast<int>(p - text_) : -1;
}

int DString::FindCharIn(char c, int n) const {
  if (IsNull() || n <= 0) return -1;
  // memchr does not stop at a NUL, so the capacity is the limit that keeps it inside the block.
  if (n > Capacity()) n = Capacity();
  const void* p = std::memchr(text_, c, static_cast<size_t>(n));
  return p ? static_cast<int>(static_cast<const char*>(p) - text_) : -1;
}

int DString::ReverseFind(char c) const {
  if (IsNull()) return c == '\0' ? 0 : -1;
  const char* p = std::strrchr(text_, c);
  return p ? static_cast<int>(p - text_) : -1;
}

int DString::FindText(const char* s) const {
  if (IsNull() || s == nullptr) return -1;
  const char* p = std::strstr(text_, s);
  return p ? static_cast<int>(p - text_) : -1;
}

int DString::FindTextEx(const char* s, int start, bool wholeWord, bool ignoreCase, bool foldAccents) const {
  if (IsNull() || s == nullptr) return -1;
  int len = Length();
  if (start < 0) start = 0;
  if (start > len) return -1;
  // With no option set the bytes are compared as they stand, and strstr does the whole search.
  if (!wholeWord && !ignoreCase && !foldAccents) {
    const char* p = std::strstr(text_ + start, s);
    return p ? static_cast<int>(p - text_) : -1;
  }
  const int n = static_cast<int>(std::strlen(s));
  // A folded accented letter takes two bytes of the text for one of s, so a match is
  // measured in the text as it goes; candidates start on character boundaries.
  for (int p = start; p <= len;
       p = p < len ? static_cast<int>(platform::Utf8Next(text_, static_cast<size_t>(len), static_cast<size_t>(p)))
                   : len + 1) {
    // k counts characters of s and q bytes of the text. With both folding options, "ETE" matches
    // the bytes C3 A9 74 C3 A9: q moves by 2, 1 and 2, so the match ends at p + 5 although n is 3.
    int k = 0;
    int q = p;
    for (; k < n && q < len; ++k) {
      char c;
      int used = 1;
      if (foldAccents)
        used = FoldAccentAt(text_ + q, c);
      else
        c = text_[q];
      if (ignoreCase) c = UpperAscii(c);
      if (c != s[k]) break;
      q += used;
    }
    // Either a character differed or the text ended before s did.
    if (k < n) continue;
    // The start and end of the text count as word boundaries. The end is tested at q, not p + n,
    // because folded letters are longer in the text.
    if (wholeWord && ((p > 0 && IsWordChar(text_[p - 1])) || (q < len && IsWordChar(text_[q])))) continue;
    return p;
  }
  return -1;
}

int DString::FindAnyOf(const char* set, int start) const {
  // A null set has no members, so the result is then -1.
  const CharSet chars(set);
  int len = Length();
  for (int i = start < 0 ? 0 : start; i < len; ++i)
    if (chars.Has(text_[i])) return i;
  return -1;
}

int DString::CountChar(char c) const {
  if (c == '\0') return 0;
  int n = 0;
  for (const char* p = Text(); *p; ++p) n += *p == c;
  return n;
}

// For "a,b",,c with the quotes in the text and ',' as separator, the comma at 2 is skipped as
// quoted, the scan stops at 5, the run ends at 7 and 7 is returned. An unclosed quote hides all
// later separators, which gives -1.
int DString::SkipToNextField(const char* separators) const {
  const CharSet seps(separators);
  const char* t = Text();
  int i = 0;
  bool quoted = false;
  for (; t[i]; ++i) {
    if (t[i] == '"')
      quoted = !quoted;
    else if (!quoted && seps.Has(t[i]))
      break;
  }
  while (seps.Has(t[i])) ++i;
  return t[i] ? i : -1;
}

// ---- Case and accents ----

void DString::ToUpper(bool accents) {
  for (char* p = text_; p && *p; ++p) {
    *p = UpperAscii(*p);
    // Lower-case accented letters sit 32 above their capitals in Latin-1, and so does
    // the second byte of their UTF-8 pair.
    if (accents && IsLatin1Pair(p)) {
      // Only letters in the table are changed: C3 A9 is E9 in Latin-1, so its second byte becomes
      // 89, the capital's. The pair stays two bytes, so the text keeps its length.
      if (static_cast<unsigned char>(Latin1Of(p)) >= 0xE0 && Plain(Latin1Of(p))) p[1] = static_cast<char>(p[1] - 32);
      ++p;
    }
  }
}

void DString::ToLower(bool includeFirst) {
  if (IsEmpty()) return;
  // Starting at 1 is in bounds because the text is not empty: position 1 is at least the
  // terminator.
  for (char* p = text_ + (includeFirst ? 0 : 1); *p; ++p) *p = LowerAscii(*p);
}

void DString::Capitalize() {
  if (IsEmpty()) return;
  // For a lone '&' this is the terminator, which UpperAscii leaves alone.
  char* p = text_[0] == '&' ? text_ + 1 : text_;
  *p = UpperAscii(*p);
}

void DString::StripAccents() {
  if (text_ == nullptr) return;
  // Measured before the first write, as it marks the end of the input for the decoder.
  const int len = Length();
  char* out = text_;
  for (const char* p = text_; *p;) {
    if (static_cast<unsigned char>(*p) < 128) {
      *out++ = *p++;
      continue;
    }
    // DecodeUtf8 moves p past the character, so its start is kept for the accent look-up.
    const char* start = p;
    const char32_t u = platform::DecodeUtf8(p, text_ + len);
    if (char plain = PlainAt(start))
      *out++ = plain;
    else
      *out++ = u == 0xDF ? 's' : '-';  // sharp s; any other character one '-'
  }
  *out = '\0';
  // A multi-byte character shrinks to one byte, so the length from before no longer holds.
  Relength();
}

// ---- Editing in place ----

namespace {

// Removes the characters a and b at the start (and at the end when `bothEnds`);
// the length left. A text field read from a file is trimmed this way once per
// field, so the characters are compared directly and the text measured once.
size_t TrimSet(char* text, char a, char b, bool bothEnds) {
  if (text == nullptr) return 0;
  const auto in_set = [a, b](char c) { return c == a || c == b; };
  size_t n = std::strlen(text);
  if (bothEnds)
    while (n > 0 && in_set(text[n - 1])) --n;
  // The end is cut before the start is scanned, so a text of trimmed characters alone is already
  // empty here and the scan below stops at once.
  text[n] = '\0';
  size_t s = 0;
  while (s < n && in_set(text[s])) ++s;
  // The extra byte carries the terminator. For "  ab " n is 4 and s is 2: three bytes move and the
  // length left is 2.
  if (s > 0) std::memmove(text, text + s, n - s + 1);
  return n - s;
}

}  // namespace

// Passing the same character twice makes a set of one. The length TrimSet returns goes to the
// header, so the text is not measured again.
void DString::Trim() { SetLength(static_cast<int>(TrimSet(text_, ' ', ' ', true))); }

void DString::TrimBlanks() { SetLength(static_cast<int>(TrimSet(text_, ' ', '\t', true))); }

void DString::TrimLeadingBlanks() { SetLength(static_cast<int>(TrimSet(text_, ' ', '\t', false))); }

void DString::TrimLineBreaks() { SetLength(static_cast<int>(TrimSet(text_, '\r', '\n', true))); }

int DString::UnquoteWith(char open, char close) {
  Trim();
  int n = Length();
  if (n == 0) return 0;
  // The closing mark goes even when the opening one is missing; the result reports the opening one
  // only. A lone '"' is removed here, the text is then empty and the result is 0.
  if (text_[n - 1] == close) {
    text_[n - 1] = '\0';
    Relength();
  }
  if (text_[0] != open) return 0;
  DropFirst(1);
  return 1;
}

int DString::Unquote() { return UnquoteWith('"', '"'); }
int DString::UnquoteAngles() { return UnquoteWith('<', '>'); }

int DString::StripBrackets() {
  int close = FindChar(']');
  // A result of 0 does not always mean an unchanged text: "ab]c" has no '[' but is still cut to
  // "ab" below.
  if (close <= 0) return 0;
  text_[close] = '\0';
  Relength();
  if (text_[0] != '[') return 0;
  DropFirst(1);
  return 1;
}

int DString::StripParentheses() {
  // Searching from the end keeps inner pairs whole: "(a(b))" becomes "a(b)".
  int close = ReverseFind(')');
  if (close <= 0) return 0;
  text_[close] = '\0';
  Relength();
  if (text_[0] != '(') return 0;
  DropFirst(1);
  return 1;
}

bool DString::IsBracketed() const {
  int n = Length();
  return n > 2 && text_[0] == '[' && text_[n - 1] == ']';
}

int DString::SplitKeyValue(DString& key, DString& value) const {
  int eq = FindChar('=');
  if (eq <= 0) return 0;
  // Both parts are built before either target is assigned, so `key` or `value` may be this very
  // string. "a=b=c" gives "a" and "b=c".
  DString k = Substring(0, eq);
  DString v(text_ + eq + 1);
  key = std::move(k);
  value = std::move(v);
  return 1;
}

int DString::RemoveChar(char c) {
  // FindChar would find the terminator for NUL, so that case is ruled out first.
  int i = c == '\0' ? -1 : FindChar(c);
  if (i < 0) return 0;
  // The length counted from the removed character equals the tail plus its terminator: in "a&bc"
  // it is 3, which moves "bc" and the NUL.
  std::memmove(text_ + i, text_ + i + 1, std::strlen(text_ + i));
  Relength();
  return 1;
}

int DString::RemoveAllChar(char c) {
  char set[2] = {c, '\0'};
  RemoveChars(set);
  return 1;
}

int DString::RemoveChars(const char* set) {
  if (IsNull()) return 0;
  const CharSet chars(set);
  char* w = text_;
  for (const char* r = text_; *r; ++r)
    if (!chars.Has(*r)) *w++ = *r;
  // Must come before the terminator is written at w. The old terminator is still in place, so its
  // distance from w is the number removed: for "a-b-c" without '-', w stops at 3, the old end is
  // 5, and the count is 2.
  int removed = static_cast<int>(std::strlen(w));
  *w = '\0';
  Relength();
  return removed;
}

const char* DString::RemoveAmpersand() {
  RemoveChar('&');
  return Text();
}

int DString::ReplaceChar(char from, char to) {
  if (from == to || from == '\0' || IsNull()) return 0;
  int n = 0;
  for (int i = Length() - 1; i >= 0; --i)
    if (text_[i] == from) {
      // The length was taken once before the loop, so writing a NUL does not end the scan early.
      text_[i] = to;
      ++n;
    }
  Relength();  // a NUL for `to` cuts the text
  return n;
}

int DString::Replace(const char* from, const char* to, bool wholeWord) {
  if (from == nullptr || from[0] == '\0') return 0;
  if (to == nullptr) to = "";
  if (std::strcmp(from, to) == 0) return 0;
  // Copies, so that arguments pointing into this text stay valid while it changes.
  DString f(from), t(to);
  int fromLen = f.Length(), toLen = t.Length();
  int count = 0;
  for (int pos = FindTextEx(f.Text(), 0, wholeWord, false, false); pos >= 0;
       pos = FindTextEx(f.Text(), pos + toLen, wholeWord, false, false)) {
    int len = Length();
    // pos is an index, not a pointer, so it stays good if the block moves.
    Reserve(len - fromLen + toLen);
    // The tail moves before the new text is copied in, or a longer `to` would overwrite it.
    // Replacing "." by "--" in "a.b" moves "b" and its NUL from 2 to 3.
    std::memmove(text_ + pos + toLen, text_ + pos + fromLen, static_cast<size_t>(len - pos - fromLen) + 1);
    std::memcpy(text_ + pos, t.Text(), static_cast<size_t>(toLen));
    // The next search reads Length(), so the new length must be in place by then.
    SetLength(len - fromLen + toLen);
    ++count;
  }
  return count;
}

void DString::InsertAt(const char* text, int position) {
  if (text == nullptr || text[0] == '\0' || position < 0) return;
  int len = Length();
  if (position > len) return;
  // A copy, because `text` may point into this string, whose bytes are about to move.
  DString insert(text);
  int n = insert.Length();
  Reserve(len + n);
  std::memmove(text_ + position + n, text_ + position, static_cast<size_t>(len - position) + 1);
  std::memcpy(text_ + position, insert.Text(), static_cast<size_t>(n));
  SetLength(len + n);
}

void DString::DropFirst(int n) {
  if (n <= 0 || IsNull()) return;
  int len = Length();
  if (n >= len) {
    text_[0] = '\0';
    SetLength(0);
    return;
  }
  std::memmove(text_, text_ + n, static_cast<size_t>(len - n) + 1);
  SetLength(len - n);
}

void DString::TruncateAt(char c) {
  int i = c == '\0' ? -1 : FindChar(c);
  if (i >= 0) {
    text_[i] = '\0';
    SetLength(i);
  }
}

DString DString::Substring(int start, int end) const {
  int len = Length();
  if (start < 0) start = 0;
  if (end > len) end = len;
  DString r;
  // An empty range gives an empty string with a block, not a null one.
  if (start >= end) {
    r.ClearWithBlock();
    return r;
  }
  r.ClearWithBlock();
  // An end inside a character moves back to its start; the start is the caller's.
  const int n = static_cast<int>(
      platform::Utf8CutBytes(text_ + start, static_cast<size_t>(len - start), static_cast<size_t>(end - start)));
  // n can be 0 here: asking for the first byte of a two-byte character moves the end back to the
  // start. AssignBytes takes only n > 0.
  if (n > 0) r.AssignBytes(text_ + start, n);
  return r;
}

DString DString::SubstringIncl(int start, int end) const {
  if (end == -1) end = Length() - 1;
  // Covers the empty text too, where the end worked out above is -1.
  if (end < start) return Substring(0, 0);
  return Substring(start, end + 1);
}

DString DString::SubstringLen(int pos, int n) const {
  if (n <= 0) return Substring(0, 0);
  return Substring(pos, pos + n);
}

// The last '(' has no other after it, so the first ')' that follows closes the innermost pair:
// "f(a(b)c)" gives "b".
bool DString::InnermostParentheses(DString& inner) const {
  int open = ReverseFind('(');
  if (open < 0) return false;
  int close = FindCharFrom(')', open + 1);
  if (close < 0) return false;
  inner = Substring(open + 1, close);
  return true;
}

int DString::ExtractBody(DString& body) const {
  static constexpr char kOpen[] = "<BODY>";
  static constexpr char kClose[] = "</BODY>";
  int open = FindText(kOpen);
  if (open < 0) return 0;
  // sizeof counts the terminator, hence the less one. Searching for the closing mark from here
  // ignores one that stands before the opening mark.
  int from = open + static_cast<int>(sizeof kOpen) - 1;
  const char* close = std::strstr(text_ + from, kClose);
  if (close == nullptr) return 0;
  body = Substring(from, static_cast<int>(close - text_));
  body.TrimLineBreaks();
  return 1;
}

DString DString::PercentEncoded() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  DString r;
  // Room for the worst case, in which every byte becomes three characters.
  r.Reserve(Length() * 3);
  for (const char* p = Text(); *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // The underscore is a word character but is encoded like punctuation, as "%5F".
    if (IsWordChar(*p) && c != '_') {
      r.AppendChar(*p);
    } else if (c == ' ') {
      r.AppendChar(' ');
    } else {
      char enc[4] = {'%', kHex[c >> 4], kHex[c & 15], '\0'};
      r.Append(enc);
    }
  }
  return r;
}

// ---- Hexadecimal ----

void DString::ToHex(int n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (n > Capacity()) n = Capacity();  // the bytes may hold NULs, so the block bounds them
  if (n <= 0) {
    Clear();
    return;
  }
  // A separate string is needed because the output is twice as long as the input and would
  // overwrite bytes not yet read.
  DString hex;
  hex.Reserve(2 * n);
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text_[i]);
    hex.text_[2 * i] = kHex[c >> 4];
    hex.text_[2 * i + 1] = kHex[c & 15];
  }
  hex.text_[2 * n] = '\0';
  // The digits were written straight into the block, so the header has to be told the length.
  hex.SetLength(2 * n);
  *this = std::move(hex);
}

DString DString::HexCopy(int n) const {
  DString r;
  if (n < 0) n = Length();
  if (n > Capacity()) n = Capacity();
  // WriteAt adds no terminator; none is needed, as ToHex goes by the count n.
  if (n > 0) r.WriteAt(0, text_, n);
  r.ToHex(n);
  return r;
}

int DString::FromHex(int& byteCount) {
  int len = Length();
  if (len % 2 != 0) return 0;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // All digits are checked before the first write, which is what keeps the text unchanged on
  // failure; byteCount is not set then either.
  for (int i = 0; i < len; ++i)
    if (digit(text_[i]) < 0) return 0;  // a pair that is not hexadecimal: unchanged
  // Safe in place, since byte i is written after positions 2i and 2i + 1 are read and later pairs
  // lie further on. "4A6f" becomes the bytes 4A 6F.
  for (int i = 0; i < len / 2; ++i)
    text_[i] = static_cast<char>(digit(text_[2 * i]) * 16 + digit(text_[2 * i + 1]));
  if (text_) text_[len / 2] = '\0';
  Relength();  // the bytes may hold a NUL
  // Callers need this count, as Length() stops at the first zero byte among the decoded ones.
  byteCount = len / 2;
  return 1;
}

// ---- Wide text ----

void DString::AssignWide(const char16_t* wide, int length) {
  if (wide == nullptr) {
    Clear();
    return;
  }
  const size_t n = length < 0 ? WideLength(wide) : static_cast<size_t>(length);
  std::string utf8;
  platform::Utf16ToUtf8(wide, n, utf8);
  // Assign reads up to a NUL, so a zero unit inside an explicit length ends the text there.
  Assign(utf8.c_str());
}

void DString::AppendWide(const char16_t* wide, int length) {
  DString w;
  w.AssignWide(wide, length);
  Append(w);
}

bool DString::EqualsNoCase(const DString& other) const { return CompareNoCase(Text(), other.Text()) == 0; }
bool DString::EqualsNoCase(const char* s) const { return CompareNoCase(Text(), s) == 0; }

bool DString::EqualsNoCase(const char16_t* wide) const {
  DString w;
  w.AssignWide(wide);
  return EqualsNoCase(w);
}

DUString::DUString(const char* text, int length) {
  size_t n = text == nullptr ? 0
             : length < 0    ? std::strlen(text)
                             : strnlen(text, static_cast<size_t>(length));
  // A UTF-8 text never has more UTF-16 units than bytes.
  capacity_ = static_cast<int>(n) + 20;
  // The trailing () zeroes the array. At most n units are written below, so the spare ones keep
  // the text terminated.
  text_ = new char16_t[static_cast<size_t>(capacity_)]();
  if (n > 0) platform::Utf8ToUtf16(text, n, text_, n);
}

DUString::DUString(int capacity) : capacity_(capacity < 1 ? 1 : capacity) {
  text_ = new char16_t[static_cast<size_t>(capacity_)]();
}

DUString::~DUString() { delete[] text_; }

int DUString::Length() const { return static_cast<int>(WideLength(text_)); }

void DUString::Assign(const char* text) {
  const size_t n = text == nullptr ? 0 : std::strlen(text);
  // One unit is held back for the terminator; a text that does not fit is cut.
  const size_t written = platform::Utf8ToUtf16(text, n, text_, static_cast<size_t>(capacity_ - 1));
  text_[written] = u'\0';
}

// ---- Token splitter ----

TokenSplitter::TokenSplitter(DString& text, const char* separators, int maxTokens, bool keepEmpty) {
  Split(text, separators, maxTokens, keepEmpty);
}

TokenSplitter::~TokenSplitter() { delete[] heap_; }

void TokenSplitter::Reset() {
  delete[] heap_;
  heap_ = nullptr;
  capacity_ = kInline;
  count_ = 0;
}

void TokenSplitter::Grow() {
  // The new table is filled before the old one is freed. On the first growth the source is the
  // inline table and the delete of a null heap_ does nothing.
  char** mayor = new char*[static_cast<size_t>(capacity_) * 2];
  std::memcpy(mayor, Table(), static_cast<size_t>(count_) * sizeof(char*));
  delete[] heap_;
  heap_ = mayor;
  capacity_ *= 2;
}

char* TokenSplitter::Token(int i) const {
  if (i < 0 || i >= count_) RaiseFatalError("TokenSplitter: token index out of range");
  return heap_ ? heap_[i] : inline_[i];
}

// Tokens are pointers into the block of `text`, so they hold only until that string is changed or
// destroyed. A maxTokens of 0 or less sets no limit, as the counts compared with it are at least
// 2.
int TokenSplitter::Split(DString& text, const char* separators, int maxTokens, bool keepEmpty) {
  Reset();
  if (text.IsNull()) text.ClearWithBlock();
  // At() also makes the stored length unknown, so the NULs written below cannot contradict it. The
  // length is measured next, before any NUL goes in.
  char* s = &text.At(0);
  const int len = text.Length();
  count_ = 1;
  inline_[0] = s;
  // The single token is the whole text, leading separators included.
  if (maxTokens == 1) return count_;

  // One pass: separators become NULs and each token's start is noted as it is
  // met. A single separator (the common case) is a plain comparison.
  const auto corta = [&](auto separa) {
    int i = 0;
    if (!keepEmpty) {
      // Leading separators start no token.
      while (i < len && separa(s[i])) s[i++] = '\0';
      // For a text of separators alone this is the terminator, leaving one empty token.
      inline_[0] = s + i;
    }
    // Split at ',' with keepEmpty, "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
    // Without it, ",a,,b," gives "a" and "b"; with maxTokens 2, "a,,b" gives "a" and ",b".
    while (i < len) {
      while (i < len && !separa(s[i])) ++i;
      if (i == len) break;
      s[i++] = '\0';
      if (keepEmpty) {
        Add(s + i);
        if (count_ == maxTokens) break;
      } else if (count_ + 1 == maxTokens) {
        // The last token keeps the rest of the text as it stands.
        if (i < len) Add(s + i);
        break;
      } else {
        // A run of separators ends one token; a trailing run starts none.
        while (i < len && separa(s[i])) s[i++] = '\0';
        if (i < len) Add(s + i);
      }
    }
  };
  if (separators != nullptr && separators[0] != '\0' && separators[1] == '\0') {
    const char c = separators[0];
    corta([c](char x) { return x == c; });
  } else {
    // Null or empty separators make an empty set, so the whole text stays one token.
    const CharSet seps(separators);
    corta([&seps](char x) { return seps.Has(x); });
  }
  return count_;
}
