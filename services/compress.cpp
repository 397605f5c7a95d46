#include "services/compress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "services/shell_hooks.h"

namespace {

bool ZlibReady() { return CheckDllAvailable("zlib.dll", "Error: DLL not found %s", nullptr) && EnsureZlib(); }

// One decompressor per thread, made once (no allocation per block: a map
// reads many small blocks on several threads).
struct Descompresor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  Descompresor() = default;
  ~Descompresor() { libdeflate_free_decompressor(d); }
  Descompresor(const Descompresor&) = delete;
  Descompresor& operator=(const Descompresor&) = delete;
};

// The same answers as zlib's one-shot uncompress for a whole block (header,
// deflate data, Adler-32 checked; bytes after the stream's end ignored), at
// about twice its speed: libdeflate inflates the block in one pass straight
// into the destination.
bool InflaZlib(const std::uint8_t* datos, std::size_t largo, std::uint8_t* salida, std::size_t capacidad,
               std::size_t& escritos) {
  escritos = 0;
  thread_local Descompresor descompresor;
  if (descompresor.d == nullptr) return false;
  std::size_t consumidos = 0;
  std::uint8_t nada = 0;  // a destination for a block of no bytes
  return libdeflate_zlib_decompress_ex(descompresor.d, datos, largo, capacidad > 0 ? salida : &nada, capacidad,
                                       &consumidos, &escritos) == LIBDEFLATE_SUCCESS;
}

}  // namespace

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
