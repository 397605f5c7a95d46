#pragma once
// Fills n 16-bit pixels with one value. Spans of polygons and thick lines are
// short, so the fill stores 8 pixels at a time and ends with one store that may
// overlap the last ones instead of a loop over the rest; runs under 8 pixels are
// two stores of 4 or 2 pixels that may overlap.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void Fill16(std::uint16_t* p, int n, std::uint16_t v) {
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128i pattern = _mm_set1_epi16(static_cast<short>(v));
    std::uint16_t* const end = p + n;
    for (; p + 8 <= end; p += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pattern);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 8), pattern);
    return;
  }
#else
  if (n >= 8) {
    for (int i = 0; i < n; ++i) p[i] = v;
    return;
  }
#endif
  // Shorter runs as two stores that may overlap.
  if (n >= 4) {
    const std::uint64_t v4 = v * 0x0001000100010001ull;
    std::memcpy(p, &v4, 8);
    std::memcpy(p + n - 4, &v4, 8);
  } else if (n >= 2) {
    const std::uint32_t v2 = v * 0x00010001u;
    std::memcpy(p, &v2, 4);
    std::memcpy(p + n - 2, &v2, 4);
  } else if (n == 1) {
    *p = v;
  }
}
