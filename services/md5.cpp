/*
 * Computes MD5 digests, either in pieces through a context or in one call. Md5Init must come
 * first; Md5Update may then be called repeatedly, keeps an incomplete block in the context's
 * buffer and passes full 64-byte blocks to Transform. Md5Final pads the message through Md5Update
 * itself and zeroes the context, which needs Md5Init again before another message.
 */
#include "services/md5.h"

#include <cstring>

#include "core/little_endian.h"
namespace {

// n must lie between 1 and 31, since a shift by 32 would be undefined; the steps use 4 to 23.
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The sine-derived constants of RFC 1321.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// The 64 steps written out: four rounds of sixteen, as in the reference code.
#define MD5_STEP(f, a, b, c, d, xk, s, t) \
  a += f(b, c, d) + (xk) + (t);           \
  a = Rotl(a, s) + b;
// Takes each bit from y where x has a 1 and from z where it has a 0, without needing a NOT.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same selection with z as the selector: x where z has a 1, y elsewhere.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  // MD5 reads the block as little-endian words, whatever the byte order of the machine.
  for (int i = 0; i < 16; ++i) x[i] = LeU32(block + 4 * i);
  // The rounds work on copies, because the incoming state is added back at the end.
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // The variables change places at each step, so that four steps update each of them once. The
  // constants run in order, while the word index for step i of a round is i, 1+5i, 5+3i and 7i
  // modulo 16 in rounds one to four. The macro supplies its own semicolons and expands to two
  // statements.
  MD5_STEP(MD5_F, a, b, c, d, x[0], 7, kSine[0])
  MD5_STEP(MD5_F, d, a, b, c, x[1], 12, kSine[1])
  MD5_STEP(MD5_F, c, d, a, b, x[2], 17, kSine[2])
  MD5_STEP(MD5_F, b, c, d, a, x[3], 22, kSine[3])
  MD5_STEP(MD5_F, a, b, c, d, x[4], 7, kSine[4])
  MD5_STEP(MD5_F, d, a, b, c, x[5], 12, kSine[5])
  MD5_STEP(MD5_F, c, d, a, b, x[6], 17, kSine[6])
  MD5_STEP(MD5_F, b, c, d, a, x[7], 22, kSine[7])
  MD5_STEP(MD5_F, a, b, c, d, x[8], 7, kSine[8])
  MD5_STEP(MD5_F, d, a, b, c, x[9], 12, kSine[9])
  MD5_STEP(MD5_F, c, d, a, b, x[10], 17, kSine[10])
  MD5_STEP(MD5_F, b, c, d, a, x[11], 22, kSine[11])
  MD5_STEP(MD5_F, a, b, c, d, x[12], 7, kSine[12])
  MD5_STEP(MD5_F, d, a, b, c, x[13], 12, kSine[13])
  MD5_STEP(MD5_F, c, d, a, b, x[14], 17, kSine[14])
  MD5_STEP(MD5_F, b, c, d, a, x[15], 22, kSine[15])
  MD5_STEP(MD5_G, a, b, c, d, x[1], 5, kSine[16])
  MD5_STEP(MD5_G, d, a, b, c, x[6], 9, kSine[17])
  MD5_STEP(MD5_G, c, d, a, b, x[11], 14, kSine[18])
  MD5_STEP(MD5_G, b, c, d, a, x[0], 20, kSine[19])
  MD5_STEP(MD5_G, a, b, c, d, x[5], 5, kSine[20])
  MD5_STEP(MD5_G, d, a, b, c, x[10], 9, kSine[21])
  MD5_STEP(MD5_G, c, d, a, b, x[15], 14, kSine[22])
  MD5_STEP(MD5_G, b, c, d, a, x[4], 20, kSine[23])
  MD5_STEP(MD5_G, a, b, c, d, x[9], 5, kSine[24])
  MD5_STEP(MD5_G, d, a, b, c, x[14], 9, kSine[25])
  MD5_STEP(MD5_G, c, d, a, b, x[3], 14, kSine[26])
  MD5_STEP(MD5_G, b, c, d, a, x[8], 20, kSine[27])
  MD5_STEP(MD5_G, a, b, c, d, x[13], 5, kSine[28])
  MD5_STEP(MD5_G, d, a, b, c, x[2], 9, kSine[29])
  MD5_STEP(MD5_G, c, d, a, b, x[7], 14, kSine[30])
  MD5_STEP(MD5_G, b, c, d, a, x[12], 20, kSine[31])
  MD5_STEP(MD5_H, a, b, c, d, x[5], 4, kSine[32])
  MD5_STEP(MD5_H, d, a, b, c, x[8], 11, kSine[33])
  MD5_STEP(MD5_H, c, d, a, b, x[11], 16, kSine[34])
  MD5_STEP(MD5_H, b, c, d, a, x[14], 23, kSine[35])
  MD5_STEP(MD5_H, a, b, c, d, x[1], 4, kSine[36])
  MD5_STEP(MD5_H, d, a, b, c, x[4], 11, kSine[37])
  MD5_STEP(MD5_H, c, d, a, b, x[7], 16, kSine[38])
  MD5_STEP(MD5_H, b, c, d, a, x[10], 23, kSine[39])
  MD5_STEP(MD5_H, a, b, c, d, x[13], 4, kSine[40])
  MD5_STEP(MD5_H, d, a, b, c, x[0], 11, kSine[41])
  MD5_STEP(MD5_H, c, d, a, b, x[3], 16, kSine[42])
  MD5_STEP(MD5_H, b, c, d, a, x[6], 23, kSine[43])
  MD5_STEP(MD5_H, a, b, c, d, x[9], 4, kSine[44])
  MD5_STEP(MD5_H, d, a, b, c, x[12], 11, kSine[45])
  MD5_STEP(MD5_H, c, d, a, b, x[15], 16, kSine[46])
  MD5_STEP(MD5_H, b, c, d, a, x[2], 23, kSine[47])
  MD5_STEP(MD5_I, a, b, c, d, x[0], 6, kSine[48])
  MD5_STEP(MD5_I, d, a, b, c, x[7], 10, kSine[49])
  MD5_STEP(MD5_I, c, d, a, b, x[14], 15, kSine[50])
  MD5_STEP(MD5_I, b, c, d, a, x[5], 21, kSine[51])
  MD5_STEP(MD5_I, a, b, c, d, x[12], 6, kSine[52])
  MD5_STEP(MD5_I, d, a, b, c, x[3], 10, kSine[53])
  MD5_STEP(MD5_I, c, d, a, b, x[10], 15, kSine[54])
  MD5_STEP(MD5_I, b, c, d, a, x[1], 21, kSine[55])
  MD5_STEP(MD5_I, a, b, c, d, x[8], 6, kSine[56])
  MD5_STEP(MD5_I, d, a, b, c, x[15], 10, kSine[57])
  MD5_STEP(MD5_I, c, d, a, b, x[6], 15, kSine[58])
  MD5_STEP(MD5_I, b, c, d, a, x[13], 21, kSine[59])
  MD5_STEP(MD5_I, a, b, c, d, x[4], 6, kSine[60])
  MD5_STEP(MD5_I, d, a, b, c, x[11], 10, kSine[61])
  MD5_STEP(MD5_I, c, d, a, b, x[2], 15, kSine[62])
  MD5_STEP(MD5_I, b, c, d, a, x[9], 21, kSine[63])
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

}  // namespace

void Md5Init(Md5Context* ctx) {
  // A zero count also marks the buffer as empty, so its old bytes need no clearing.
  ctx->count[0] = ctx->count[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void Md5Update(Md5Context* ctx, const void* data, unsigned long length) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // The bytes waiting in the buffer follow from the bit count, so this must be read before the
  // count changes. After 70 bytes the count is 560, and 560 / 8 modulo 64 gives 6.
  unsigned index = (ctx->count[0] >> 3) & 0x3F;
  // The sum is taken in 64 bits to carry into the high word; beyond that it wraps, as MD5 keeps
  // the length modulo 2^64.
  const uint64_t bits = (uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + (uint64_t(length) << 3);
  ctx->count[0] = static_cast<uint32_t>(bits);
  ctx->count[1] = static_cast<uint32_t>(bits >> 32);
  unsigned long i = 0;
  const unsigned part = 64 - index;
  // With 6 bytes waiting and 130 arriving, 58 complete the buffered block, the next 64 are hashed
  // straight from the input, and 8 are left over.
  if (length >= part) {
    std::memcpy(ctx->buffer + index, in, part);
    Transform(ctx->state, ctx->buffer);
    for (i = part; i + 63 < length; i += 64) Transform(ctx->state, in + i);
    index = 0;
  }
  // Fewer than 64 bytes are then waiting, so the buffer is never full on return.
  std::memcpy(ctx->buffer + index, in + i, length - i);
}

void Md5Final(uint8_t digest[16], Md5Context* ctx) {
  uint8_t bits[8];
  // The length must be saved before padding, because Md5Update counts the padding too. It is
  // stored low byte first.
  for (int i = 0; i < 8; ++i) bits[i] = static_cast<uint8_t>(ctx->count[i / 4] >> (8 * (i % 4)));
  static const uint8_t kPadding[64] = {0x80};
  const unsigned index = (ctx->count[0] >> 3) & 0x3f;
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. The 0x80 byte is always
  // needed: with 3 bytes waiting 53 are added, with 55 just one, and with 56 a full 64, the size
  // of kPadding.
  Md5Update(ctx, kPadding, index < 56 ? 56 - index : 120 - index);
  // These 8 bytes complete the block, so the last Transform runs here and the state is final.
  Md5Update(ctx, bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(ctx->state[i / 4] >> (8 * (i % 4)));
  std::memset(ctx, 0, sizeof *ctx);
}

void Md5Digest(const void* data, long length, uint8_t digest[16]) {
  // With a negative length, data must be a zero-terminated string. A length of 0 is taken as it is
  // and gives the digest of an empty message.
  if (length < 0) length = static_cast<long>(std::strlen(static_cast<const char*>(data)));
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, data, static_cast<unsigned long>(length));
  Md5Final(digest, &ctx);
}
