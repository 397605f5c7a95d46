#pragma once
// A set of byte values for the scanning loops of the text operations: one bit test per
// character instead of a search of the separator text.
#include <cstdint>

class CharSet {
 public:
  // The characters of a NUL-terminated text; NUL itself is never a member.
  explicit CharSet(const char* chars) {
    if (chars == nullptr) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(chars); *p; ++p)
      bits_[*p >> 6] |= uint64_t{1} << (*p & 63);
  }
  bool Has(char c) const {
    unsigned char u = static_cast<unsigned char>(c);
    return (bits_[u >> 6] >> (u & 63)) & 1;
  }

 private:
  uint64_t bits_[4] = {};
};
