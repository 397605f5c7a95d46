#include "graphics/rgb565.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVOLIN_RGB565_SSSE3 1
#endif

namespace {

void Bgr24To565Scalar(const std::uint8_t* in, std::uint8_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t v = Rgb565(in[3 * i + 2], in[3 * i + 1], in[3 * i]);
    out[2 * i] = static_cast<std::uint8_t>(v);
    out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

#ifdef TARVOLIN_RGB565_SSSE3
// Shuffle masks: for channel c, the byte of pixel p (0..15) of 48 bytes sits
// at 3p + c, i.e. in register (3p + c) / 16 at (3p + c) % 16.
struct Mascaras {
  alignas(16) std::uint8_t m[3][3][16];
};
const Mascaras kMascaras = [] {
  Mascaras r{};
  for (int c = 0; c < 3; ++c)
    for (int reg = 0; reg < 3; ++reg)
      for (int p = 0; p < 16; ++p) {
        const int at = 3 * p + c;
        r.m[c][reg][p] = at / 16 == reg ? static_cast<std::uint8_t>(at % 16) : 0x80;
      }
  return r;
}();

__attribute__((target("ssse3"))) inline __m128i Canal(const __m128i v[3], int c) {
  const auto* m = reinterpret_cast<const __m128i*>(kMascaras.m[c]);
  const __m128i r = _mm_or_si128(_mm_shuffle_epi8(v[0], _mm_load_si128(m)), _mm_shuffle_epi8(v[1], _mm_load_si128(m + 1)));
  return _mm_or_si128(r, _mm_shuffle_epi8(v[2], _mm_load_si128(m + 2)));
}

// 16 pixels at a time: the shuffles gather each channel into one register;
// a pixel's high byte is red's top 5 bits and green's top 3, its low byte
// green's next 3 and blue's top 5.
__attribute__((target("ssse3"))) void Bgr24To565Ssse3(const std::uint8_t* in, std::uint8_t* out, int count) {
  const __m128i f8 = _mm_set1_epi8(static_cast<char>(0xF8)), e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i x07 = _mm_set1_epi8(0x07), x1f = _mm_set1_epi8(0x1F);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i v[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 16)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 32))};
    const __m128i b = Canal(v, 0), g = Canal(v, 1), r = Canal(v, 2);
    // Byte shifts made of 16-bit shifts, the bits crossing from the
    // neighbouring byte masked off.
    const __m128i alto = _mm_or_si128(_mm_and_si128(r, f8), _mm_and_si128(_mm_srli_epi16(g, 5), x07));
    const __m128i bajo =
        _mm_or_si128(_mm_and_si128(_mm_slli_epi16(g, 3), e0), _mm_and_si128(_mm_srli_epi16(b, 3), x1f));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(bajo, alto));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(bajo, alto));
  }
  Bgr24To565Scalar(in + 3 * i, out + 2 * i, count - i);
}
#endif

}  // namespace

void Bgr24To565(const std::uint8_t* in, std::uint8_t* out, int count) {
#ifdef TARVOLIN_RGB565_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) {
    Bgr24To565Ssse3(in, out, count);
    return;
  }
#endif
  Bgr24To565Scalar(in, out, count);
}
