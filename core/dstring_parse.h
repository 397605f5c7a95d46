#pragma once
// Splitting lines into fields, the folding and comparison helpers that work on plain
// character texts, and the UTF-16 buffer handed to the platform.
#include <cstddef>

#include "core/dstring.h"

template <class T>
class Vector;

// 'a'-'z', 'A'-'Z', '0'-'9' and '_': the characters of a whole word.
bool IsWordChar(char c);
// The folded form of the character at p: an accented Latin-1 vowel or n-tilde to its
// plain letter, apostrophe, '-' and '_' to a blank, any other byte unchanged. Gives
// the bytes of the text it took (2 for a folded letter, else 1).
int FoldAccentAt(const char* p, char& folded);
// FoldAccentAt over a text in place (it may get shorter); true when anything changed.
bool FoldAccents(char* text);
// 0 when equal ignoring ASCII case, -1 when the lengths differ, else the sign of the
// first differing (lower-cased) byte. Null reads as the empty text.
int CompareNoCase(const char* a, const char* b);
// Leading decimal number in the C locale (blanks skipped); 0.0 when there is none.
double StringToDouble(const char* text);
// The same reading of the text from begin up to end (no terminator needed).
double StringToDouble(const char* begin, const char* end);

void FillBytes(void* buffer, int n, unsigned char value);
void ZeroBytes(void* buffer, int n);

// Splits `text` at any of `separators` into `list` (emptied first). A separator at
// position 0 is not a split point unless empty fields are kept; with maxFields > 0
// the last field keeps the rest of the line, separators included; a separator at the
// very end gives no empty last field. Returns 1.
int SplitFields(const char* text, const char* separators, Vector<DString>& list, int maxFields = -1,
                bool keepEmpty = false);
// As SplitFields without empty fields, each field then trimmed of blanks.
int SplitFieldsTrimmed(const char* text, const char* separators, Vector<DString>& list);

// Splits a DString in place: separators become NULs and the tokens point into its text,
// which must outlive the splitter. Up to 50 tokens cost no allocation.
class TokenSplitter {
 public:
  TokenSplitter() = default;
  TokenSplitter(DString& text, const char* separators, int maxTokens = -1, bool keepEmpty = false);
  ~TokenSplitter();
  TokenSplitter(const TokenSplitter&) = delete;
  TokenSplitter& operator=(const TokenSplitter&) = delete;

  // With maxTokens > 0 the last token keeps the rest, separators included. An empty
  // text gives one empty token. Returns the token count.
  int Split(DString& text, const char* separators, int maxTokens = -1, bool keepEmpty = false);
  // -1 before the first split.
  int Count() const { return count_; }
  // Token i; an i outside 0..Count()-1 is a fatal error.
  char* Token(int i) const;
  char* operator[](int i) const { return Token(i); }
  void Reset();

 private:
  static constexpr int kInline = 50;
  char** Table() { return heap_ ? heap_ : inline_; }
  // Appends a token's start, moving the table to the heap when it is full.
  void Add(char* token) {
    if (count_ == capacity_) Grow();
    Table()[count_++] = token;
  }
  void Grow();

  int count_ = -1;
  int capacity_ = kInline;
  // Only the first count_ entries are ever read.
  char* inline_[kInline];
  char** heap_ = nullptr;
};

// A UTF-16 text buffer for the platform calls and file formats that take wide text.
class DUString {
 public:
  // The text converted from UTF-8 (at most length bytes; -1 means its own length). The
  // capacity is length + 20 units.
  explicit DUString(const char* text, int length = -1);
  // An empty buffer of the given capacity.
  explicit DUString(int capacity);
  ~DUString();
  DUString(const DUString&) = delete;
  DUString& operator=(const DUString&) = delete;

  const char16_t* Text() const { return text_; }
  char16_t* Buffer() { return text_; }
  int Capacity() const { return capacity_; }
  int Length() const;
  // Converts and copies at most capacity - 1 units, then terminates.
  void Assign(const char* text);

 private:
  char16_t* text_ = nullptr;
  int capacity_ = 0;
};
