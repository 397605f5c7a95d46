#include "devices/texto_dispositivo.h"

#include <cstring>
#include <string_view>

#include "platform/codepage.h"

DString Texto_Recibido(const char* bytes, int n) {
  const std::string_view texto(bytes, n > 0 ? static_cast<size_t>(n) : 0);
  std::string utf8(texto);
  if (!platform::IsValidUtf8(texto)) {
    utf8.clear();
    platform::LegacyToUtf8(platform::CodePageName(platform::kDefaultLegacyCodePage).c_str(), texto, utf8);
  }
  // Whole: a text that ends in what looks like a lead byte is no cut character here.
  return DString(utf8.c_str());
}

std::string Texto_A_Garmin(const char* texto) {
  std::string out;
  if (texto == nullptr) return out;
  const char* p = texto;
  const char* fin = texto + std::strlen(texto);
  while (p < fin) {
    const int b = platform::UnicodeToCp1252(platform::DecodeUtf8(p, fin));
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}
