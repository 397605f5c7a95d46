// Little-endian fields of file and device formats, read from their bytes
// whatever the machine's own order.
#pragma once

#include <cstdint>

inline std::uint16_t LeU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t LeU32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint64_t LeU64(const unsigned char* p) { return LeU32(p) | static_cast<std::uint64_t>(LeU32(p + 4)) << 32; }
