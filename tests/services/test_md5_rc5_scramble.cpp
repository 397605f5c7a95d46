// MD5 against RFC 1321 and md5sum, RC5-32/12/16 against the published
// vectors, and the text scramblers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "services/md5.h"
#include "services/rc5.h"
#include "services/scramble.h"
#include "tests/common/test_env.h"

namespace {

// High digit first and in small letters, as md5sum prints, so 0x0C becomes "0c".
std::string Hex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// Takes two digits at a time; an odd last digit is ignored.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// Returns what the command printed, or an empty string if it could not be started. The exit status
// is not passed on, so a failing command shows up as a mismatch in the caller's comparison.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    uint8_t d[16];
    Md5Digest(c.text, -1, d);  // up to the terminating zero
    EXPECT_EQ(Hex(d, 16), c.digest) << c.text;
    // The same text with its length given must produce the same digest as the call that looks for
    // the end itself.
    Md5Digest(c.text, static_cast<long>(std::strlen(c.text)), d);
    EXPECT_EQ(Hex(d, 16), c.digest) << c.text;
  }
}

TEST(Md5, FinalClearsTheContext) {
  Md5Context ctx;
  Md5Init(&ctx);
  Md5Update(&ctx, "abc", 3);
  uint8_t d[16];
  Md5Final(d, &ctx);
  const Md5Context zero{};
  // The digest went to d before the wipe; here the whole context is compared byte by byte with a
  // zeroed one.
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

// Random files of awkward sizes, fed in pieces of random length, against md5sum.
TEST(Md5, MatchesMd5sumOnRandomFiles) {
  std::mt19937 rng(1321);
  // MD5 works on blocks of 64 bytes and its padding needs at least 9: one marker byte and 8 for
  // the length. So 55 bytes still fit one block (55 + 9 = 64), 56 need a second, and 63 to 65 lie
  // around the block boundary itself.
  for (size_t size : {0u, 55u, 56u, 63u, 64u, 65u, 1000u, 131071u, 1000003u}) {
    std::vector<uint8_t> data(size);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    const std::string path = testenv::ScratchDir() + "md5_" + std::to_string(size) + ".bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(size));
    Md5Context ctx;
    Md5Init(&ctx);
    size_t pos = 0;
    while (pos < size) {
      // Pieces of 1 to 200 bytes may end inside a block or span several, so input left over
      // between updates is exercised. For size 0 the loop does not run and Final works on an empty
      // message.
      const size_t n = std::min<size_t>(size - pos, rng() % 200 + 1);
      Md5Update(&ctx, data.data() + pos, n);
      pos += n;
    }
    uint8_t d[16];
    Md5Final(d, &ctx);
    // md5sum prints 32 hex digits, then the file name, which is cut off here.
    const std::string expected = RunCommand("md5sum '" + path + "'").substr(0, 32);
    EXPECT_EQ(Hex(d, 16), expected) << size;
  }
}

// RC5-32/12/16 vectors of the RC5 paper: each key decrypts its cipher block
// to the plain block.
TEST(Rc5, PublishedVectors) {
  // The vectors form a chain: the plain block of each one after the first is the cipher block of
  // the one before.
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
      {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
      {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
      {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
      {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
  };
  for (const auto& v : vectors) {
    const std::vector<uint8_t> key = Bytes(v.key);
    std::vector<uint8_t> block = Bytes(v.cipher);
    Rc5Context ctx;
    Rc5KeySchedule(&ctx, key.data(), static_cast<int>(key.size()), 12);
    // RC5 uses two table words per round and two more outside the rounds: 2 * (12 + 1) = 26.
    EXPECT_EQ(ctx.table_size, 26);
    // Input and output are the same buffer, so decrypting in place has to work.
    Rc5DecryptBlock(&ctx, block.data(), block.data());
    EXPECT_EQ(Hex(block.data(), 8), v.plain) << v.key;
    Rc5Release(&ctx);
  }
}

// Chained mode: block i decrypts to D(C[i]) xor C[i-1], with the first 8
// bytes of MD5(key) before the first block.
TEST(Rc5, ChainedBufferAndLengths) {
  const std::vector<uint8_t> key = Bytes("915f4619be41b2516355a50110a9ce91");
  std::vector<uint8_t> buf = Bytes("f7c013ac5b2b89522f42b3b70369fc92");
  const std::vector<uint8_t> original = buf;
  Rc5Context ctx;
  Rc5KeySchedule(&ctx, key.data(), 16, 12);
  uint8_t iv[16];
  Md5Digest(key.data(), 16, iv);
  std::vector<uint8_t> twelve(12, 0xAB);
  // 12 is not a multiple of the 8-byte block, so the call is refused and the buffer must stay as
  // it was. Length 0 below is accepted and changes nothing either.
  EXPECT_FALSE(Rc5DecryptBuffer(&ctx, twelve.data(), 12));
  EXPECT_EQ(twelve, std::vector<uint8_t>(12, 0xAB));
  EXPECT_TRUE(Rc5DecryptBuffer(&ctx, buf.data(), 0));
  EXPECT_EQ(buf, original);
  ASSERT_TRUE(Rc5DecryptBuffer(&ctx, buf.data(), 16));
  uint8_t d0[8], d1[8];
  // The expected blocks come from the untouched copy, since buf has been overwritten by now.
  Rc5DecryptBlock(&ctx, original.data(), d0);
  Rc5DecryptBlock(&ctx, original.data() + 8, d1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(buf[i], d0[i] ^ iv[i]);
    // The second block needs the first cipher block, which decrypting in place has already
    // replaced in buf, so the function must keep it aside before writing.
    EXPECT_EQ(buf[8 + i], d1[i] ^ original[i]);
  }
  Rc5Release(&ctx);
  EXPECT_EQ(ctx.s, nullptr);
}

TEST(Rc5, ShortKeyIsExpandedAsZeroPadded) {
  const std::vector<uint8_t> shortKey = Bytes("0102030405060708");
  const std::vector<uint8_t> padded = Bytes("01020304050607080000000000000000");
  Rc5Context a, b;
  Rc5KeySchedule(&a, shortKey.data(), 8, 12);
  Rc5KeySchedule(&b, padded.data(), 16, 12);
  // Equal tables mean equal decryption, so the 8-byte key counts as a 16-byte one with eight zero
  // bytes behind it, not as a shorter RC5 key.
  EXPECT_EQ(std::memcmp(a.s, b.s, 26 * sizeof(uint32_t)), 0);
  Rc5Release(&a);
  Rc5Release(&b);
}

TEST(Scramble, SelectionByExactName) {
  DString out = "unchanged";
  TCryptQJX("md5").Digest("abc", out);  // small letters: the null scrambler
  EXPECT_EQ(out, "unchanged");
  TCryptQJX("MD5").Digest("abc", out);
  EXPECT_EQ(out, "900150983CD24FB0D6963F7D28E17F72");
  // This name gives the same capital-letter MD5 text as "MD5". A digest cannot be turned back, so
  // Decode reports failure.
  TCryptQJX("jwiyw96").Codifica("abc", out);
  EXPECT_EQ(out, "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_FALSE(TCryptQJX("jwiyw96").Decode("abc", out));
}

// The constants are part of stored files: these encodings must never change.
TEST(Scramble, FixedEncodings) {
  // In the QJX7 case the first four characters are reversed and 'e' stays last. 'd' is 0x64 and
  // the mask at i = 0 is 0xA7, giving C3; at i = 1 the mask is 0x3B ^ 0xA7 = 0x9C, which turns 'c'
  // (0x63) into FF. Five characters become ten hex digits, and the 32 digits of the MD5 of "abcde"
  // follow.
  const struct {
    const char* method;
    const char* in;
    const char* out;
  } cases[] = {
      {"crypt23", "AB", "XX"},        // 0x41 + 0x17, 0x42 - 1 + 0x17
      {"NSM", "aaaaaa", "_`abc_"},    // offsets -2, -1, 0, 1, 2, -2
      // reversed "dcba" "e", masked by (i * 0x3B) ^ 0xA7, then the MD5 text
      {"QJX7", "abcde", "C3FFB3772E" "AB56B4D92B40713ACC5AF89985D4B786"},
  };
  for (const auto& c : cases) {
    DString out;
    TCryptQJX(c.method).Codifica(c.in, out);
    EXPECT_EQ(out, c.out) << c.method;
  }
}

TEST(Scramble, RoundTripsOnRandomText) {
  std::mt19937 rng(7);
  for (const char* method : {"crypt23", "NSM", "QJX7"}) {
    for (int n = 0; n < 200; ++n) {
      std::string text(rng() % 40 + 1, 'x');  // QJX7 cannot decode an empty text
      // Values run from 1 to 255: a zero would end the text early, as it is passed as a C string.
      for (char& ch : text) ch = static_cast<char>(rng() % 255 + 1);
      DString enc, dec;
      TCryptQJX crypt(method);
      crypt.Codifica(text.c_str(), enc);
      // A byte that encodes to zero ends the stored text: only whole ones round-trip.
      if (std::strcmp(method, "QJX7") != 0 && enc.Length() != static_cast<int>(text.size()))
        continue;
      // QJX7 output is hex text, which no zero byte can cut short, so all its samples must come
      // back. Its length, 2n + 32, never equals n, which is why the length test above leaves it
      // out.
      ASSERT_TRUE(crypt.Decode(enc.Text(), dec)) << method;
      EXPECT_EQ(std::string(dec.Text()), text) << method;
    }
  }
}

TEST(Scramble, ZeroByteEndsTheStoredText) {
  DString out;
  // The literal is split because "\xE9abc" would read the letters as further hex digits. The sum
  // 0x100 keeps just its low byte, zero, so the stored text ends before its first character.
  TCryptQJX("crypt23").Codifica("\xE9" "abc", out);  // 0xE9 + 0x17 = 0x100
  EXPECT_TRUE(out.IsEmpty());
  TCryptQJX("crypt23").Codifica("ab\xEB" "c", out);  // 0xEB - 2 + 0x17 = 0x100
  EXPECT_EQ(out.Length(), 2);
}

TEST(Scramble, Qjx7ChecksWhatItDecodes) {
  TCryptQJX crypt("QJX7");
  DString enc, dec = "before";
  crypt.Codifica("", enc);
  // An empty text leaves just the 32 digits of the MD5.
  EXPECT_EQ(enc.Length(), 32);
  EXPECT_FALSE(crypt.Decode(enc.Text(), dec));  // 33 characters or fewer
  // A text refused for its length leaves the output alone, whereas a failed digest check, tested
  // below, empties it.
  EXPECT_EQ(dec, "before");
  EXPECT_FALSE(crypt.Decode(nullptr, dec));

  crypt.Codifica("Sierra Nevada", enc);
  ASSERT_TRUE(crypt.Decode(enc.Text(), dec));
  EXPECT_EQ(dec, "Sierra Nevada");
  // The 13 characters take 26 hex digits, so 0, 5 and 25 are the first, an inner and the last
  // digit of the data, ahead of the MD5 part. Changing one gives another character, and the digest
  // no longer matches.
  for (int pos : {0, 5, 25}) {
    std::string t = enc.Text();
    t[pos] = t[pos] == '0' ? '1' : '0';
    dec = "before";
    EXPECT_FALSE(crypt.Decode(t.c_str(), dec)) << pos;
    EXPECT_TRUE(dec.IsEmpty());
  }
}

}  // namespace
