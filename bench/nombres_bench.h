#pragma once
// Waypoint names for the benchmarks that time reading names beyond ASCII beside
// ASCII ones: a word in one of five scripts (Cyrillic, Greek, Chinese, accented
// Latin, an emoji: two to four bytes a character) and the waypoint's number. The
// ASCII name is the same bytes with each byte beyond ASCII replaced by a letter,
// so both documents have the same size and shape.
#include <cstdio>
#include <string>

namespace bench {

inline std::string Nombre_Waypoint(int i, bool ascii) {
  static const char* const kPalabras[] = {
      "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xD0\xBC\xD0\xBE\xD1\x81\xD1\x82",
      "\xCE\x98\xCE\xB5\xCF\x83\xCF\x83\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBD\xCE\xAF\xCE\xBA\xCE\xB7",
      "\xE9\x9D\x92\xE8\x97\x8F\xE9\xAB\x98\xE5\x8E\x9F",
      "\xC3\x91\x61nd\xC3\xBA Caf\xC3\xA9",
      "Cima \xF0\x9F\x8F\x94",
  };
  char number[16];
  std::snprintf(number, sizeof number, " %06d", i);
  std::string name = std::string(kPalabras[i % 5]) + number;
  if (ascii)
    for (char& c : name)
      if (static_cast<unsigned char>(c) >= 0x80) c = static_cast<char>('a' + (c & 15));
  return name;
}

}  // namespace bench
