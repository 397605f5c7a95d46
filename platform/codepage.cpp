/*
 * Converts text between UTF-8, UTF-16 and legacy charsets, and steps through UTF-8 byte strings.
 * DecodeUtf8 holds the strict rules for a valid sequence, and the length, cut and cursor functions
 * lean on it, so they agree on what one character is. A charset argument first goes through
 * ConversionName; the resulting name then selects the built-in table for Windows-1252, a plain
 * copy for UTF-8, or iconv for the rest. LegacyToUtf8 and Utf8ToLegacy append to the caller's
 * string and leave it as it was when they fail. Nothing is remembered between calls.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>

namespace platform {

namespace {

// Unicode of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

// The conversion name of a charset given by name or by code page number.
std::string ConversionName(const char* charset) {
  // A null or empty charset gives an empty name, which the callers treat as unknown.
  if (charset == nullptr || *charset == '\0') return {};
  char* end = nullptr;
  const long number = std::strtol(charset, &end, 10);
  // Only a string that is a number to its last character counts as a code page: "1251" gives
  // "CP1251", while "8859x" is kept as a name.
  if (end != charset && *end == '\0') return CodePageName(static_cast<int>(number));
  std::string name;
  // Upper-cases ASCII letters by hand, independent of the locale, so that "utf-8" and
  // "windows-1252" match the comparisons in IsUtf8 and IsCp1252.
  for (const char* p = charset; *p; ++p) name += static_cast<char>((*p >= 'a' && *p <= 'z') ? *p - 32 : *p);
  return name;
}

bool IsCp1252(const std::string& name) { return name == "CP1252" || name == "WINDOWS-1252"; }
bool IsUtf8(const std::string& name) { return name == "UTF-8" || name == "UTF8"; }

// Runs text through one iconv conversion. A byte the source charset cannot read gives
// U+FFFD when to_utf8 (the text is still read); anything else unconvertible fails.
bool RunIconv(const std::string& to, const std::string& from, std::string_view text, std::string& out,
              bool to_utf8) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result;
  // A first guess at the size. The 16 extra bytes also keep the size above zero, so the doubling
  // below really grows it.
  result.resize(text.size() * 4 + 16);
  // iconv takes a non-const pointer to its input although it does not write through it.
  char* src = const_cast<char*>(text.data());
  size_t src_left = text.size();
  char* dst = result.data();
  size_t dst_left = result.size();
  bool ok = true;
  while (src_left > 0) {
    // iconv advances both pointers and both counts itself, even when it stops with an error, so
    // each pass resumes where the last one ended.
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      const size_t used = static_cast<size_t>(dst - result.data());
      result.resize(result.size() * 2);
      // The resize may have moved the buffer, so the write position is rebuilt from its offset.
      dst = result.data() + used;
      dst_left = result.size() - used;
    } else if (to_utf8 && (errno == EILSEQ || errno == EINVAL)) {
      char bytes[4];
      const int n = EncodeUtf8(kReplacement, bytes);
      // iconv may have stopped with the output almost full; the replacement needs its own room
      // check because it is written without iconv.
      if (dst_left < 4) {
        const size_t used = static_cast<size_t>(dst - result.data());
        result.resize(result.size() * 2);
        dst = result.data() + used;
        dst_left = result.size() - used;
      }
      std::memcpy(dst, bytes, static_cast<size_t>(n));
      dst += n;
      dst_left -= static_cast<size_t>(n);
      // Skips a single source byte, so that reading resumes at the very next one. A sequence cut
      // short at the end (EINVAL) is used up the same way, which also ends the loop.
      ++src;
      --src_left;
    } else {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return false;
  out.append(result.data(), static_cast<size_t>(dst - result.data()));
  return true;
}

}  // namespace

// ---- UTF-8 ----

char32_t DecodeUtf8(const char*& p, const char* end) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  const unsigned char c = u[0];
  if (c < 0x80) {
    ++p;
    return c;
  }
  // The lead byte tells how many continuation bytes follow; 0x80..0xBF cannot lead and gives -1.
  const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  // The bounds test comes before any read past u[0]: a lead byte announcing two more bytes needs
  // end - p to be at least 3.
  if (extra < 0 || c > 0xF4 || end - p <= extra) {
    ++p;
    return kInvalidChar;
  }
  // Keeps the payload bits of the lead byte; the loop adds six bits per continuation byte. For E2
  // 82 AC, v goes 0x2, 0x82, 0x20AC.
  char32_t v = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
  for (int k = 1; k <= extra; ++k) {
    if ((u[k] & 0xC0) != 0x80) {
      // Moves one byte, not the whole announced length, since the byte that broke the sequence may
      // itself start a valid character.
      ++p;
      return kInvalidChar;
    }
    v = (v << 6) | (u[k] & 0x3F);
  }
  // The smallest value that needs each length, indexed by extra. C0 80 decodes to 0, below 0x80,
  // and is rejected as overlong.
  constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (v < kMin[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
    ++p;
    return kInvalidChar;
  }
  p += extra + 1;
  return v;
}

std::size_t Utf8CharBytes(const char* p, const char* end) {
  const char* q = p;
  DecodeUtf8(q, end);
  return static_cast<std::size_t>(q - p);
}

int EncodeUtf8(char32_t u, char* out) {
  // kInvalidChar lies above U+10FFFF, so a failed decoding passed straight in comes out as U+FFFD.
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = kReplacement;
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (u >> 18));
  out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void AppendUtf8(std::string& out, char32_t u) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeUtf8(u, bytes)));
}

std::size_t AsciiPrefix(const char* text, std::size_t n) {
  std::size_t i = 0;
  for (; n - i >= 8; i += 8) {
    uint64_t word;
    // memcpy reads the word without requiring text to be aligned. The mask tests the top bit of
    // all eight bytes, so byte order does not matter; the byte loop below then finds the exact
    // position.
    std::memcpy(&word, text + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

bool IsValidUtf8(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    p += AsciiPrefix(p, static_cast<std::size_t>(end - p));
    if (p < end && DecodeUtf8(p, end) == kInvalidChar) return false;
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    DecodeUtf8(p, end);
    ++n;
  }
  return n;
}

// Steps back from max to a possible lead byte, then decodes to see whether a sequence really
// crosses max. For 61 E2 82 AC with max 3, start moves to 1 and the sequence ends at 4, so the cut
// falls at 1. Stray continuation bytes form no sequence and are cut at max.
std::size_t Utf8CutBytes(const char* text, std::size_t n, std::size_t max) {
  if (n <= max) return n;
  // Only a valid sequence that starts before max and ends after it is split; at most
  // three bytes back hold its start.
  std::size_t start = max;
  const std::size_t stop = max >= 3 ? max - 3 : 0;
  while (start > stop && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  // The byte at max is no continuation byte, so a character boundary lies there already.
  if (start == max) return max;
  const char* p = text + start;
  if (DecodeUtf8(p, text + n) != kInvalidChar && p > text + max) return start;
  return max;
}

// Judges by the lead byte alone. For 61 E2 82, the lead byte is 2 back and needs 3 bytes, so 1 is
// returned. Three bytes back are enough, as a sequence whose lead byte lies 4 back is complete.
std::size_t Utf8WholePrefix(const char* text, std::size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = u[n - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // Bytes that start no sequence (0xC0, 0xC1, 0xF5 and above) stand alone.
    const std::size_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    return need > back ? n - back : n;
  }
  return n;
}

std::size_t Utf8Previous(const char* text, std::size_t n, std::size_t pos) {
  if (pos == 0) return 0;
  if (pos > n) pos = n;
  std::size_t start = pos - 1;
  const std::size_t stop = pos >= 4 ? pos - 4 : 0;
  while (start > stop && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const char* p = text + start;
  DecodeUtf8(p, text + n);
  // The sequence found must end exactly at pos; otherwise the byte before pos stands alone.
  return p == text + pos ? start : pos - 1;
}

std::size_t Utf8Next(const char* text, std::size_t n, std::size_t pos) {
  // DecodeUtf8 must not be called at the end of the text, so this case is settled first.
  if (pos >= n) return n;
  return pos + Utf8CharBytes(text + pos, text + n);
}

// ---- Single-byte code pages ----

char16_t Cp1252ToUnicode(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : static_cast<char16_t>(c);
}

int UnicodeToCp1252(char32_t u) {
  // U+0080..U+009F is left to the table search: U+0081 is found there and gives 0x81, while U+0080
  // is not and gives -1.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}

std::string CodePageName(int codepage) {
  if (codepage == 65001) return "UTF-8";
  if (codepage >= 28591 && codepage <= 28599) return "ISO-8859-" + std::to_string(codepage - 28590);
  // A name is built for any number; whether it can be converted shows only when iconv_open is
  // given it.
  return "CP" + std::to_string(codepage);
}

bool KnownCharset(const char* charset) {
  const std::string name = ConversionName(charset);
  if (name.empty()) return false;
  // These two are converted without iconv, so the answer does not depend on which converters the
  // system has.
  if (IsCp1252(name) || IsUtf8(name)) return true;
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

namespace {

// The UTF-8 length of Windows-1252 text: a byte above ASCII becomes two bytes,
// three for a character from U+0800 on; runs of ASCII are stepped over whole.
std::size_t Cp1252Utf8Size(std::string_view text) {
  const std::size_t n = text.size();
  // Starts with one byte per input byte and adds the surplus. For 61 80 the size is 2 + 2 = 4,
  // because 0x80 is U+20AC and takes three bytes.
  std::size_t size = n;
  for (std::size_t i = AsciiPrefix(text.data(), n); i < n; i += 1 + AsciiPrefix(text.data() + i + 1, n - i - 1))
    size += Cp1252ToUnicode(static_cast<unsigned char>(text[i])) >= 0x800 ? 2 : 1;
  return size;
}

}  // namespace

bool LegacyToUtf8Size(const char* charset, std::string_view text, std::size_t& size) {
  if (IsCp1252(ConversionName(charset))) {
    size = Cp1252Utf8Size(text);
    return true;
  }
  // Other charsets are measured by a real conversion into a scratch string, so replaced bytes
  // count with the length of U+FFFD.
  std::string utf8;
  if (!LegacyToUtf8(charset, text, utf8)) return false;
  size = utf8.size();
  return true;
}

// text must not point into out, since growing out may move the storage that text views.
bool LegacyToUtf8(const char* charset, std::string_view text, std::string& out) {
  const std::string name = ConversionName(charset);
  if (IsCp1252(name)) {
    // Runs of ASCII are copied whole, into a result sized once.
    const std::size_t n = text.size();
    const std::size_t size = Cp1252Utf8Size(text);
    const std::size_t start = out.size();
    out.resize(start + size);
    char* dst = out.data() + start;
    for (std::size_t i = 0; i < n;) {
      const std::size_t run = AsciiPrefix(text.data() + i, n - i);
      std::memcpy(dst, text.data() + i, run);
      dst += run;
      i += run;
      // EncodeUtf8 writes straight into the result and touches only the bytes it returns as
      // length, so the last character ends exactly at the size counted by Cp1252Utf8Size.
      if (i < n) dst += EncodeUtf8(Cp1252ToUnicode(static_cast<unsigned char>(text[i++])), dst);
    }
    return true;
  }
  if (IsUtf8(name)) {
    // Already UTF-8; a byte that is not valid stands for U+FFFD, as for the others.
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      const char* start = p;
      const char32_t u = DecodeUtf8(p, end);
      if (u == kInvalidChar)
        AppendUtf8(out, kReplacement);
      else
        out.append(start, static_cast<size_t>(p - start));
    }
    return true;
  }
  if (name.empty()) return false;
  return RunIconv("UTF-8", name, text, out, true);
}

bool Utf8ToLegacy(const char* charset, std::string_view utf8, std::string& out) {
  // Checked before anything else, so the decoding below cannot meet kInvalidChar and a failure
  // leaves out untouched.
  if (!IsValidUtf8(utf8)) return false;
  const std::string name = ConversionName(charset);
  if (IsUtf8(name)) {
    out.append(utf8);
    return true;
  }
  if (IsCp1252(name)) {
    // Large enough in all cases: a character takes at least one byte in UTF-8 and exactly one in
    // Windows-1252.
    std::string bytes(utf8.size(), '\0');
    char* dst = bytes.data();
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
      const std::size_t run = AsciiPrefix(p, static_cast<std::size_t>(end - p));
      std::memcpy(dst, p, run);
      dst += run;
      p += run;
      if (p == end) break;
      const int b = UnicodeToCp1252(DecodeUtf8(p, end));
      if (b < 0) return false;
      *dst++ = static_cast<char>(b);
    }
    out.append(bytes.data(), static_cast<std::size_t>(dst - bytes.data()));
    return true;
  }
  if (name.empty()) return false;
  // With to_utf8 false, a character that iconv rejects fails the whole conversion instead of being
  // replaced.
  return RunIconv(name, "UTF-8", utf8, out, false);
}

// ---- UTF-16 ----

void Utf16ToUtf8(const char16_t* wide, std::size_t n, std::string& out) {
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = wide[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // Joins ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    AppendUtf8(out, u);
  }
}

std::size_t Utf8ToUtf16(const char* text, std::size_t n, char16_t* out, std::size_t outSize) {
  std::size_t w = 0;
  const char* p = text;
  const char* end = text + n;
  while (p < end) {
    char32_t u = DecodeUtf8(p, end);
    if (u == kInvalidChar) u = kReplacement;
    if (u >= 0x10000) {
      // Both halves or neither are written, so the output never ends in a lone high surrogate.
      // Conversion stops here even if a later, shorter character would fit.
      if (w + 2 > outSize) break;
      out[w++] = static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
      out[w++] = static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      if (w + 1 > outSize) break;
      out[w++] = static_cast<char16_t>(u);
    }
  }
  return w;
}

}  // namespace platform
