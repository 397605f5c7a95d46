// Searching, folding, quoting, editing and hexadecimal text of DString.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/dstring.h"
#include "core/dstring_parse.h"

namespace {

// Feeds short literals to DString's text operations and the free helpers beside them, then
// compares both the returned value and the text left behind. Several tests run a table of rows,
// building a fresh string for each row so that one case cannot affect the next. Others edit one
// string step by step, and there each expectation depends on the calls above it. Positions and
// lengths are byte counts, so UTF-8 letters shift the expected numbers.
std::string Str(const DString& s) { return s.Text(); }

TEST(DStringSearch, FindCharAndText) {
  DString s("a,b,c");
  // The commas sit at 1 and 3 and the text ends at 5, so a search for NUL yields the length.
  EXPECT_EQ(s.FindChar(','), 1);
  EXPECT_EQ(s.FindChar('\0'), 5);
  EXPECT_EQ(s.FindChar('x'), -1);
  EXPECT_EQ(s.FindCharFrom(',', 2), 3);
  // A start beyond the end of the text finds nothing, even though the string does contain the
  // character.
  EXPECT_EQ(s.FindCharFrom(',', 9), -1);
  EXPECT_EQ(s.ReverseFind(','), 3);
  EXPECT_EQ(s.FindText("b,c"), 2);
  // The argument is a set of characters, not a sequence: from 0 the first hit is 'b' at 2, and
  // from 3 it is 'c' at 4.
  EXPECT_EQ(s.FindAnyOf("cb", 0), 2);
  EXPECT_EQ(s.FindAnyOf("cb", 3), 4);
  EXPECT_EQ(s.CountChar(','), 2);
  // A string that was given no text behaves like an empty one: its end is found at 0. An empty
  // needle still yields -1, not 0.
  DString null;
  EXPECT_EQ(null.FindChar('\0'), 0);
  EXPECT_EQ(null.FindChar('a'), -1);
  EXPECT_EQ(null.FindCharFrom('a', 0), -1);
  EXPECT_EQ(null.ReverseFind('\0'), 0);
  EXPECT_EQ(null.ReverseFind('a'), -1);
  EXPECT_EQ(null.FindText(""), -1);
  EXPECT_EQ(null.FindTextEx("a", 0, true, true, true), -1);
  // Within a byte count, past a NUL.
  DString raw;
  const char bytes[] = {'a', '\0', 'b', 'c'};
  raw.WriteAt(0, bytes, 4);
  // The plain search stops at the NUL at 1. FindCharIn takes a byte count instead and reaches 'b'
  // at 2, while a count of 3 covers offsets 0 to 2 and leaves 'c' just outside.
  EXPECT_EQ(raw.FindChar('b'), -1);
  EXPECT_EQ(raw.FindCharIn('b', 4), 2);
  EXPECT_EQ(raw.FindCharIn('c', 3), -1);
}

TEST(DStringSearch, FindTextEx) {
  struct Row {
    const char* text;
    // The search converts only the text, so a needle in the wrong case fails: "AB" is not found in
    // "xab ab" when nocase is off.
    const char* needle;  // already folded and upper-cased where an option asks for it
    int start;
    bool word, nocase, fold;
    // Byte offset in the original text, not in its folded form, or -1.
    int found;
  } rows[] = {
      {"xab ab", "AB", 0, true, true, false, 4},
      {"ab0", "AB", 0, true, true, false, -1},
      {"ab_x ab", "ab", 0, true, false, false, 5},  // '_' is a word character
      {"(ab)", "ab", 0, true, false, false, 1},
      {"xab ab", "ab", 2, false, false, false, 4},
      {"xab ab", "AB", 0, false, false, false, -1},
      {"Caf\xC3\xA9 noir", "CAFE", 0, true, true, true, 0},
      {"Caf\xC3\xA9 noir", "CAFE", 0, false, true, false, -1},
      {"l'\xC3\xAE"
       "le",
       "L ILE", 0, false, true, true, 0},  // apostrophe folds to a blank
      // A folded letter is two bytes of the text: positions and word ends count bytes.
      {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", "ETE", 1, true, true, true, 6},
      {"\xD0\x96\xC3\xA9t\xC3\xA9", "ETE", 0, false, true, true, 2},
      {"\xD0\x96x", "X", 0, false, true, false, 2},
      {"abc", "", 1, true, false, false, -1},
      {"ab", "abc", 0, false, true, false, -1},
  };
  // In the row starting at 1, the start falls inside the first two-byte letter. The first word
  // takes bytes 0 to 4 and the blank byte 5, so the match is the second word at 6. The "ab0" row
  // shows that a digit also prevents a word end.
  for (const Row& r : rows)
    EXPECT_EQ(DString(r.text).FindTextEx(r.needle, r.start, r.word, r.nocase, r.fold), r.found)
        << r.text << " / " << r.needle;
}

// The result is the offset where the following field starts. A quoted field counts as one, so the
// blank inside "a b" is passed over and 'c' is found at 6. Trailing blanks with no field after
// them, or a quote left open, give -1, and leading blanks lead to the first field.
TEST(DStringSearch, SkipToNextField) {
  struct Row {
    const char* text;
    int next;
  } rows[] = {{"ab  cd", 4}, {"\"a b\" c", 6}, {"abc", -1}, {"abc   ", -1}, {"\"a b c", -1}, {"  x", 2}};
  for (const Row& r : rows) EXPECT_EQ(DString(r.text).SkipToNextField(" \t"), r.next) << r.text;
}

TEST(DStringCase, UpperLowerCapitalize) {
  // UTF-8: e-acute, n-tilde, a-tilde, then Cyrillic zhe (left as it is).
  DString s("caf\xC3\xA9 \xC3\xB1o \xC3\xA3 \xD0\xB6");
  // The argument decides whether accented letters take part: with false only the ASCII letters
  // change. The same string goes through all four calls, so their order matters.
  s.ToUpper(false);
  EXPECT_STREQ(s.Text(), "CAF\xC3\xA9 \xC3\xB1O \xC3\xA3 \xD0\xB6");
  s.ToUpper(true);
  // a-tilde is not among the accented letters known
  EXPECT_STREQ(s.Text(), "CAF\xC3\x89 \xC3\x91O \xC3\xA3 \xD0\xB6");
  s.ToLower(false);
  EXPECT_STREQ(s.Text(), "Caf\xC3\x89 \xC3\x91o \xC3\xA3 \xD0\xB6");
  s.ToLower(true);
  EXPECT_STREQ(s.Text(), "caf\xC3\x89 \xC3\x91o \xC3\xA3 \xD0\xB6");
  // A leading '&' is passed over and the letter after it is raised. A leading digit is not: "1st"
  // keeps its small 's'.
  DString menu("&file"), word("zulu"), digit("1st");
  menu.Capitalize();
  word.Capitalize();
  digit.Capitalize();
  EXPECT_STREQ(menu.Text(), "&File");
  EXPECT_STREQ(word.Text(), "Zulu");
  EXPECT_STREQ(digit.Text(), "1st");
}

TEST(DStringCase, AccentFoldAndStrip) {
  // Every Latin-1 letter the fold knows, both cases, and the ones it leaves.
  // Latin-1 letters by their Latin-1 byte, written here in UTF-8.
  const unsigned char from[] = {0xC0, 0xC1, 0xC2, 0xC4, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,
                                0xCF, 0xD1, 0xD2, 0xD3, 0xD4, 0xD6, 0xD9, 0xDA, 0xDB, 0xDC};
  // Must stay in step with the byte table above, one letter for each of its 21 entries.
  const char* to = "AAAAEEEEIIIINOOOOUUUU";
  auto fold = [](unsigned char latin1, char& out) {
    // In UTF-8 the Latin-1 range 0xC0 to 0xFF is 0xC3 followed by the byte less 0x40, so 0xC9
    // becomes C3 89. The final zero ends the text for the helper.
    const char pair[3] = {'\xC3', static_cast<char>(latin1 - 0x40), 0};
    return FoldAccentAt(pair, out);
  };
  char folded = 0;
  for (size_t i = 0; i < sizeof from; ++i) {
    EXPECT_EQ(fold(from[i], folded), 2);
    EXPECT_EQ(folded, to[i]) << i;
    // Small letters lie 32 above their capitals in Latin-1 as in ASCII, so one table serves both:
    // 0xC9 + 32 is 0xE9, and 'E' + 32 is 'e'.
    EXPECT_EQ(fold(static_cast<unsigned char>(from[i] + 32), folded), 2);
    EXPECT_EQ(folded, static_cast<char>(to[i] + 32)) << i;
  }
  // For a letter it does not fold, the helper reports one byte and hands that byte back, so a
  // caller that advances by the result copies the pair unchanged in two steps.
  for (unsigned char c : {0xC3, 0xC5, 0xC7, 0xD5, 0xE3, 0xE5, 0xE7, 0xF5, 0xDF}) {
    EXPECT_EQ(fold(c, folded), 1) << int(c);
    EXPECT_EQ(folded, '\xC3');
  }
  // The last entry is a lead byte with nothing behind it: it must count as one byte, or a caller
  // would step over the terminator.
  for (const char* c : {"a", " ", "\xD0\x96", "\xC3"}) {
    EXPECT_EQ(FoldAccentAt(c, folded), 1);
    EXPECT_EQ(folded, c[0]);
  }
  for (const char* c : {"'", "-", "_"}) {
    EXPECT_EQ(FoldAccentAt(c, folded), 1);
    EXPECT_EQ(folded, ' ');
  }
  char text[] =
      "Jos\xC3\xA9-Mar\xC3\xAD"
      "a";
  // Folding works in place, since the text can only keep its length or shrink. The result tells
  // whether anything changed, hence false for the plain word below.
  EXPECT_TRUE(FoldAccents(text));
  EXPECT_STREQ(text, "Jose Maria");
  char plain[] = "plain";
  EXPECT_FALSE(FoldAccents(plain));

  // N-tilde, u-acute, sharp s, e-acute, copyright, euro, Greek alpha, an emoji, and a
  // byte that is no character: each character one letter or one '-'.
  DString s(
      "\xC3\x91"
      "and\xC3\xBA \xC3\x9F \xC3\xA9 \xC2\xA9\xE2\x82\xAC \xCE\xB1\xF0\x9F\x98\x80 \xE9!");
  s.StripAccents();
  EXPECT_STREQ(s.Text(), "Nandu s e -- -- -!");
  // The stored length must follow the shrunken text: 29 bytes go in and 18 remain.
  EXPECT_EQ(s.Length(), 18);
}

TEST(DStringCase, CompareNoCase) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  // The result separates equal from different and gives no order: a longer text yields -1 on
  // either side, so it cannot serve as a sort comparison.
  EXPECT_EQ(CompareNoCase("abc", "abcd"), -1);
  EXPECT_EQ(CompareNoCase("abcd", "abc"), -1);
  EXPECT_NE(CompareNoCase("abc", "abd"), 0);
  EXPECT_NE(CompareNoCase("\xC3\xA9", "\xC3\x89"), 0);  // ASCII only, as in the C locale
  EXPECT_EQ(CompareNoCase(nullptr, ""), 0);
  DString a("GpS");
  EXPECT_TRUE(a.EqualsNoCase(DString("gps")));
  EXPECT_TRUE(a.DiffersNoCase(DString("gpx")));
  EXPECT_TRUE(a.EqualsNoCase(u"GPS"));
  // The cast selects the narrow-text overload. A null pointer, an empty text and a string without
  // text all compare equal.
  EXPECT_TRUE(DString().EqualsNoCase(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(DString().EqualsNoCase(""));
  EXPECT_FALSE(DString().EqualsNoCase("x"));
}

TEST(DStringEdit, Trims) {
  // Each column after the text is the result of one trim. Trim removes spaces only, TrimBlanks
  // also tabs, TrimLeadingBlanks works on the left side alone, and TrimLineBreaks takes CR and LF
  // but leaves spaces.
  struct Row {
    const char* text;
    const char* trim;
    const char* blanks;
    const char* leading;
    const char* breaks;
  } rows[] = {
      {"  a b  ", "a b", "a b", "a b  ", "  a b  "},
      {"\t a \t", "\t a \t", "a", "a \t", "\t a \t"},
      {"\r\nx\r\n", "\r\nx\r\n", "\r\nx\r\n", "\r\nx\r\n", "x"},
      {"   ", "", "", "", "   "},
      {"\r\n\n", "\r\n\n", "\r\n\n", "\r\n\n", ""},
      {"", "", "", "", ""},
  };
  for (const Row& r : rows) {
    // The trims edit in place, so each one needs its own copy.
    DString a(r.text), b(r.text), c(r.text), d(r.text);
    a.Trim();
    b.TrimBlanks();
    c.TrimLeadingBlanks();
    d.TrimLineBreaks();
    EXPECT_STREQ(a.Text(), r.trim);
    EXPECT_STREQ(b.Text(), r.blanks);
    EXPECT_STREQ(c.Text(), r.leading);
    EXPECT_STREQ(d.Text(), r.breaks);
    // The trims keep the length they leave (no second measure of the text).
    for (const DString* t : {&a, &b, &c, &d}) EXPECT_EQ(t->Length(), static_cast<int>(std::strlen(t->Text())));
  }
  // A text shortened through a writable pointer is measured again after a trim.
  DString raw(" ab  c ");
  // The cut leaves " ab ", so after the trim two characters remain. A length remembered from
  // before the write would still count the part behind the NUL.
  raw.At(4) = '\0';
  raw.TrimBlanks();
  EXPECT_STREQ(raw.Text(), "ab");
  EXPECT_EQ(raw.Length(), 2);
}

TEST(DStringEdit, QuotesAndBrackets) {
  struct Row {
    const char* text;
    int result;
    const char* after;
  };
  // A result of 0 does not mean unchanged: a closing quote alone is cut off but reported as 0,
  // while an opening quote followed by text gives 1 even without its partner. Blanks outside the
  // quotes go too.
  const Row unquote[] = {{"  \"My Track\"  ", 1, "My Track"},
                         {"name\"", 0, "name"},
                         {"\"name", 1, "name"},
                         {"plain", 0, "plain"},
                         {"\"", 0, ""},
                         {"", 0, ""}};
  for (const Row& r : unquote) {
    DString s(r.text);
    EXPECT_EQ(s.Unquote(), r.result) << r.text;
    EXPECT_STREQ(s.Text(), r.after) << r.text;
  }
  DString angles(" <mail@host> ");
  EXPECT_EQ(angles.UnquoteAngles(), 1);
  EXPECT_STREQ(angles.Text(), "mail@host");

  // Text behind the closing bracket is dropped. A closing bracket alone cuts the text but returns
  // 0, except at the very start, where nothing is cut. An opening one alone changes nothing.
  const Row brackets[] = {{"[Com]x", 1, "Com"}, {"Com]", 0, "Com"}, {"[Com", 0, "[Com"}, {"]x", 0, "]x"}};
  for (const Row& r : brackets) {
    DString s(r.text);
    EXPECT_EQ(s.StripBrackets(), r.result) << r.text;
    EXPECT_STREQ(s.Text(), r.after) << r.text;
  }
  // The outer closing parenthesis ends the text, so an inner pair survives: "(a(b))c" gives
  // "a(b)", not "a(b".
  const Row parens[] = {{"(a(b))c", 1, "a(b)"}, {"a)", 0, "a"}, {"(a", 0, "(a"}};
  for (const Row& r : parens) {
    DString s(r.text);
    EXPECT_EQ(s.StripParentheses(), r.result) << r.text;
    EXPECT_STREQ(s.Text(), r.after) << r.text;
  }
  EXPECT_TRUE(DString("[a]").IsBracketed());
  // Brackets with nothing between them do not count.
  EXPECT_FALSE(DString("[]").IsBracketed());
  EXPECT_FALSE(DString("[a").IsBracketed());

  DString inner;
  EXPECT_TRUE(DString("f(g(x), y)").InnermostParentheses(inner));
  EXPECT_STREQ(inner.Text(), "x");
  EXPECT_FALSE(DString("f(x").InnermostParentheses(inner));
  DString body;
  // The line breaks next to the tags are left out of the body. Without a closing tag the
  // extraction fails with 0.
  EXPECT_EQ(DString("<HTML><BODY>\r\nOK 12\r\n</BODY>").ExtractBody(body), 1);
  EXPECT_STREQ(body.Text(), "OK 12");
  EXPECT_EQ(DString("<BODY>no end").ExtractBody(body), 0);
}

TEST(DStringEdit, KeyValueAndRemovals) {
  DString key("k"), value("v");
  EXPECT_EQ(DString("=x").SplitKeyValue(key, value), 0);
  EXPECT_EQ(DString("none").SplitKeyValue(key, value), 0);
  // A failed split, whether from an empty key or a missing '=', leaves the caller's key as it was.
  EXPECT_STREQ(key.Text(), "k");
  // The split is at the first '=', so later ones stay in the value.
  EXPECT_EQ(DString("Zone=31=T").SplitKeyValue(key, value), 1);
  EXPECT_STREQ(key.Text(), "Zone");
  EXPECT_STREQ(value.Text(), "31=T");

  DString s("a&b&c");
  // Only the first match goes.
  EXPECT_EQ(s.RemoveChar('&'), 1);
  EXPECT_STREQ(s.Text(), "ab&c");
  EXPECT_EQ(s.RemoveChar('x'), 0);
  EXPECT_STREQ(DString("&Open").RemoveAmpersand(), "Open");
  DString t("a-b-c-");
  // Three hyphens are removed yet the result is 1, so it is a flag here. RemoveChars below returns
  // a count: comma, blank and 'm' make 3.
  EXPECT_EQ(t.RemoveAllChar('-'), 1);
  EXPECT_STREQ(t.Text(), "abc");
  DString u("1,234.5 m");
  EXPECT_EQ(u.RemoveChars(", m"), 3);
  EXPECT_STREQ(u.Text(), "1234.5");
  DString v("a.b.c");
  EXPECT_EQ(v.ReplaceChar('.', '/'), 2);
  // Replacing a character by itself reports 0, not the two places where it occurs.
  EXPECT_EQ(v.ReplaceChar('/', '/'), 0);
  EXPECT_STREQ(v.Text(), "a/b/c");
  v.TruncateAt('/');
  EXPECT_STREQ(v.Text(), "a");
}

TEST(DStringEdit, Replace) {
  struct Row {
    const char* text;
    const char* from;
    const char* to;
    // Limits matches to whole words: with it "catalog" is left alone, without it the "cat" inside
    // is replaced too.
    bool word;
    int count;
    const char* after;
  } rows[] = {
      {"a.b.c", ".", "::", false, 2, "a::b::c"},
      {"aaa", "a", "aa", false, 3, "aaaaaa"},  // the new text holds the old: still ends
      {"x", "x", "xx", false, 1, "xx"},
      {"abab", "ab", "ab", false, 0, "abab"},
      {"cat catalog cat", "cat", "dog", true, 2, "dog catalog dog"},
      {"cat catalog", "cat", "", false, 2, " alog"},
      {"%s and %s", "%s", "x", false, 2, "x and x"},
      {"none", "zz", "y", false, 0, "none"},
      {"abc", "", "y", false, 0, "abc"},
  };
  // The count covers replacements that change something: equal old and new texts give 0, and so
  // does an empty search text.
  for (const Row& r : rows) {
    DString s(r.text);
    EXPECT_EQ(s.Replace(r.from, r.to, r.word), r.count) << r.text;
    EXPECT_STREQ(s.Text(), r.after) << r.text;
  }
  // Arguments taken from the string itself.
  DString self("ab-ab");
  // Both arguments point into the buffer being rewritten: the search text is "ab" and the new text
  // "ab-ab". They have to keep their first values throughout, or the second replacement would use
  // altered text.
  EXPECT_EQ(self.Replace(self.Text() + 3, self.Text()), 2);
  EXPECT_STREQ(self.Text(), "ab-ab-ab-ab");
}

TEST(DStringEdit, InsertDropSubstring) {
  DString s("held");
  // Offset 2 splits the word: "he" + "llo wor" + "ld".
  s.InsertAt("llo wor", 2);
  EXPECT_STREQ(s.Text(), "hello world");
  // A position past the end is ignored, while one equal to the length appends.
  s.InsertAt("x", 99);
  EXPECT_STREQ(s.Text(), "hello world");
  s.InsertAt("!", s.Length());
  EXPECT_STREQ(s.Text(), "hello world!");
  // The inserted text is the string's own buffer, so it must survive the move that makes room. The
  // 12 characters become 24, and DropFirst(12) then removes one copy.
  s.InsertAt(s.Text(), 0);
  EXPECT_STREQ(s.Text(), "hello world!hello world!");
  s.DropFirst(12);
  EXPECT_STREQ(s.Text(), "hello world!");
  // The end is exclusive here and inclusive in SubstringIncl, so 6 to 11 and 6 to 10 name the same
  // word. Ends beyond the text are cut back to it, and -1 in the inclusive form means up to the
  // end.
  EXPECT_EQ(Str(s.Substring(6, 11)), "world");
  EXPECT_EQ(Str(s.Substring(6, 99)), "world!");
  EXPECT_EQ(Str(s.Substring(50, 60)), "");
  EXPECT_EQ(Str(s.SubstringIncl(6, 10)), "world");
  EXPECT_EQ(Str(s.SubstringIncl(6, -1)), "world!");
  EXPECT_EQ(Str(s.SubstringIncl(6, 5)), "");
  EXPECT_EQ(Str(s.SubstringLen(0, 5)), "hello");
  EXPECT_EQ(Str(s.SubstringLen(11, 5)), "!");
  s.DropFirst(50);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(DStringEdit, PercentEncoding) {
  // Letters, digits and the blank pass through; the other bytes here, '_' included, become '%' and
  // two upper-case digits.
  EXPECT_STREQ(DString("Ab 9/x?y=\xE9_").PercentEncoded().Text(), "Ab 9%2Fx%3Fy%3D%E9%5F");
}

TEST(DStringHex, BothWays) {
  DString two;
  const char bytes[] = {'\x0A', '\xFF'};
  two.WriteAt(0, bytes, 2);
  // The count is given because the bytes are data, which may contain NUL.
  two.ToHex(2);
  EXPECT_STREQ(two.Text(), "0AFF");
  // A starting value that no conversion yields, so the check below proves that a failed call
  // leaves the count alone. An odd number of digits or a non-digit fails, and the text stays as it
  // was.
  int n = -1;
  DString odd("0AF");
  EXPECT_EQ(odd.FromHex(n), 0);
  EXPECT_STREQ(odd.Text(), "0AF");
  EXPECT_EQ(n, -1);
  DString bad("0G");
  EXPECT_EQ(bad.FromHex(n), 0);
  EXPECT_STREQ(bad.Text(), "0G");

  // All 256 byte values, NUL included, against printf's "%02X".
  char all[256];
  std::string ref;
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<char>(i);
    char h[3];
    std::snprintf(h, sizeof h, "%02X", i);
    ref += h;
  }
  DString block;
  block.WriteAt(0, all, 256);
  // HexCopy must leave the block untouched, since ToHex then converts the same 256 bytes in place
  // to 512 digits.
  EXPECT_EQ(Str(block.HexCopy(256)), ref);
  block.ToHex(256);
  EXPECT_EQ(Str(block), ref);
  ASSERT_EQ(block.FromHex(n), 1);
  EXPECT_EQ(n, 256);
  // The first byte is NUL, so a text comparison would stop at once; all 256 bytes have to be
  // compared by count.
  EXPECT_EQ(std::memcmp(block.Text(), all, 256), 0);
  DString lower("0aff");
  ASSERT_EQ(lower.FromHex(n), 1);
  EXPECT_EQ(n, 2);
  // Without a count, the length of the text is used.
  EXPECT_EQ(Str(DString("AZ").HexCopy()), "415A");
}

TEST(DStringBytes, Fills) {
  unsigned char b[4] = {1, 2, 3, 4};
  FillBytes(b, 2, 0xAB);
  ZeroBytes(b + 2, 1);
  // Zero and negative counts must write nothing: b[0] still holds 0xAB afterwards. The untouched
  // b[3] shows that the one-byte clear stopped in time.
  ZeroBytes(b, 0);
  FillBytes(b, -3, 0);
  EXPECT_EQ(b[0], 0xAB);
  EXPECT_EQ(b[1], 0xAB);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3], 4);
  EXPECT_TRUE(IsWordChar('_'));
  EXPECT_FALSE(IsWordChar('-'));
  EXPECT_FALSE(IsWordChar('\xE9'));
}

}  // namespace
