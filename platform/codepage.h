#pragma once
// Conversion between the program's 8-bit text (Windows-1252) and Unicode: UTF-8 at
// calls into the system, UTF-16 where a file format stores it. Every Windows-1252
// byte maps to one UTF-16 unit; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so any
// byte string survives a round trip. Characters outside the code page become '?'.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of one Windows-1252 byte.
char16_t Cp1252ToUnicode(unsigned char c);
// The Windows-1252 byte of a Unicode character, or -1 when the code page lacks it.
int UnicodeToCp1252(char32_t u);

// Writes the UTF-8 form of u into out (room for 3 bytes); returns its length.
int EncodeUtf8(char16_t u, char* out);

std::string Cp1252ToUtf8(std::string_view text);
// Malformed UTF-8 sequences and characters outside the code page become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Writes n UTF-16 units for n bytes (no terminator).
void Cp1252ToUtf16(const char* text, std::size_t n, char16_t* out);
// Converts n UTF-16 units into at most outSize bytes (a surrogate pair gives one '?');
// returns the bytes written (no terminator).
std::size_t Utf16ToCp1252(const char16_t* wide, std::size_t n, char* out, std::size_t outSize);

}  // namespace platform
