#pragma once
// RC5-32 block decryption in cipher-block-chaining mode, for map data that a
// reader decrypts with a key it supplies. The chaining value of every buffer
// is the first 8 bytes of the key's MD5 digest.
#include <cstdint>

struct Rc5Context {
  uint8_t chain[16];        // MD5 digest of the key
  int rounds = 0;
  uint32_t* s = nullptr;    // expanded key, 2(rounds + 1) words, owned
  int table_size = 0;
};

// Digests the key and expands it. Keys shorter than 16 bytes are expanded as
// if padded with zero bytes to 16 (the stored data depends on this).
void Rc5KeySchedule(Rc5Context* ctx, const uint8_t* key, int keyLength, int rounds);
// One RC5-32 block; in and out may be the same 8 bytes.
void Rc5DecryptBlock(const Rc5Context* ctx, const uint8_t in[8], uint8_t out[8]);
// Decrypts in place; false (buffer untouched) when length is not a multiple of 8.
bool Rc5DecryptBuffer(const Rc5Context* ctx, uint8_t* buffer, long length);
void Rc5Release(Rc5Context* ctx);
