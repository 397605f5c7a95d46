#include "services/rc5.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/little_endian.h"
#include "services/md5.h"

namespace {

constexpr uint32_t kP32 = 0xB7E15163;
constexpr uint32_t kQ32 = 0x9E3779B9;

inline uint32_t Rotl(uint32_t x, uint32_t n) {
  n &= 31;
  return n ? (x << n) | (x >> (32 - n)) : x;
}
inline uint32_t Rotr(uint32_t x, uint32_t n) {
  n &= 31;
  return n ? (x >> n) | (x << (32 - n)) : x;
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void Rc5KeySchedule(Rc5Context* ctx, const uint8_t* key, int keyLength, int rounds) {
  keyLength = std::max(keyLength, 0);
  Md5Digest(key, keyLength, ctx->chain);
  ctx->rounds = rounds;
  const int t = 2 * (rounds + 1);
  ctx->table_size = t;
  delete[] ctx->s;
  ctx->s = new uint32_t[t];
  const int c = std::max((keyLength + 3) / 4, 4);
  std::vector<uint32_t> l(c, 0);
  for (int i = 0; i < keyLength; ++i) l[i / 4] |= uint32_t(key[i]) << (8 * (i % 4));
  uint32_t* s = ctx->s;
  s[0] = kP32;
  for (int i = 1; i < t; ++i) s[i] = s[i - 1] + kQ32;
  uint32_t a = 0, b = 0;
  int i = 0, j = 0;
  for (int k = 0; k < 3 * std::max(t, c); ++k) {
    a = s[i] = Rotl(s[i] + a + b, 3);
    b = l[j] = Rotl(l[j] + a + b, a + b);
    i = (i + 1) % t;
    j = (j + 1) % c;
  }
}

void Rc5DecryptBlock(const Rc5Context* ctx, const uint8_t in[8], uint8_t out[8]) {
  const uint32_t* s = ctx->s;
  uint32_t a = LeU32(in), b = LeU32(in + 4);
  for (int k = ctx->rounds; k >= 1; --k) {
    b = Rotr(b - s[2 * k + 1], a) ^ a;
    a = Rotr(a - s[2 * k], b) ^ b;
  }
  b -= s[1];
  a -= s[0];
  PutLe32(out, a);
  PutLe32(out + 4, b);
}

bool Rc5DecryptBuffer(const Rc5Context* ctx, uint8_t* buffer, long length) {
  if (length < 0 || length % 8 != 0) return false;
  uint8_t previous[8], cipher[8];
  std::memcpy(previous, ctx->chain, 8);
  for (long pos = 0; pos < length; pos += 8) {
    uint8_t* block = buffer + pos;
    std::memcpy(cipher, block, 8);
    Rc5DecryptBlock(ctx, block, block);
    for (int i = 0; i < 8; ++i) block[i] ^= previous[i];
    std::memcpy(previous, cipher, 8);
  }
  return true;
}

void Rc5Release(Rc5Context* ctx) {
  delete[] ctx->s;
  ctx->s = nullptr;
  ctx->table_size = 0;
}
