#pragma once
// DString: the program's one text type. It holds UTF-8 text (bytes that are no UTF-8,
// such as an old file name, are kept as they are; lengths and positions count bytes)
// and is a value: copying copies the text. The object is a single pointer to the text; a
// 12-byte header in front of the text holds the capacity and the number of decimal
// places used when a number is appended. A string that never held text is null, and
// every operation treats null exactly like the empty text.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

// The text the read accessors give for a null string.
inline constexpr char EmptyText[] = "";

class DString {
 public:
  // Picks the copy constructor that leaves an empty source's copy null (no block).
  enum NullIfEmptyTag { NullIfEmpty };

  DString() noexcept = default;
  DString(const char* text);  // NOLINT: implicit by design, like a C string
  DString(const DString& other);
  DString(const DString& other, NullIfEmptyTag);
  DString(DString&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
  explicit DString(const char16_t* wide);
  ~DString();

  DString& operator=(const DString& other);
  DString& operator=(DString&& other) noexcept;
  DString& operator=(const char* text);

  // ---- Capacity ----
  // Makes room for a text of n characters (n < 0 does nothing). The first block has
  // 13 characters to spare; a block that is too small grows to floor(1.5 * (n + 2)) + 11.
  void Reserve(int n);
  // Stores the decimal places used by AppendDouble (negative: the C default "%f").
  void SetPrecision(int8_t precision);
  int8_t Precision() const;
  // Characters the block holds (0 for a null string).
  int Capacity() const;

  // ---- Read access (null behaves as the empty text) ----
  const char* Text() const { return text_ ? text_ : EmptyText; }
  int Length() const;
  bool IsEmpty() const { return text_ == nullptr || text_[0] == '\0'; }
  bool IsNull() const { return text_ == nullptr; }
  // NUL when i lies at or beyond the length.
  char CharAt(int i) const;
  // Writable character i; room for i + 2 characters is reserved first, so position
  // Length() may be written (the caller then writes the terminator itself). A
  // negative i is a fatal error.
  char& At(int i);
  // The last character (the terminator of an empty text; null for a null string).
  char* LastCharPtr();

  // ---- Assignment ----
  // A null or empty text empties the string; its block, if any, stays.
  void Assign(const char* text);
  void Assign(const DString& other);
  // The first n bytes of text (fewer when it ends before), then a terminator: a piece
  // of a text whose ends the caller found.
  void Assign(const char* text, int n);
  // Text cut to fit in maxBytes: the whole characters of the NUL-terminated text that
  // fit, never half a UTF-8 sequence (bytes that are no UTF-8 are cut like any other).
  void AssignPrefix(const char* text, int maxBytes);
  // Converts UTF-16 text to UTF-8 (an unpaired surrogate becomes U+FFFD).
  void AssignWide(const char16_t* wide, int length = -1);
  // Writes NUL at the start when there is a block.
  void Clear();
  // As Clear, but the string has a block afterwards.
  void ClearWithBlock();
  // The target receives a copy of the text; this string is then emptied.
  void MoveTo(DString& target);
  // Copies n raw bytes to offset (room reserved first); writes no terminator.
  void WriteAt(int offset, const void* bytes, int n);

  // ---- Appending (null appends nothing) ----
  // Inline for the usual case: a short text that fits in the block after a known length.
  void Append(const char* text) {
    if (__builtin_expect(text_ == nullptr || text == nullptr, 0)) {
      AppendSlow(text, kUnmeasured);
      return;
    }
    const size_t n = __builtin_strlen(text);
    if (n == 0) return;
    if (n < 16) {
      int32_t* const counts = BlockCounts();
      const long long len = counts[1];
      if (len >= 0 && static_cast<long long>(n) <= counts[0] - 2 - len) {
        counts[1] = static_cast<int32_t>(len + static_cast<long long>(n));
        CopyShort(text_ + len, text, n + 1);  // the terminator too
        return;
      }
    }
    AppendSlow(text, n);
  }
  void Append(const DString& other);
  void AppendChar(char c);
  void AppendWide(const char16_t* wide, int length = -1);
  void AppendInt(int v);
  void AppendInt(short v);
  void AppendInt(long v);
  void AppendInt(long long v);
  void AppendInt(unsigned v);
  void AppendInt(unsigned short v);
  void AppendInt(unsigned char v);
  void AppendInt(unsigned long v);
  void AppendInt(unsigned long long v);
  // Fixed notation with Precision() decimals ("%.<p>f"), or "%f" when it is negative;
  // always in the C locale.
  void AppendDouble(double v);
  void AppendDouble(float v);

  DString& operator+=(const char* text) {
    Append(text);
    return *this;
  }
  DString& operator+=(const DString& other) {
    Append(other);
    return *this;
  }
  DString& operator+=(char c) {
    AppendChar(c);
    return *this;
  }

  // ---- Comparison (null equals the empty text; only the sign matters) ----
  int Compare(const char* s) const;
  int Compare(const DString& s) const { return Compare(s.text_); }
  // At most the first n characters.
  int Compare(const char* s, int n) const;
  int Compare(const DString& s, int n) const { return Compare(s.text_, n); }
  // ASCII letters compared without case; texts of different length differ.
  bool EqualsNoCase(const DString& other) const;
  bool EqualsNoCase(const char* s) const;
  bool EqualsNoCase(const char16_t* wide) const;
  bool DiffersNoCase(const DString& other) const { return !EqualsNoCase(other); }

  // ---- Formatting and numbers (C locale) ----
  // printf-style into a 1000-byte buffer; a longer result is cut at 999 characters.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  // Leading decimal integer (blanks and sign allowed), saturated to int; 0 when none.
  int ToInt() const;
  // Leading decimal number; 0.0 when none.
  double ToDouble() const;
  // Leading hexadecimal number as scanned by "%X"; 0 when there is none.
  unsigned HexToInt() const;
  // Writes a value with `digits` significant places in all: as many decimals as the
  // digits its integer part (sign included) leaves, at least 0.
  void AssignDoubleDigits(double value, int digits);

  // ---- Words ----
  // Splits off the first blank-separated word into `word` and keeps the rest after that
  // blank. Leading blanks are skipped first, so " 12" gives "12".
  void ExtractWord(DString& word);
  void ExtractWord(int& value);
  void ExtractWord(short& value);
  void ExtractWord(long& value);
  void ExtractWord(float& value);
  void ExtractWord(double& value);
  // Reads the whole text as an integer (non-zero is true), then drops the first word.
  void ExtractWord(bool& value);

  // ---- Searching (0-based positions; -1 when not found) ----
  // Searching for NUL gives the length.
  int FindChar(char c) const;
  int FindCharFrom(char c, int start) const;
  // Within the first n bytes of the block (may look past a NUL).
  int FindCharIn(char c, int n) const;
  int ReverseFind(char c) const;
  int FindText(const char* s) const;
  // With any option set, text characters are folded (FoldAccentAt) and upper-cased
  // before comparison; `s` must already be folded/upper-cased by the caller.
  int FindTextEx(const char* s, int start, bool wholeWord, bool ignoreCase, bool foldAccents) const;
  int FindAnyOf(const char* set, int start = 0) const;
  int CountChar(char c) const;
  // Start of the next field: past a field (separators inside double quotes do not
  // count) and the run of separators after it; -1 when the text ends first.
  int SkipToNextField(const char* separators) const;

  // ---- Case and accents ----
  // ASCII upper-casing; with `accents`, Latin-1 lower-case vowels and n-tilde too.
  void ToUpper(bool accents = false);
  // ASCII lower-casing; with includeFirst false the first character stays.
  void ToLower(bool includeFirst = true);
  // Upper-cases the first a-z (the second when the text starts with the '&' mark).
  void Capitalize();
  // Accented letters to plain letters, sharp s to 's', other bytes >= 128 to '-'.
  void StripAccents();

  // ---- Editing in place ----
  void Trim();               // ' ' at both ends
  void TrimBlanks();         // ' ' and tab at both ends
  void TrimLeadingBlanks();  // ' ' and tab at the start
  void TrimLineBreaks();     // CR and LF at both ends
  // Trims, drops a trailing '"', then a leading '"'; 1 when the leading one was there.
  int Unquote();
  int UnquoteAngles();  // the same with '<' and '>'
  // Cuts at the first ']' (0 when none, or it is the first character), then drops a
  // leading '['; 1 when it was there.
  int StripBrackets();
  // Cuts at the last ')' and drops a leading '('.
  int StripParentheses();
  // More than two characters, starting with '[' and ending with ']'.
  bool IsBracketed() const;
  // Splits at the first '='; 0 (nothing assigned) when there is none or it is first.
  int SplitKeyValue(DString& key, DString& value) const;
  int RemoveChar(char c);     // the first occurrence; 1 when there was one
  int RemoveAllChar(char c);  // every occurrence; 1
  int RemoveChars(const char* set);
  const char* RemoveAmpersand();  // the first '&'; gives the text
  int ReplaceChar(char from, char to);
  // Replaces every occurrence of `from` (optionally whole words only); the search goes
  // on after each inserted text, so a `to` that contains `from` ends. Gives the count.
  int Replace(const char* from, const char* to, bool wholeWord = false);
  void InsertAt(const char* text, int position);
  void DropFirst(int n);
  void TruncateAt(char c);
  // Byte positions. [start, end), end clipped to the length; an end inside a UTF-8
  // character moves back to its start.
  DString Substring(int start, int end) const;
  // [start, end] inclusive; end -1 means the last byte.
  DString SubstringIncl(int start, int end) const;
  // At most n bytes from pos (clipped to the text, whole characters).
  DString SubstringLen(int pos, int n) const;
  // The text inside the innermost parentheses (the last '(' and the first ')' after it).
  bool InnermostParentheses(DString& inner) const;
  // The text between "<BODY>" and "</BODY>", line breaks trimmed; 0 when a mark is missing.
  int ExtractBody(DString& body) const;
  // Letters, digits and blanks stay; every other byte becomes "%XX".
  DString PercentEncoded() const;

  // ---- Hexadecimal ----
  // The text becomes the upper-case hex of its first n bytes.
  void ToHex(int n);
  DString HexCopy(int n = -1) const;
  // Reads pairs of hex digits back into bytes; 0 (text unchanged) for an odd length.
  int FromHex(int& byteCount);

  // ---- Binary form: 16-bit little-endian length, the characters, a line feed ----
  bool WriteBinary(std::FILE* file) const;
  // Fails (reading nothing more) when the stored length exceeds maxLength.
  bool ReadBinary(std::FILE* file, int maxLength);

 private:
  // The header keeps the length of the text once an operation of ours has written it,
  // so that appends need not measure the text again. Handing out a writable pointer
  // (At, LastCharPtr) or writing raw bytes makes the length unknown again: it is then
  // measured until the text is rewritten as a whole (Assign, Clear).
  void SetLength(int n);
  void Relength();
  void Rewritten();
  void MarkRaw();
  int UnquoteWith(char open, char close);
  // The capacity and the known length (-1: unknown, always so after raw access), the
  // last two fields of the block header (dstring.cpp).
  int32_t* BlockCounts() const { return reinterpret_cast<int32_t*>(text_ - 2 * sizeof(int32_t)); }
  // Copies 1 to 16 bytes as two overlapping words, all read before any is written (so
  // a text may be part of our own).
  static void CopyShort(char* to, const char* from, size_t n) {
    if (n >= 8) {
      uint64_t head, tail;
      __builtin_memcpy(&head, from, 8);
      __builtin_memcpy(&tail, from + n - 8, 8);
      __builtin_memcpy(to, &head, 8);
      __builtin_memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      __builtin_memcpy(&head, from, 4);
      __builtin_memcpy(&tail, from + n - 4, 4);
      __builtin_memcpy(to, &head, 4);
      __builtin_memcpy(to + n - 4, &tail, 4);
    } else if (n >= 2) {
      uint16_t head;
      __builtin_memcpy(&head, from, 2);
      const char last = from[n - 1];
      __builtin_memcpy(to, &head, 2);
      to[n - 1] = last;
    } else {
      to[0] = from[0];
    }
  }
  // Append in the other cases: a longer text, a larger block, an unknown length, a
  // null string or text. n is the text's length, or kUnmeasured.
  static constexpr size_t kUnmeasured = ~size_t{0};
  void AppendSlow(const char* text, size_t n);
  // Assign of n > 0 bytes that hold no NUL, kept whole.
  void AssignBytes(const char* text, int n);
  // Assign for n bytes known to hold no NUL and to be followed by a readable byte.
  void AssignField(const char* text, int n);
  friend class DStringFieldWriter;  // core/dstring_fields.cpp

  char* text_ = nullptr;
};

DString operator+(const DString& a, const DString& b);
DString operator+(const DString& a, const char* b);
DString operator+(const DString& a, char c);

inline bool operator==(const DString& a, const DString& b) { return a.Compare(b) == 0; }
inline bool operator==(const DString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator!=(const DString& a, const DString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const DString& a, const char* b) { return a.Compare(b) != 0; }
inline bool operator<(const DString& a, const DString& b) { return a.Compare(b) < 0; }
inline bool operator<(const DString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator>(const DString& a, const DString& b) { return a.Compare(b) > 0; }
inline bool operator>(const DString& a, const char* b) { return a.Compare(b) > 0; }
