#include "services/compress.h"

#include <zlib.h>

#include <cstdlib>

#include "services/shell_hooks.h"

namespace {

bool ZlibReady() { return CheckDllAvailable("zlib.dll", "Error: DLL not found %s", nullptr) && EnsureZlib(); }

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
  uint64_t n = static_cast<uint64_t>(dstLen);
  if (ZUncompress(dst, n, src, static_cast<uint64_t>(length)) != Z_OK) return false;
  dstLen = static_cast<int64_t>(n);
  return true;
}

bool UncompressBufferCallback(void*, const void* src, int64_t length, void* dst, int64_t& dstLen) {
  return UncompressBuffer(src, length, dst, dstLen);
}

unsigned char* CompressBufferCallback(void*, const void* src, int64_t length, int64_t& compressedLen) {
  return CompressBuffer(src, length, compressedLen);
}
