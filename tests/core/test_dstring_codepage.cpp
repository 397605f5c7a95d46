// UTF-8 stepping and cuts, the legacy code pages against the C library's iconv
// tables, and UTF-16 both ways.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <vector>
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
    const std::string one(1, static_cast<char>(b));
    std::string utf8;
    ASSERT_TRUE(platform::LegacyToUtf8("CP1252", one, utf8));
    if (Undefined(b)) {
      EXPECT_EQ(platform::Cp1252ToUnicode(static_cast<unsigned char>(b)), b);
    } else {
      EXPECT_EQ(utf8, Iconv("UTF-8", "CP1252", one, ok)) << "byte " << b;
      ASSERT_TRUE(ok) << b;
    }
    // Every byte comes back from UTF-8, by number and by name.
    std::string back;
    EXPECT_TRUE(platform::Utf8ToLegacy("1252", utf8, back));
    EXPECT_EQ(back, one) << b;
    back.clear();
    EXPECT_TRUE(platform::Utf8ToLegacy("windows-1252", utf8, back));
    EXPECT_EQ(back, one) << b;
  }
  // All of them in one text, between runs of ASCII shorter and longer than a word,
  // converted at once after what the output already held, and back.
  std::string all;
  for (int b = 0x80; b < 256; ++b) {
    if (Undefined(b)) continue;
    all += std::string(static_cast<size_t>(b % 11), 'a');
    all += static_cast<char>(b);
  }
  std::string utf8 = "kept:", back = "kept:";
  ASSERT_TRUE(platform::LegacyToUtf8("1252", all, utf8));
  EXPECT_EQ(utf8, "kept:" + Iconv("UTF-8", "CP1252", all, ok));
  ASSERT_TRUE(platform::Utf8ToLegacy("1252", utf8.substr(5), back));
  EXPECT_EQ(back, "kept:" + all);
}

// The ASCII run before the first other byte, at each place around a word's edges.
TEST(CodePage, AsciiPrefix) {
  for (size_t at : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 19u}) {
    std::string text(20, 'a');
    text[at] = '\xC3';
    EXPECT_EQ(platform::AsciiPrefix(text.data(), text.size()), at);
  }
  EXPECT_EQ(platform::AsciiPrefix("plain text", 10), 10u);
  EXPECT_EQ(platform::AsciiPrefix("", 0), 0u);
}

// The other code pages go through iconv both ways; a character a code page lacks
// makes the conversion to it fail as a whole.
TEST(CodePage, LegacyCodePages) {
  struct Row {
    const char* charset;
    std::string legacy;
    const char* utf8;
  } rows[] = {
      {"1251", "\xC6\xB8\xEB\xF2\xFB\xE9", "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9"},  // Yellow
      {"CP1253", "\xC5\xEB\xEB\xDC\xE4\xE1", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"},  // Greece
      {"866", "\x86\xA5", "\xD0\x96\xD0\xB5"},
      {"437", "\x82\x9C", "\xC3\xA9\xC2\xA3"},
      {"850", "\x90", "\xC3\x89"},
      {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
      {"28595", "\xB6", "\xD0\x96"},
      {"65001", "\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(platform::KnownCharset(r.charset)) << r.charset;
    std::string utf8, back;
    ASSERT_TRUE(platform::LegacyToUtf8(r.charset, r.legacy, utf8)) << r.charset;
    EXPECT_EQ(utf8, r.utf8) << r.charset;
    ASSERT_TRUE(platform::Utf8ToLegacy(r.charset, r.utf8, back)) << r.charset;
    EXPECT_EQ(back, r.legacy) << r.charset;
  }
  std::string out = "kept";
  EXPECT_FALSE(platform::Utf8ToLegacy("1252", "\xD0\x96", out));  // no Cyrillic in 1252
  EXPECT_FALSE(platform::Utf8ToLegacy("1251", "\xC3\xA9", out));  // no e-acute in 1251
  EXPECT_FALSE(platform::Utf8ToLegacy("1252", "caf\xE9", out));   // not UTF-8
  EXPECT_FALSE(platform::LegacyToUtf8("no-such-charset", "x", out));
  EXPECT_FALSE(platform::KnownCharset("no-such-charset"));
  EXPECT_EQ(out, "kept");
  // A byte the code page leaves undefined still reads, as U+FFFD.
  out.clear();
  EXPECT_TRUE(platform::LegacyToUtf8("1251", "a\x98z", out));
  EXPECT_EQ(out, "a\xEF\xBF\xBDz");
}

TEST(CodePage, Utf8Stepping) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE9z";  // a, e-acute, euro, emoji, a lone byte, z
  const size_t bounds[] = {0, 1, 3, 6, 10, 11, 12};
  EXPECT_EQ(platform::Utf8Length(text), 6u);
  EXPECT_FALSE(platform::IsValidUtf8(text));
  EXPECT_TRUE(platform::IsValidUtf8(text.substr(0, 10)));
  for (size_t i = 0; i + 1 < std::size(bounds); ++i) {
    EXPECT_EQ(platform::Utf8Next(text.data(), text.size(), bounds[i]), bounds[i + 1]);
    EXPECT_EQ(platform::Utf8Previous(text.data(), text.size(), bounds[i + 1]), bounds[i]);
  }
  const char* p = text.data() + 10;
  EXPECT_EQ(platform::DecodeUtf8(p, text.data() + text.size()), platform::kInvalidChar);
  EXPECT_EQ(p, text.data() + 11);
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3"}) {
    const char* q = bad;
    EXPECT_EQ(platform::DecodeUtf8(q, bad + std::strlen(bad)), platform::kInvalidChar) << bad;
    EXPECT_EQ(q, bad + 1);
  }
}

// Cutting at a byte count: the cut falls before a character it would split, and a
// lone byte that is no character is cut like any other.
TEST(CodePage, CutsKeepWholeCharacters) {
  const std::string text = "ab\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, b, zhe, euro, emoji
  struct Row {
    size_t max, cut;
  } rows[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 7}, {8, 7}, {10, 7}, {11, 11}, {20, 11}};
  for (const Row& r : rows) {
    EXPECT_EQ(platform::Utf8CutBytes(text.data(), text.size(), r.max), r.cut) << r.max;
    if (r.max <= text.size()) {
      EXPECT_EQ(platform::Utf8WholePrefix(text.data(), r.max), r.cut) << r.max;
    }
  }
  // Bytes that are no UTF-8 (an old file name) are never taken for a cut character.
  const std::string legacy = "caf\xE9.gpx";
  EXPECT_EQ(platform::Utf8CutBytes(legacy.data(), legacy.size(), 4), 4u);
  // A last byte that starts no sequence is a character of its own, not a cut one.
  for (const char* lone : {"caf\xFF", "caf\xF5", "caf\xC1"})
    EXPECT_EQ(platform::Utf8WholePrefix(lone, 4), 4u) << lone;
  EXPECT_EQ(platform::Utf8WholePrefix("caf\xEF", 4), 3u);
}

// The text operations that cut at a byte count: a cut inside a character falls before
// it; bytes that are no UTF-8 (an old file name) keep every byte a cut leaves them.
TEST(CodePage, DStringCutsKeepWholeCharacters) {
  const char* text = "ab\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a, b, zhe, euro, emoji, z
  struct Row {
    int bytes;
    const char* kept;
  } rows[] = {{1, "a"}, {3, "ab"}, {4, "ab\xD0\x96"}, {6, "ab\xD0\x96"}, {8, "ab\xD0\x96\xE2\x82\xAC"},
              {10, "ab\xD0\x96\xE2\x82\xAC"}, {12, text}, {40, text}};
  const DString s(text);
  for (const Row& r : rows) {
    DString cut;
    cut.AssignPrefix(text, r.bytes);
    EXPECT_STREQ(cut.Text(), r.kept) << r.bytes;
    EXPECT_STREQ(s.Substring(0, r.bytes).Text(), r.kept) << r.bytes;
    EXPECT_STREQ(s.SubstringLen(0, r.bytes).Text(), r.kept) << r.bytes;
  }
  const DString legacy("caf\xE9.gpx");
  EXPECT_STREQ(legacy.Substring(0, 4).Text(), "caf\xE9");
  DString piece;
  piece.Assign(legacy.Text(), 4);  // a piece whose end the caller found: exact
  EXPECT_STREQ(piece.Text(), "caf\xE9");

  // A formatted text longer than the format buffer is cut before the character at its end.
  std::string long_text(997, 'x');
  long_text += "\xE2\x82\xAC";
  DString formatted;
  formatted.Format("%s and more", long_text.c_str());
  EXPECT_EQ(formatted.Length(), 997);
  EXPECT_TRUE(platform::IsValidUtf8(formatted.Text()));
}

TEST(CodePage, Utf16BothWays) {
  const char16_t wide[] = {u'A', 0x20AC, 0x4E2D, 0xD83D, 0xDE00, 0xD800, u'z', 0};
  DString s(wide);
  EXPECT_STREQ(s.Text(), "A\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBDz");
  DString part;
  part.AssignWide(wide, 2);
  EXPECT_STREQ(part.Text(), "A\xE2\x82\xAC");
  part.AppendWide(u"\u00e9t\u00e9");
  EXPECT_STREQ(part.Text(), "A\xE2\x82\xAC\xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(DString("\xC3\xA9T\xC3\xA9").EqualsNoCase(u"\u00e9t\u00e9"));
  part.AssignWide(nullptr);
  EXPECT_TRUE(part.IsEmpty());

  DUString back(s.Text());
  EXPECT_EQ(std::u16string(back.Text()), std::u16string(u"A\u20AC\u4E2D\U0001F600\uFFFDz"));
}

// Random bytes: valid UTF-8 survives UTF-16 both ways, and any byte soup converts
// without a crash into no more units than bytes.
TEST(CodePage, RandomBytes) {
  std::mt19937 rng(1252);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int i = static_cast<int>(rng() % 40); i > 0; --i) bytes += static_cast<char>(1 + rng() % 255);
    std::vector<char16_t> wide(bytes.size() + 1);
    const size_t n = platform::Utf8ToUtf16(bytes.data(), bytes.size(), wide.data(), wide.size());
    EXPECT_LE(n, bytes.size());
    std::string utf8;
    platform::Utf16ToUtf8(wide.data(), n, utf8);
    EXPECT_TRUE(platform::IsValidUtf8(utf8));
    if (platform::IsValidUtf8(bytes)) {
      EXPECT_EQ(utf8, bytes);
    }
    const size_t cut = platform::Utf8CutBytes(bytes.data(), bytes.size(), rng() % 40);
    if (platform::IsValidUtf8(bytes)) {
      EXPECT_TRUE(platform::IsValidUtf8(bytes.substr(0, cut)));
    }
  }
}

TEST(CodePage, WideBuffer) {
  DUString ten("0123456789");
  EXPECT_EQ(ten.Capacity(), 30);
  EXPECT_EQ(ten.Length(), 10);
  DUString part("\xC3\x89t\xC3\xA9 long", 5);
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
