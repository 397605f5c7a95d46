#pragma once
// The program's text is UTF-8, the system's own code page: it goes to and comes from
// the system unconverted, and a byte string the system gives (a file name that is not
// valid UTF-8) is kept byte for byte. This file holds the UTF-8 primitives every
// layer steps through text with, and the conversions for the texts that are not
// UTF-8: the single-byte code pages of older files (read into UTF-8, written back
// when every character fits) and UTF-16, where a file format stores it.
//
// A byte that does not start a valid sequence counts as one character of its own
// (kInvalidChar when decoded), so stepping through any byte string ends and never
// splits a valid sequence.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// What DecodeUtf8 gives for a byte that does not start a valid sequence.
inline constexpr char32_t kInvalidChar = 0xFFFFFFFF;
// The code page older files are read in by default (Western European).
inline constexpr int kDefaultLegacyCodePage = 1252;

// ---- UTF-8 ----
// Decodes the character at p (p < end) and moves p past it: a strict decoding (no
// overlong forms, no surrogates, at most U+10FFFF); an invalid byte gives
// kInvalidChar and moves p by one byte.
char32_t DecodeUtf8(const char*& p, const char* end);
// Bytes of the character starting at p (1 for an invalid byte); p < end.
std::size_t Utf8CharBytes(const char* p, const char* end);
// Writes the UTF-8 form of u (at most U+10FFFF; others give U+FFFD) into out (room
// for 4 bytes); returns its length.
int EncodeUtf8(char32_t u, char* out);
void AppendUtf8(std::string& out, char32_t u);
bool IsValidUtf8(std::string_view text);
// Bytes before the first one above ASCII among the n at text (the usual runs of
// ASCII are stepped over eight bytes at a time).
std::size_t AsciiPrefix(const char* text, std::size_t n);
// Characters in text (an invalid byte counts as one).
std::size_t Utf8Length(std::string_view text);
// The longest prefix of the n bytes at text that has at most max bytes and does not
// end inside a valid sequence: where text may be cut at max bytes.
std::size_t Utf8CutBytes(const char* text, std::size_t n, std::size_t max);
// n less the bytes of a sequence cut short at the end of the n bytes at text (a lead
// byte and fewer continuation bytes than it announces): where a text already cut at n
// bytes, with nothing known past them, ends whole.
std::size_t Utf8WholePrefix(const char* text, std::size_t n);
// Offset of the character boundary before position pos (0 at the start), and the
// one after it (n at the end).
std::size_t Utf8Previous(const char* text, std::size_t n, std::size_t pos);
std::size_t Utf8Next(const char* text, std::size_t n, std::size_t pos);

// ---- Single-byte code pages ----
// The Unicode character of one Windows-1252 byte: the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value,
// so every byte string survives a round trip.
char16_t Cp1252ToUnicode(unsigned char c);
// The Windows-1252 byte of a Unicode character, or -1 when the code page lacks it.
int UnicodeToCp1252(char32_t u);
// The conversion name of a code page number: "CP1252" for 1252, "UTF-8" for 65001,
// "ISO-8859-n" for 28591..28599, "CPn" otherwise.
std::string CodePageName(int codepage);
// Whether charset (a conversion name or a code page number such as "1251") names a
// code page this system converts; UTF-8 included.
bool KnownCharset(const char* charset);
// Converts text in charset to UTF-8 (appended to out). Windows-1252 goes through the
// table above; other code pages through the system's converter, a byte it cannot
// convert becoming U+FFFD. False (out unchanged) when the charset is unknown.
bool LegacyToUtf8(const char* charset, std::string_view text, std::string& out);
// The length LegacyToUtf8 gives text in charset, in bytes: counted without
// converting for Windows-1252, converted for the others. False when the charset
// is unknown.
bool LegacyToUtf8Size(const char* charset, std::string_view text, std::size_t& size);
// Converts UTF-8 into charset (appended to out); false (out unchanged) when the text
// is not valid UTF-8, the charset is unknown or some character lacks in it.
bool Utf8ToLegacy(const char* charset, std::string_view utf8, std::string& out);

// ---- UTF-16 ----
// Converts n UTF-16 units to UTF-8 (appended to out); an unpaired surrogate gives U+FFFD.
void Utf16ToUtf8(const char16_t* wide, std::size_t n, std::string& out);
// Converts UTF-8 to at most outSize UTF-16 units (a character that does not fit whole
// is left out; an invalid byte gives U+FFFD); returns the units written, no terminator.
std::size_t Utf8ToUtf16(const char* text, std::size_t n, char16_t* out, std::size_t outSize);

}  // namespace platform
