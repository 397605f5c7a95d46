// Bad input for every reader: truncated and randomly changed fixtures must give
// a clean failure with an error text, never a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/temps.h"
#include "services/compress.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::ReadBytes;
using qjxtest::RunFixtureScript;
using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

// Reads the golden sequence; true when every value was there.
bool ReadSequence(TFicheroQJX& f) {
  char c;
  bool b;
  int16_t s;
  int32_t i;
  uint32_t u;
  long l;
  int64_t big;
  float fl;
  double d;
  // The results are not checked one by one: an error must stay set through the later reads for the
  // single test at the end to see it.
  f.ReadChar(c).ReadBool(b).ReadShort(s).ReadInt32(i).ReadUInt32(u).ReadLong(l).ReadInt64(big);
  f.ReadFloat(fl).ReadDouble(d);
  // The four strings have length fields of different widths, so the width is set before each read.
  for (int width : {2, 2, 1, 4}) {
    f.SetStringLengthWidth(width);
    DString text;
    f.ReadString(text);
  }
  TTemps t;
  f.ReadTemps(t);
  return !f.HasError();
}

std::string Mutate(std::string bytes, std::mt19937& rng) {
  // An empty string has no position to change, and the modulo below would divide by zero.
  if (bytes.empty()) return bytes;
  // One to four changes; a position can be drawn twice and a byte can be replaced by itself, so
  // the result may equal the input.
  const int changes = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < changes; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
  return bytes;
}

TEST(FicheroFuzz, BinaryValuesFromTruncatedAndChangedFiles) {
  const std::string path = Scratch("fuzz_golden.bin");
  ASSERT_TRUE(RunFixtureScript("binary '" + path + "'"));
  const std::string golden = ReadBytes(path);
  // Every proper prefix is tried, from no bytes to one byte short, so the sequence has to need the
  // very last byte.
  for (size_t n = 0; n < golden.size(); ++n) {
    TFicheroQJXdatos m(TFicheroQJX::kRead | TFicheroQJX::kBinary, golden.data(), static_cast<int64_t>(n));
    EXPECT_FALSE(ReadSequence(m)) << "truncated at " << n;
    EXPECT_FALSE(m.ErrorText().IsEmpty());
  }
  std::mt19937 rng(20261214);
  for (int round = 0; round < 300; ++round) {
    const std::string bad = Mutate(golden, rng);
    WriteBytes(path, bad);
    TFicheroQJX f;
    // Odd rounds add kHandle and even rounds do not, so both ways of opening meet damaged data.
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | (round % 2 ? TFicheroQJX::kHandle : 0)));
    // A changed byte can still be a valid value, so success is accepted; only a failure must
    // explain itself.
    if (!ReadSequence(f)) {
      EXPECT_FALSE(f.ErrorText().IsEmpty());
    }
  }
}

TEST(FicheroFuzz, PackagesTruncatedAndChanged) {
  const std::string good = Scratch("fuzz_good.zmap");
  ASSERT_TRUE(RunFixtureScript("zmap '" + good + "' end"));
  const std::string bytes = ReadBytes(good);
  const std::string path = Scratch("fuzz.zmap");
  // Counts the successful opens; without it the test would pass even if every damaged package were
  // refused and the checks on members never ran.
  int opened = 0;
  for (size_t n = 0; n < bytes.size(); n += 3) {
    WriteBytes(path, bytes.substr(0, n));
    TFicheroQJX f;
    // Without its whole index (at the end) no member can be found.
    EXPECT_FALSE(f.Abre((path + "/a.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) << n;
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    WriteBytes(path, Mutate(bytes, rng));
    for (const char* member : {"/a.txt", "/b.bin"}) {
      TFicheroQJX f;
      // Refusing a damaged package is a correct result, and the other member is still tried
      // because its index entry may be intact.
      if (!f.Abre((path + member).c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) continue;
      ++opened;
      // A member found in a damaged package still stays inside the file.
      EXPECT_LE(f.Size(), static_cast<int64_t>(bytes.size()));
      std::string all;
      EXPECT_TRUE(f.ReadAll(all));
      EXPECT_EQ(static_cast<int64_t>(all.size()), f.Size());
    }
  }
  EXPECT_GT(opened, 0);  // most changes hit the contents, which the index does not check
}

TEST(FicheroFuzz, TextReadersOnRandomBytesEnd) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 3000, '\0');
    for (char& c : bytes) {
      const unsigned r = rng() % 16;
      // Of 16 draws, 0 to 2 give a line end character or a comment mark, 3 and 4 a space, 5 a
      // quote, and the other ten a random byte, which may be zero.
      c = r < 3 ? "\r\n;"[r] : r < 5 ? ' ' : r == 5 ? '"' : static_cast<char>(rng());
    }
    TFicheroQJXdatos m(TFicheroQJX::kRead | TFicheroQJX::kText, bytes.data(), static_cast<int64_t>(bytes.size()));
    int steps = 0;
    DString field;
    int32_t v;
    // The step limit turns a reader that stops advancing into a failure instead of an endless
    // loop; inputs are under 3000 bytes, so 100000 is far beyond what they need.
    while (!m.Eof() && steps < 100000) {
      if (round % 2) {
        m.ReadInt32(v);
      } else {
        m.get_dato_texto(field);
        EXPECT_LT(field.Length(), TFicheroQJX::kDefaultLineMax);
      }
      ++steps;
    }
    EXPECT_LT(steps, 100000);
    // A line takes at least one byte, so the count cannot exceed the size.
    EXPECT_LE(m.LineCounter(), static_cast<int>(bytes.size()));
  }
}

TEST(FicheroFuzz, DamagedCompressedBlocksFail) {
  std::string data;
  // The numbers repeat after 977 terms, so the 2000 terms hold long repeats for the compressor to
  // find.
  for (int i = 0; i < 2000; ++i) data += std::to_string(i * 31 % 977) + ",";
  int64_t packed = 0;
  unsigned char* block = CompressBuffer(data.data(), static_cast<int64_t>(data.size()), packed);
  ASSERT_NE(block, nullptr);
  const std::string good(reinterpret_cast<char*>(block), static_cast<size_t>(packed));
  std::free(block);
  std::string out(data.size(), '\0');
  for (size_t n = 0; n < good.size(); n += 7) {
    // Goes in as the room in the output and is set again for each call; a failed call must leave
    // it unchanged.
    int64_t len = static_cast<int64_t>(out.size());
    EXPECT_FALSE(UncompressBuffer(good.data(), static_cast<int64_t>(n), out.data(), len));
    EXPECT_EQ(len, static_cast<int64_t>(out.size()));
  }
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    const std::string bad = Mutate(good, rng);
    int64_t len = static_cast<int64_t>(out.size());
    // Damage may go unnoticed, so success is allowed, but the length reported must still fit the
    // output buffer.
    if (UncompressBuffer(bad.data(), static_cast<int64_t>(bad.size()), out.data(), len)) {
      EXPECT_LE(len, static_cast<int64_t>(out.size()));
    }
  }
}

}  // namespace
