// Windows-1252 text against UTF-8 and UTF-16, checked byte by byte against the C
// library's iconv tables.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "core/dstring.h"
#include "core/dstring_parse.h"
#include "platform/codepage.h"
#include "tests/common/test_env.h"

namespace {

// iconv's conversion of one text; "" with ok = false when iconv refuses it.
std::string Iconv(const char* to, const char* from, const std::string& in, bool& ok) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ok = false;
    return "";
  }
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// Bytes the code page leaves undefined; they travel as the C1 controls of that value.
bool Undefined(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

TEST(CodePage, EveryByteAgainstIconv) {
  bool ok = false;
  Iconv("UTF-8", "CP1252", "a", ok);
  if (!ok) MISSING_REFERENCE() << "iconv has no CP1252";
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string utf8 = platform::Cp1252ToUtf8(one);
    if (Undefined(b)) {
      EXPECT_EQ(platform::Cp1252ToUnicode(static_cast<unsigned char>(b)), b);
    } else {
      std::string ref = Iconv("UTF-8", "CP1252", one, ok);
      ASSERT_TRUE(ok) << b;
      EXPECT_EQ(utf8, ref) << "byte " << b;
      std::string utf16 = Iconv("UTF-16LE", "CP1252", one, ok);
      ASSERT_TRUE(ok && utf16.size() == 2);
      char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                                            (static_cast<unsigned char>(utf16[1]) << 8));
      EXPECT_EQ(platform::Cp1252ToUnicode(static_cast<unsigned char>(b)), unit) << b;
    }
    // Round trips through UTF-8, the wide buffer and back.
    EXPECT_EQ(platform::Utf8ToCp1252(utf8), one) << b;
    DUString wide(one.c_str());
    EXPECT_EQ(std::string(DString(wide.Text()).Text()), one) << b;
  }
}

TEST(CodePage, UnicodeOutsideTheCodePage) {
  struct Row {
    const char* utf8;
    const char* cp1252;
  } rows[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80"},  // e-acute, euro sign
      {"\xE4\xB8\xAD", "?"},                         // a CJK character
      {"\xF0\x9F\x98\x80!", "?!"},                   // outside the BMP
      {"\xC3", "?"},                                 // cut sequence
      {"\xC0\xAF", "?"},                             // overlong '/' is never '/'
      {"\xED\xA0\x80", "?"},                         // a UTF-16 surrogate in UTF-8
      {"\xFF"
       "a",
       "?a"},
      {"\x80"
       "a",
       "?a"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(platform::Utf8ToCp1252(r.utf8), r.cp1252) << r.utf8;
  }

  const char16_t wide[] = {u'A', 0x20AC, 0x4E2D, 0xD83D, 0xDE00, u'z', 0};
  DString s(wide);
  EXPECT_STREQ(s.Text(), "A\x80??z");
  DString part;
  part.AssignWide(wide, 2);
  EXPECT_STREQ(part.Text(), "A\x80");
  part.AppendWide(u"\u00e9t\u00e9");
  EXPECT_STREQ(part.Text(), "A\x80\xE9t\xE9");
  part.AssignWide(nullptr);
  EXPECT_TRUE(part.IsEmpty());
}

// Random bytes: any 8-bit text survives UTF-8, and any byte soup read as UTF-8 gives
// a text of at most as many characters, without a crash.
TEST(CodePage, RandomBytes) {
  std::mt19937 rng(1252);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int i = static_cast<int>(rng() % 40); i > 0; --i) bytes += static_cast<char>(1 + rng() % 255);
    EXPECT_EQ(platform::Utf8ToCp1252(platform::Cp1252ToUtf8(bytes)), bytes);
    EXPECT_LE(platform::Utf8ToCp1252(bytes).size(), bytes.size());
  }
}

TEST(CodePage, WideBuffer) {
  DUString ten("0123456789");
  EXPECT_EQ(ten.Capacity(), 30);
  EXPECT_EQ(ten.Length(), 10);
  DUString part("\xC9t\xE9 long", 3);
  EXPECT_EQ(part.Length(), 3);
  EXPECT_EQ(part.Text()[0], 0xC9);
  DUString small(4);
  small.Assign("abcdef");  // room for three units and the terminator
  EXPECT_EQ(small.Length(), 3);
  EXPECT_EQ(std::u16string(small.Text()), u"abc");
  DUString null(static_cast<const char*>(nullptr));
  EXPECT_EQ(null.Length(), 0);
}

}  // namespace
