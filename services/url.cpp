#include "services/url.h"

#include <cstring>

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

DString Escapa_Url(const char* value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  DString r;
  if (value == nullptr) return r;
  r.Reserve(static_cast<int>(std::strlen(value)) * 3);
  for (const char* p = value; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (Unreserved(c)) {
      r.AppendChar(*p);
    } else {
      const char enc[4] = {'%', kHex[c >> 4], kHex[c & 15], '\0'};
      r.Append(enc);
    }
  }
  return r;
}

TUrlServicio::TUrlServicio(const char* host, const char* path) {
  const char* h = host != nullptr ? host : "";
  if (std::strncmp(h, "http://", 7) != 0 && std::strncmp(h, "https://", 8) != 0) url_ = "https://";
  url_ += h;
  // Slashes that end the base go (one is put back), those of the scheme stay.
  const int inicio = url_.FindText("://") + 3;
  while (url_.Length() > inicio && url_.CharAt(url_.Length() - 1) == '/') url_ = url_.Substring(0, url_.Length() - 1);
  url_ += "/";
  url_ += path != nullptr ? path : "";
}

TUrlServicio& TUrlServicio::Param(const char* key, const char* value) {
  url_ += query_ ? "&" : "?";
  query_ = true;
  url_ += key;
  url_ += "=";
  url_ += Escapa_Url(value);
  return *this;
}
