#include "platform/surface.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/memory_status.h"

namespace platform {

OwnedPixels565::OwnedPixels565(int width, int height, uint16_t fill) { Resize(width, height, fill); }

void OwnedPixels565::Resize(int width, int height, uint16_t fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  const size_t count = static_cast<size_t>(width_) * height_;
  if (count > pixels_.capacity()) {
    // Fresh memory filled whole next: backed at once rather than page by page.
    std::vector<uint16_t> fresh;
    fresh.reserve(count);
    PrepareForWrite(fresh.data(), count * sizeof(uint16_t));
    pixels_.swap(fresh);
  }
  pixels_.assign(count, fill);
}

#if defined(__x86_64__)
namespace {

// 16 pixels at a time in 16-bit lanes: each channel widened in its lane by a
// multiplication giving the same values as the divisions of the plain loop,
// then blue with green above it and red with alpha above it interleaved into
// pixels (within each 128-bit half, so the halves are put in order after).
// Answers how many pixels it converted; the rest are left to the plain loop.
__attribute__((target("avx2"))) int Rgb565ToXrgb8888Avx2(const uint16_t* in, uint32_t* out, int count) {
  const __m256i m5 = _mm256_set1_epi16(0x1F), m6 = _mm256_set1_epi16(0x07E0);
  const __m256i wide5 = _mm256_set1_epi16(1053), wide6 = _mm256_set1_epi16(static_cast<short>(33110));
  const __m256i alpha = _mm256_set1_epi16(static_cast<short>(0xFF00));
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i r = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 11), wide5), 7);  // (v * 1053) >> 7
    const __m256i b = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, m5), wide5), 7);
    const __m256i g = _mm256_mulhi_epu16(_mm256_srli_epi16(_mm256_and_si256(p, m6), 2), wide6);  // (v * 8 * 33110) >> 16
    const __m256i low = _mm256_or_si256(b, _mm256_slli_epi16(g, 8)), high = _mm256_or_si256(r, alpha);
    const __m256i first = _mm256_unpacklo_epi16(low, high), second = _mm256_unpackhi_epi16(low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_permute2x128_si256(first, second, 0x31));
  }
  return i;
}

}  // namespace
#endif

void Rgb565ToXrgb8888(const uint16_t* in, uint32_t* out, int count) {
  int i = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) i = Rgb565ToXrgb8888Avx2(in, out, count);
  // The same 8 pixels at a time where the processor has no AVX2 (every x86-64 has SSE2).
  const __m128i m5 = _mm_set1_epi16(0x1F), m6 = _mm_set1_epi16(0x07E0);
  const __m128i wide5 = _mm_set1_epi16(1053), wide6 = _mm_set1_epi16(static_cast<short>(33110));
  const __m128i alpha = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (; i + 8 <= count; i += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i r = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 11), wide5), 7);
    const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, m5), wide5), 7);
    const __m128i g = _mm_mulhi_epu16(_mm_srli_epi16(_mm_and_si128(p, m6), 2), wide6);
    const __m128i low = _mm_or_si128(b, _mm_slli_epi16(g, 8)), high = _mm_or_si128(r, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(low, high));
  }
#endif
  for (; i < count; ++i) {
    const uint32_t p = in[i], r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    out[i] = 0xFF000000u | (r * 255 / 31) << 16 | (g * 97 / 24) << 8 | b * 255 / 31;
  }
}

void FillRect(const Pixels565& dst, const Rect& r, uint16_t colour, const Rect& clip) {
  const Rect c = r.Intersect(clip).Intersect(dst.Bounds());
  for (int y = c.top; y < c.bottom; ++y) std::fill(dst.Row(y) + c.left, dst.Row(y) + c.right, colour);
}

void FillRect(const Pixels565& dst, const Rect& r, uint16_t colour) { FillRect(dst, r, colour, dst.Bounds()); }

namespace {

// The destination rectangle of a 1:1 copy after clipping to everything, and
// the source offset that goes with it; false when nothing is left.
bool ClipCopy(const Pixels565& dst, int dx, int dy, const Pixels565& src, const Rect& srcRect, const Rect& clip,
              Rect& out, int& sx0, int& sy0) {
  const Rect s = srcRect.Intersect(src.Bounds());
  if (s.IsEmpty()) return false;
  // Where the clipped source lands, then clipped on the destination side.
  const int ox = dx - srcRect.left, oy = dy - srcRect.top;
  out = s.Offset(ox, oy).Intersect(clip).Intersect(dst.Bounds());
  if (out.IsEmpty()) return false;
  sx0 = out.left - ox;
  sy0 = out.top - oy;
  return true;
}

}  // namespace

void Blit(const Pixels565& dst, int dx, int dy, const Pixels565& src, const Rect& srcRect, const Rect& clip) {
  Rect d;
  int sx, sy;
  if (!ClipCopy(dst, dx, dy, src, srcRect, clip, d, sx, sy)) return;
  const size_t bytes = static_cast<size_t>(d.Width()) * sizeof(uint16_t);
  for (int y = d.top; y < d.bottom; ++y) std::memmove(dst.Row(y) + d.left, src.Row(sy + y - d.top) + sx, bytes);
}

void BlitKeyed(const Pixels565& dst, int dx, int dy, const Pixels565& src, const Rect& srcRect, const Rect& clip,
               uint16_t key) {
  Rect d;
  int sx, sy;
  if (!ClipCopy(dst, dx, dy, src, srcRect, clip, d, sx, sy)) return;
  for (int y = d.top; y < d.bottom; ++y) {
    const uint16_t* s = src.Row(sy + y - d.top) + sx;
    uint16_t* o = dst.Row(y) + d.left;
    for (int x = 0; x < d.Width(); ++x)
      if (s[x] != key) o[x] = s[x];
  }
}

void StretchBlit(const Pixels565& dst, const Rect& dstRect, const Pixels565& src, const Rect& srcRect,
                 const Rect& clip) {
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const Rect d = dstRect.Intersect(clip).Intersect(dst.Bounds());
  const int64_t dw = dstRect.Width(), dh = dstRect.Height(), sw = srcRect.Width(), sh = srcRect.Height();
  for (int y = d.top; y < d.bottom; ++y) {
    // Source row of the destination pixel's centre: floor(((y - top) + 0.5) * sh / dh).
    const int syy = srcRect.top + static_cast<int>(((2 * (y - dstRect.top) + 1) * sh) / (2 * dh));
    if (syy < 0 || syy >= src.height) continue;
    const uint16_t* s = src.Row(syy);
    uint16_t* o = dst.Row(y);
    for (int x = d.left; x < d.right; ++x) {
      const int sxx = srcRect.left + static_cast<int>(((2 * (x - dstRect.left) + 1) * sw) / (2 * dw));
      if (sxx >= 0 && sxx < src.width) o[x] = s[sxx];
    }
  }
}

}  // namespace platform
