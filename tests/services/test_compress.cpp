// Block compression against Python's zlib, both ways.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "services/compress.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::ReadBytes;
using qjxtest::RunFixtureScript;
using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

// Builds 5000 lines that share most of their text, followed by a binary tail. The multiplier 7919
// makes the number jump from line to line: i = 1 gives 7919 and i = 13 gives 2947.
std::string Sample() {
  std::string s;
  for (int i = 0; i < 5000; ++i) s += "$GPGGA," + std::to_string(i * 7919 % 100000) + ",4807.038,N*47\r\n";
  // The explicit length is needed because the literal begins with a zero byte, which would
  // otherwise end it at once. The 16 bytes are three binary ones, twelve of text and the literal's
  // own terminator.
  s += std::string("\0\xff\x80 binary tail", 16);
  return s;
}

TEST(Compress, OurBlocksInflateWithPythonAndTheirsWithUs) {
  const std::string data = Sample();
  int64_t packed = 0;
  unsigned char* block = CompressBuffer(data.data(), static_cast<int64_t>(data.size()), packed);
  ASSERT_NE(block, nullptr);
  EXPECT_LT(packed, static_cast<int64_t>(data.size()));
  WriteBytes(Scratch("ours.z"), std::string(reinterpret_cast<char*>(block), static_cast<size_t>(packed)));
  // The caller owns the block and releases it with free, so it must not be used after the copy
  // written to ours.z.
  std::free(block);
  ASSERT_TRUE(RunFixtureScript("zdecompress '" + Scratch("ours.z") + "' '" + Scratch("ours.out") + "'"));
  EXPECT_EQ(ReadBytes(Scratch("ours.out")), data);

  WriteBytes(Scratch("theirs.in"), data);
  ASSERT_TRUE(RunFixtureScript("zcompress '" + Scratch("theirs.in") + "' '" + Scratch("theirs.z") + "'"));
  const std::string theirs = ReadBytes(Scratch("theirs.z"));
  std::string out(data.size(), '\0');
  // The length goes in as the room available and comes back as the number of bytes produced.
  int64_t n = static_cast<int64_t>(out.size());
  ASSERT_TRUE(UncompressBuffer(theirs.data(), static_cast<int64_t>(theirs.size()), out.data(), n));
  EXPECT_EQ(n, static_cast<int64_t>(data.size()));
  EXPECT_EQ(out, data);
}

TEST(Compress, FailuresLeaveTheLengthAlone) {
  const std::string data = Sample();
  int64_t packed = 0;
  unsigned char* block = CompressBufferCallback(nullptr, data.data(), static_cast<int64_t>(data.size()), packed);
  ASSERT_NE(block, nullptr);
  std::string small(100, '\0');
  int64_t n = 100;
  EXPECT_FALSE(UncompressBuffer(block, packed, small.data(), n));  // destination too small
  EXPECT_EQ(n, 100);
  // Flipping four bits in the middle leaves the length intact, so the refusal must come from
  // decoding or from the stream's checksum.
  block[packed / 2] ^= 0x55;  // damaged data
  std::string out(data.size(), '\0');
  n = static_cast<int64_t>(out.size());
  EXPECT_FALSE(UncompressBufferCallback(nullptr, block, packed, out.data(), n));
  EXPECT_EQ(n, static_cast<int64_t>(out.size()));
  std::free(block);
}

TEST(Compress, EmptyAndTinyBlocksRoundTrip) {
  for (const std::string& data : {std::string(), std::string("x"), std::string(1000, 'a')}) {
    int64_t packed = -1;
    unsigned char* block = CompressBuffer(data.data(), static_cast<int64_t>(data.size()), packed);
    ASSERT_NE(block, nullptr);
    // The room given is length x 1.1 + 20; the result always fits in it.
    EXPECT_LE(packed, static_cast<int64_t>(data.size() * 1.1 + 20));
    // One spare byte gives even the empty sample a destination with room, and n must then report
    // the true length, not the room.
    std::string out(data.size() + 1, '\0');
    int64_t n = static_cast<int64_t>(out.size());
    ASSERT_TRUE(UncompressBuffer(block, packed, out.data(), n));
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), data);
    std::free(block);
  }
}

}  // namespace
