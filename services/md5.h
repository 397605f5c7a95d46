#pragma once
// MD5 message digest (RFC 1321).
#include <cstdint>

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // message length in bits, low word first
  uint8_t buffer[64];
};

void Md5Init(Md5Context* ctx);
void Md5Update(Md5Context* ctx, const void* data, unsigned long length);
// Pads, appends the length, writes the 16-byte digest and clears the context.
void Md5Final(uint8_t digest[16], Md5Context* ctx);
// The three steps at once; a negative length digests up to the terminating zero.
void Md5Digest(const void* data, long length, uint8_t digest[16]);
