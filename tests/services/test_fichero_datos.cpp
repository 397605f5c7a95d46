// Memory files: the data file interface over a buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/fatal.h"
#include "services/fichero_datos.h"

namespace {

TEST(FicheroDatos, ReadsTextAndReportsTheEndLikeAStream) {
  // The second line starts at offset 5, after "a 1" and its two line end bytes; the text is 14
  // bytes.
  const std::string text = "a 1\r\nlast line";
  TFicheroQJXdatos m(TFicheroQJX::kRead | TFicheroQJX::kText, text.data(), static_cast<int64_t>(text.size()));
  DString line;
  m.ReadLine(line);
  EXPECT_STREQ(line.Text(), "a 1");
  EXPECT_FALSE(m.Eof());
  ASSERT_TRUE(m.SetPos(m.Size()));
  EXPECT_FALSE(m.Eof());  // at the end, but no read has hit it yet
  EXPECT_EQ(m.NextChar(), -1);
  EXPECT_TRUE(m.Eof());
  // The read that met the end is counted too, so the position is 15 for 14 bytes.
  EXPECT_EQ(m.Tell(), m.Size() + 1);
  ASSERT_TRUE(m.SetPos(5));
  m.ReadLine(line);  // the last line needs no line end
  EXPECT_STREQ(line.Text(), "last line");
  EXPECT_TRUE(m.Eof());
}

TEST(FicheroDatos, FailedReadBlockLeavesThePosition) {
  const char data[] = "0123456789";
  TFicheroQJXdatos m(TFicheroQJX::kRead | TFicheroQJX::kBinary, data, 10);
  ASSERT_TRUE(m.SetPos(4));
  char buf[10];
  // Six bytes are left from position 4, so a request for 10 fails as a whole and gives no short
  // read.
  EXPECT_FALSE(m.ReadBlock(buf, 10));
  EXPECT_EQ(m.Tell(), 4);
  EXPECT_EQ(m.Remaining(), 6);
  EXPECT_TRUE(m.ReadBlock(buf, 6));
  EXPECT_EQ(std::string(buf, 6), "456789");
  // The size is 10, so 11 is refused and the position stays at 4 + 6.
  EXPECT_FALSE(m.SetPos(11));
  EXPECT_EQ(m.Tell(), 10);
}

TEST(FicheroDatos, GrowthOverwriteAndDetach) {
  TFicheroQJXdatos m(TFicheroQJX::kWrite | TFicheroQJX::kText, 0);
  m.SetSeparator(0);
  EXPECT_EQ(m.Capacity(), 1000);
  // One byte more than the starting capacity, so this write has to grow the buffer, to 2000.
  const std::string block(1001, 'g');
  m.WriteText(block.c_str());
  EXPECT_EQ(m.Capacity(), (1001 + 1000) / 4 * 4);  // at or below n + 1000, a multiple of 4
  ASSERT_TRUE(m.SetPos(1));
  m.WriteText("XY");
  EXPECT_EQ(m.Size(), 1001);
  int64_t n = 0;
  // The buffer passes to the caller, who must release it with free; the object is left empty.
  char* data = m.DetachBuffer(n);
  ASSERT_EQ(n, 1001);
  EXPECT_EQ(std::string(data, 3), "gXY");
  std::free(data);
  EXPECT_EQ(m.Size(), 0);
}

TEST(FicheroDatos, TextWriterWithoutSeparatorGivesExactlyTheTexts) {
  TFicheroQJXdatos m(TFicheroQJX::kWrite | TFicheroQJX::kText, 16);
  m.SetSeparator(0);
  m.WriteText("line 1\r\n").WriteInt(42).WriteText("\r\n");
  int64_t n = 0;
  char* data = m.DetachBuffer(n);
  EXPECT_EQ(std::string(data, static_cast<size_t>(n)), "line 1\r\n42\r\n");
  std::free(data);
}

TEST(FicheroDatos, ACallersBufferCannotGrow) {
  const char data[] = "abc";
  TFicheroQJXdatos m(TFicheroQJX::kWrite | TFicheroQJX::kBinary, data, 3);
  // The caller's three bytes cannot be reallocated, so a write that does not fit throws.
  EXPECT_THROW(m.WriteInt(1), TXErrorFatal);
}

}  // namespace
