#include "services/compress.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVOLIN_ADLER_SSSE3 1
#endif

#include "services/shell_hooks.h"

namespace {

bool ZlibReady() { return CheckDllAvailable("zlib.dll", "Error: DLL not found %s", nullptr) && EnsureZlib(); }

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
// block: a map reads many small blocks on several threads). Raw deflate: the
// zlib header and checksum are handled here.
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

// zlib's one-shot uncompress, cheaper per block: one inflate call with no
// window kept, and the checksum taken with vector instructions where the
// processor has them. Bytes after the stream's end are ignored.
bool InflaZlib(const std::uint8_t* datos, std::size_t largo, std::uint8_t* salida, std::size_t capacidad,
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
  std::uint8_t nada = 0;  // inflate refuses a null output even for no bytes
  z.next_out = capacidad > 0 ? salida : &nada;
  z.avail_out = static_cast<uInt>(capacidad);
  // One call to the end: Z_FINISH keeps no window, and a stream longer than
  // the room stops with Z_BUF_ERROR.
  if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_in < 4) return false;
  const std::uint8_t* c = z.next_in;
  const std::uint32_t esperado = std::uint32_t{c[0]} << 24 | std::uint32_t{c[1]} << 16 | std::uint32_t{c[2]} << 8 | c[3];
  escritos = capacidad - z.avail_out;
  return ::Adler32(1, salida, escritos) == esperado;
}

}  // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
#ifdef TARVOLIN_ADLER_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return Adler32Ssse3(adler, p, n);
#endif
  return Adler32Escalar(adler, p, n);
}

bool EnsureZlib() { return true; }

int ZUncompress(void* dst, uint64_t& dstLen, const void* src, uint64_t srcLen) {
  if (static_cast<uLongf>(dstLen) != dstLen || static_cast<uLong>(srcLen) != srcLen) return Z_BUF_ERROR;
  uLongf n = static_cast<uLongf>(dstLen);
  const int r = uncompress(static_cast<Bytef*>(dst), &n, static_cast<const Bytef*>(src), static_cast<uLong>(srcLen));
  if (r == Z_OK) dstLen = n;
  return r;
}

int ZCompress(void* dst, uint64_t& dstLen, const void* src, uint64_t srcLen) {
  if (static_cast<uLongf>(dstLen) != dstLen || static_cast<uLong>(srcLen) != srcLen) return Z_BUF_ERROR;
  uLongf n = static_cast<uLongf>(dstLen);
  const int r = compress(static_cast<Bytef*>(dst), &n, static_cast<const Bytef*>(src), static_cast<uLong>(srcLen));
  if (r == Z_OK) dstLen = n;
  return r;
}

unsigned char* CompressBuffer(const void* src, int64_t length, int64_t& compressedLen) {
  if (!ZlibReady() || length < 0) return nullptr;
  const uint64_t capacity = static_cast<uint64_t>(static_cast<double>(length) * 1.1 + 20);
  auto* out = static_cast<unsigned char*>(std::malloc(capacity));
  if (!out) return nullptr;
  uint64_t n = capacity;
  if (ZCompress(out, n, src, static_cast<uint64_t>(length)) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  compressedLen = static_cast<int64_t>(n);
  return out;
}

bool UncompressBuffer(const void* src, int64_t length, void* dst, int64_t& dstLen) {
  if (!ZlibReady() || length < 0 || dstLen < 0) return false;
  if (length > UINT_MAX || dstLen > UINT_MAX) {
    // Beyond one inflate call's counts zlib's own one-shot call takes it in pieces.
    uint64_t n = static_cast<uint64_t>(dstLen);
    if (ZUncompress(dst, n, src, static_cast<uint64_t>(length)) != Z_OK) return false;
    dstLen = static_cast<int64_t>(n);
    return true;
  }
  std::size_t escritos = 0;
  if (!InflaZlib(static_cast<const std::uint8_t*>(src), static_cast<std::size_t>(length), static_cast<std::uint8_t*>(dst),
                 static_cast<std::size_t>(dstLen), escritos))
    return false;
  dstLen = static_cast<int64_t>(escritos);
  return true;
}

bool UncompressBufferCallback(void*, const void* src, int64_t length, void* dst, int64_t& dstLen) {
  return UncompressBuffer(src, length, dst, dstLen);
}

unsigned char* CompressBufferCallback(void*, const void* src, int64_t length, int64_t& compressedLen) {
  return CompressBuffer(src, length, compressedLen);
}

bool InflateGzip(const void* src, int64_t length, std::string& out, DString& error) {
  out.clear();
  z_stream z{};
  // 16 + window bits: a gzip header and trailer.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    error = "Cannot start the decompression";
    return false;
  }
  const auto* p = static_cast<const Bytef*>(src);
  int64_t resto = length;
  char buf[1 << 16];
  int r = Z_OK;
  for (;;) {
    if (z.avail_in == 0 && resto > 0) {
      const uInt k = static_cast<uInt>(resto > (1 << 30) ? (1 << 30) : resto);
      z.next_in = const_cast<Bytef*>(p);
      z.avail_in = k;
      p += k;
      resto -= k;
    }
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (static_cast<int64_t>(out.size()) > kMaximoInflado) {
      error = "Compressed file too large";
      break;
    }
    if (r == Z_STREAM_END) {
      // Another member may follow.
      if (z.avail_in == 0 && resto == 0) break;
      inflateReset(&z);
      continue;
    }
    if (r != Z_OK) {
      error = "Damaged compressed file";
      break;
    }
    if (z.avail_in == 0 && resto == 0 && z.avail_out != 0) {
      error = "Truncated compressed file";
      r = Z_DATA_ERROR;
      break;
    }
  }
  inflateEnd(&z);
  if (r != Z_STREAM_END || !error.IsEmpty()) {
    out.clear();
    return false;
  }
  return true;
}
