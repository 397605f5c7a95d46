#pragma once
// RGB565 pixels (red bits 15-11, green 10-5, blue 4-0) and their conversion to and
// from the program's colour value 0x00BBGGRR. A colour keeps its top 5, 6 and 5 bits;
// a pixel becomes a colour by shifting back, without replicating bits.
#include <cstdint>

#include "core/color.h"

inline constexpr std::uint16_t Rgb565(std::uint32_t bgr) {
  return static_cast<std::uint16_t>(((bgr & 0xF8u) << 8) | ((bgr & 0xFC00u) >> 5) | ((bgr & 0xF80000u) >> 19));
}
inline constexpr std::uint16_t Rgb565(TColorIG c) { return Rgb565(c.Value()); }
inline constexpr std::uint16_t Rgb565(int red, int green, int blue) {
  return static_cast<std::uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | ((blue & 0xF8) >> 3));
}
// A run of `count` pixels of blue, green, red bytes to RGB565 (low byte
// first), each as Rgb565 converts it; with vector instructions where the
// processor has them.
void Bgr24To565(const std::uint8_t* in, std::uint8_t* out, int count);
inline constexpr TColorIG ColourFrom565(std::uint16_t v) {
  return TColorIG(static_cast<std::uint32_t>((v >> 11) << 3) | static_cast<std::uint32_t>(((v >> 5) & 0x3F) << 2) << 8 |
                  static_cast<std::uint32_t>((v & 0x1F) << 3) << 16);
}
