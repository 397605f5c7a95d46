#include "services/compress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "services/idioma.h"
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

namespace {

// Inflates the gzip members at `src` a block at a time, handing each block to
// `toma` (which may refuse it: false ends the inflation with no error text).
// False with an error text for damaged data.
bool Recorre_Gzip(const void* src, int64_t length, const std::function<bool(const char*, size_t)>& toma,
                  DString& error) {
  z_stream z{};
  // 16 + window bits: a gzip header and trailer.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    error = "Cannot start the decompression";
    return false;
  }
  const auto* p = static_cast<const Bytef*>(src);
  int64_t resto = length;
  char buf[1 << 16];
  bool ok = false;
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
    const int r = inflate(&z, Z_NO_FLUSH);
    if (!toma(buf, sizeof buf - z.avail_out)) break;
    if (r == Z_STREAM_END) {
      // Another member may follow.
      if (z.avail_in == 0 && resto == 0) {
        ok = true;
        break;
      }
      inflateReset(&z);
      continue;
    }
    if (r != Z_OK) {
      error = "Damaged compressed file";
      break;
    }
    if (z.avail_in == 0 && resto == 0 && z.avail_out != 0) {
      error = "Truncated compressed file";
      break;
    }
  }
  inflateEnd(&z);
  return ok;
}

}  // namespace

bool InflateGzip(const void* src, int64_t length, int64_t maximo, const char* nombre, std::string& out,
                 DString& error) {
  out.clear();
  int64_t total = 0;
  const bool cabe = Recorre_Gzip(src, length, [&total, maximo](const char*, size_t n) {
    total += static_cast<int64_t>(n);
    return total <= maximo;
  }, error);
  if (!cabe) {
    if (total > maximo) {
      error = nombre != nullptr && *nombre != '\0' ? DString(nombre) + ": " : DString();
      error += LanguageText("ZarerADE", 209);
    }
    return false;
  }
  out.resize(static_cast<size_t>(total));
  size_t hecho = 0;
  // The same bytes again, into their place.
  if (Recorre_Gzip(src, length, [&out, &hecho](const char* p, size_t n) {
        if (n > out.size() - hecho) return false;
        std::memcpy(out.data() + hecho, p, n);
        hecho += n;
        return true;
      }, error) && hecho == out.size())
    return true;
  out.clear();
  return false;
}
