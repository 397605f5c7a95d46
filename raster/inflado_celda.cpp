#include "raster/inflado_celda.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVOLIN_ADLER_SSSE3 1
#endif

namespace {

constexpr std::uint32_t kBase = 65521;  // the largest prime below 65536
// The most bytes whose sums fit 32 bits before they are reduced.
constexpr std::size_t kMaxBloque = 5552;

std::uint32_t Adler32Escalar(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
  std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  while (n > 0) {
    const std::size_t k = std::min(n, kMaxBloque);
    for (std::size_t i = 0; i < k; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
    p += k;
    n -= k;
  }
  return s2 << 16 | s1;
}

#ifdef TARVOLIN_ADLER_SSSE3
// 32 bytes x_0 .. x_31 at a time: s1 grows by their sum and s2 by 32 x s1
// (as it stood before them) plus the sum of (32 - j) x_j. Per block the byte
// sums, the running sums of s1 and the weighted sums are kept in vector lanes
// and folded once.
__attribute__((target("ssse3"))) std::uint32_t Adler32Ssse3(std::uint32_t adler, const std::uint8_t* p,
                                                           std::size_t n) {
  std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m128i pesos_a = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i pesos_b = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i unos = _mm_set1_epi16(1), cero = _mm_setzero_si128();
  auto suma = [](__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)));
  };
  while (n >= 32) {
    const std::size_t trozos = std::min(n, kMaxBloque) / 32;
    __m128i v_s1 = cero, v_previas = cero, v_s2 = cero;
    for (std::size_t t = 0; t < trozos; ++t, p += 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      v_previas = _mm_add_epi32(v_previas, v_s1);
      v_s1 = _mm_add_epi32(v_s1, _mm_add_epi32(_mm_sad_epu8(a, cero), _mm_sad_epu8(b, cero)));
      const __m128i pa = _mm_madd_epi16(_mm_maddubs_epi16(a, pesos_a), unos);
      const __m128i pb = _mm_madd_epi16(_mm_maddubs_epi16(b, pesos_b), unos);
      v_s2 = _mm_add_epi32(v_s2, _mm_add_epi32(pa, pb));
    }
    n -= trozos * 32;
    const std::uint64_t t2 =
        std::uint64_t{s2} + 32 * (std::uint64_t{s1} * trozos + suma(v_previas)) + suma(v_s2);
    s1 = static_cast<std::uint32_t>((s1 + suma(v_s1)) % kBase);
    s2 = static_cast<std::uint32_t>(t2 % kBase);
  }
  return Adler32Escalar(s2 << 16 | s1, p, n);
}
#endif

// One inflate state per thread, reset for every stream (no allocation per
// tile). Raw deflate: the zlib header and checksum are handled here.
struct Inflador {
  z_stream z{};
  bool listo = false;
  Inflador() { listo = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
  ~Inflador() {
    if (listo) inflateEnd(&z);
  }
  Inflador(const Inflador&) = delete;
  Inflador& operator=(const Inflador&) = delete;
};

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
#ifdef TARVOLIN_ADLER_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return Adler32Ssse3(adler, p, n);
#endif
  return Adler32Escalar(adler, p, n);
}

bool InflaCelda(const std::uint8_t* datos, std::size_t largo, std::uint8_t* salida, std::size_t capacidad,
                std::size_t& escritos) {
  escritos = 0;
  // Header: method 8 (deflate) with a window of at most 32 KiB, a check
  // value making it a multiple of 31, and no preset dictionary.
  if (largo < 6 || (datos[0] & 0x0F) != 8 || (datos[0] >> 4) > 7 || (datos[0] * 256u + datos[1]) % 31 != 0 ||
      (datos[1] & 0x20) != 0)
    return false;
  if (largo - 2 > UINT_MAX || capacidad > UINT_MAX) return false;
  thread_local Inflador inflador;
  if (!inflador.listo || inflateReset(&inflador.z) != Z_OK) return false;
  z_stream& z = inflador.z;
  z.next_in = const_cast<Bytef*>(datos + 2);
  z.avail_in = static_cast<uInt>(largo - 2);
  z.next_out = salida;
  z.avail_out = static_cast<uInt>(capacidad);
  // One call to the end: Z_FINISH keeps no window, and a stream longer than
  // the room stops with Z_BUF_ERROR.
  if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_in < 4) return false;
  const std::uint8_t* c = z.next_in;
  const std::uint32_t esperado = std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | c[3];
  escritos = capacidad - z.avail_out;
  return Adler32(1, salida, escritos) == esperado;
}
