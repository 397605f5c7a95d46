#include "platform/codepage.h"

namespace platform {

namespace {

// Unicode of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

int EncodeUtf8(char16_t u, char* out) {
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (u >> 12));
  out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (u & 0x3F));
  return 3;
}

char16_t Cp1252ToUnicode(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : static_cast<char16_t>(c);
}

int UnicodeToCp1252(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  char bytes[3];
  for (unsigned char c : text) out.append(bytes, EncodeUtf8(Cp1252ToUnicode(c), bytes));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    // Decode one sequence strictly: no overlong forms, no surrogates, at most U+10FFFF.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    char32_t u = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    bool ok = extra > 0 && c <= 0xF4 && end - p > extra;
    if (ok) {
      for (int k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        u = (u << 6) | (p[k] & 0x3F);
      }
    }
    constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (ok && (u < kMin[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))) ok = false;
    if (!ok) {
      out += '?';
      ++p;  // resynchronise at the next byte
      while (p < end && (*p & 0xC0) == 0x80) ++p;
      continue;
    }
    int b = UnicodeToCp1252(u);
    out += b < 0 ? '?' : static_cast<char>(b);
    p += extra + 1;
  }
  return out;
}

void Cp1252ToUtf16(const char* text, std::size_t n, char16_t* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = Cp1252ToUnicode(static_cast<unsigned char>(text[i]));
}

std::size_t Utf16ToCp1252(const char16_t* wide, std::size_t n, char* out, std::size_t outSize) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < n && w < outSize; ++i) {
    char16_t u = wide[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
    int b = UnicodeToCp1252(u);
    out[w++] = b < 0 ? '?' : static_cast<char>(b);
  }
  return w;
}

}  // namespace platform
