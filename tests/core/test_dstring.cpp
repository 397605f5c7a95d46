// DString: null and empty, growth, precision, formatting, numbers, words, binary form.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/dstring.h"
#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "tests/common/test_env.h"

namespace {

// Checks a string class that distinguishes a null string, which owns no block, from an empty one,
// yet treats both alike when reading. Most expectations come from an independent reference:
// std::string for edits, snprintf for formatted numbers and strtod for parsing. A recurring theme
// is the length remembered beside the text, which has to stay right when callers write through raw
// pointers or pass a string a piece of itself. The locale test changes process-wide state and puts
// it back before its first assertion on the results.
std::string CFormat(const char* fmt, double v) {
  // The longest text asked for is -1e300 with 40 decimals: sign, 301 digits, point and 40 digits
  // make 343 characters. A value that did not fit would be cut and give a wrong reference.
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

TEST(DString, NullAndEmptyBehaveAlike) {
  DString null;
  DString empty("");
  ASSERT_TRUE(null.IsNull());
  ASSERT_FALSE(empty.IsNull());
  for (const DString* s : {&null, &empty}) {
    EXPECT_EQ(s->Length(), 0);
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_STREQ(s->Text(), "");
    EXPECT_EQ(s->Text(), EmptyText == s->Text() ? EmptyText : s->Text());
    EXPECT_EQ(s->CharAt(0), '\0');
    EXPECT_EQ(s->Compare(""), 0);
    EXPECT_EQ(s->Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_TRUE(*s == null);
    EXPECT_TRUE(*s == empty);
    EXPECT_FALSE(*s < null);
    EXPECT_FALSE(*s > empty);
    EXPECT_LT(s->Compare("a"), 0);
  }
  // A null string hands out the shared EmptyText rather than a null pointer, so callers can pass
  // Text() to C functions unchecked.
  EXPECT_EQ(null.Text(), EmptyText);
  EXPECT_EQ(DString(static_cast<const char*>(nullptr)).IsNull(), true);
}

TEST(DString, AssigningEmptyKeepsBlockOrNull) {
  DString withBlock("abc");
  int cap = withBlock.Capacity();
  // Assigning nothing keeps the state the string was in: a string with a block keeps it at full
  // capacity, and a null one stays null. Only ClearWithBlock gives a null string a block.
  withBlock.Assign("");
  EXPECT_FALSE(withBlock.IsNull());
  EXPECT_EQ(withBlock.Capacity(), cap);
  EXPECT_STREQ(withBlock.Text(), "");

  DString null;
  null.Assign("");
  EXPECT_TRUE(null.IsNull());
  null.Assign(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.IsNull());
  null.Clear();
  EXPECT_TRUE(null.IsNull());
  null.ClearWithBlock();
  EXPECT_FALSE(null.IsNull());

  // Copies: the ordinary one gives an empty source a block; the other stays null.
  DString emptyCopy(withBlock);
  EXPECT_FALSE(emptyCopy.IsNull());
  DString lean(withBlock, DString::NullIfEmpty);
  EXPECT_TRUE(lean.IsNull());
  DString full(DString("x"), DString::NullIfEmpty);
  EXPECT_STREQ(full.Text(), "x");
}

TEST(DString, GrowthRule) {
  DString s;
  s.Reserve(10);
  EXPECT_EQ(s.Capacity(), 23);
  s.Reserve(21);  // still fits: 21 + 2 <= 23
  EXPECT_EQ(s.Capacity(), 23);
  // A request fits while n + 2 is at most the capacity. 21 + 2 = 23 just fitted, but 30 + 2 = 32
  // does not, so the block is replaced. The negative request below changes nothing.
  s.Reserve(30);
  EXPECT_EQ(s.Capacity(), 59);
  s.Reserve(-5);
  EXPECT_EQ(s.Capacity(), 59);

  // Repeated appends: every reallocation grows by half, so few happen, and the
  // capacity always keeps two characters beyond the length.
  DString t;
  int reallocations = 0, last = 0;
  std::string ref;
  for (int i = 0; i < 100000; ++i) {
    t.AppendChar(static_cast<char>('a' + i % 26));
    ref += static_cast<char>('a' + i % 26);
    if (t.Capacity() != last) ++reallocations, last = t.Capacity();
    ASSERT_GE(t.Capacity(), t.Length() + 2);
  }
  EXPECT_EQ(t.Text(), ref);
  // Even starting from 3 characters, growth by half passes 100,002 after about 26 steps, so 40
  // leaves some slack, while a small fixed step would need thousands.
  EXPECT_LT(reallocations, 40);
}

TEST(DString, PrecisionOfAppendedNumbers) {
  DString a;
  // A new string appends one decimal. Precision 0 rounds to a whole number, and a negative
  // precision means printf's default of six decimals.
  a.AppendDouble(2.71);
  EXPECT_STREQ(a.Text(), "2.7");
  DString b;
  b.SetPrecision(0);
  b.AppendDouble(2.71);
  EXPECT_STREQ(b.Text(), "3");
  DString c;
  c.SetPrecision(-1);
  c.AppendDouble(2.71);
  EXPECT_STREQ(c.Text(), "2.710000");
  DString f;
  f.SetPrecision(2);
  f.AppendDouble(1.005f);  // widened first: 1.00499999523...
  EXPECT_STREQ(f.Text(), "1.00");

  // The precision survives growth, and the text equals printf's for many values.
  const double values[] = {
      0.0,    -0.0, 0.5,    1.5,       2.5,     -2.5,       0.125, 1e-7, 123456789.987654321,
      -1e300, 1e22, 5e-324, 0.1 + 0.2, 1.0 / 3, 299792.458, 9.995};
  // Exact binary halves, such as 0.125 at two decimals or 2.5 at none, are where home-made
  // rounding would part from printf, so values and precisions are crossed in full.
  for (int p : {-1, 0, 1, 2, 3, 6, 9, 17, 40}) {
    for (double v : values) {
      DString s("x");
      s.SetPrecision(static_cast<int8_t>(p));
      // This must come after SetPrecision: the growth it forces would expose a precision that was
      // lost when the block was replaced.
      s.Reserve(500);
      s.AppendDouble(v);
      std::string fmt = p < 0 ? "%lf" : "%." + std::to_string(p) + "lf";
      EXPECT_EQ(std::string(s.Text()), "x" + CFormat(fmt.c_str(), v)) << "p=" << p << " v=" << v;
    }
  }
  DString inf;
  inf.AppendDouble(INFINITY);
  inf.AppendDouble(-INFINITY);
  EXPECT_STREQ(inf.Text(), "inf-inf");
}

TEST(DString, AppendIntegers) {
  DString s;
  s.AppendInt(-42);
  s.AppendChar(' ');
  s.AppendInt(static_cast<short>(-32768));
  s.AppendChar(' ');
  s.AppendInt(4294967295u);
  s.AppendChar(' ');
  // An unsigned char is appended as a number, "200", not as the character with that code;
  // AppendChar is the call for characters.
  s.AppendInt(static_cast<unsigned char>(200));
  s.AppendChar(' ');
  s.AppendInt(LONG_MIN);
  s.AppendChar(' ');
  s.AppendInt(static_cast<unsigned short>(65535));
  EXPECT_EQ(std::string(s.Text()), "-42 -32768 4294967295 200 " + std::to_string(LONG_MIN) + " 65535");
}

TEST(DString, AppendAndConcatenate) {
  DString s("ab");
  s.Append(static_cast<const char*>(nullptr));
  s.Append("");
  s.Append(DString());
  EXPECT_STREQ(s.Text(), "ab");
  s.Append(s);  // itself
  EXPECT_STREQ(s.Text(), "abab");
  // A tail of its own text, while the block must grow.
  std::string ref = "abab";
  for (int i = 0; i < 5; ++i) {
    // The argument points into the block that may be replaced, so the source must stay readable
    // until it has been copied. Each round turns length L into 2L - 1: 4, 7, 13, 25, 49, 97.
    s.Append(s.Text() + 1);
    ref += ref.substr(1);
  }
  EXPECT_EQ(std::string(s.Text()), ref);
  // Keeps the last 97 - 90 = 7 characters. They lie in the string's own block, so releasing it
  // before the copy would lose them.
  s.Assign(s.Text() + 90);
  EXPECT_EQ(std::string(s.Text()), ref.substr(90));
  DString t = DString("x") + DString("y") + "z" + '!';
  EXPECT_STREQ(t.Text(), "xyz!");
  DString moved(std::move(t));
  EXPECT_STREQ(moved.Text(), "xyz!");
  EXPECT_TRUE(t.IsNull());  // NOLINT: checking the moved-from state on purpose
  DString target("old");
  moved.MoveTo(target);
  EXPECT_STREQ(target.Text(), "xyz!");
  EXPECT_TRUE(moved.IsEmpty());
}

// The length the header remembers must follow every way the text changes, raw
// writes through At, LastCharPtr, WriteAt and the token splitter included.
TEST(DString, LengthFollowsEveryChange) {
  DString s("hello");
  // At returns a reference, so the write happens after the call is over and the string cannot see
  // it. If the old length 5 were still believed, the Append below would write behind the
  // terminator and the text would stay "he".
  s.At(2) = '\0';
  EXPECT_EQ(s.Length(), 2);
  s.Append("p");
  EXPECT_STREQ(s.Text(), "hep");
  *s.LastCharPtr() = '\0';
  EXPECT_EQ(s.Length(), 2);
  s.WriteAt(2, "xyz", 3);
  EXPECT_EQ(s.Length(), 5);
  EXPECT_STREQ(s.Text(), "hexyz");
  DString line("a,b,c");
  TokenSplitter t(line, ",");
  // The splitter cuts the string in place by ending it at the first separator, so "a,b,c" now
  // reads as "a" and the next append overwrites what followed.
  EXPECT_EQ(line.Length(), 1);
  line.Append("!");
  EXPECT_STREQ(line.Text(), "a!");

  // Random edits against std::string.
  std::mt19937 rng(7);
  // The fixed seed makes each run perform the same edits, so a reported step number can be
  // reproduced. The last piece holds bytes above 127, which are negative where char is signed.
  const char* pieces[] = {"", "a", "bc", "  ", "a b", "xyz,", "\xE9\xE8"};
  DString d;
  std::string m;
  for (int step = 0; step < 20000; ++step) {
    const char* p = pieces[rng() % 7];
    switch (rng() % 12) {
      case 0:
        d.Append(p);
        m += p;
        break;
      case 1:
        d.AppendChar('q');
        m += 'q';
        break;
      case 2:
        d.Assign(p);
        m = p;
        break;
      case 3:
        if (!m.empty()) {
          size_t i = rng() % m.size();
          // One write in three stores a terminator inside the text, which shortens it without any
          // call that could update the length.
          char c = (rng() % 3 == 0) ? '\0' : 'w';
          d.At(static_cast<int>(i)) = c;
          if (c == '\0')
            m.resize(i);
          else
            m[i] = c;
        }
        break;
      case 4:
        d.Trim();
        while (!m.empty() && m.back() == ' ') m.pop_back();
        m.erase(0, m.find_first_not_of(' ') == std::string::npos ? m.size() : m.find_first_not_of(' '));
        break;
      case 5: {
        // Up to 3 characters are dropped even from a shorter text, which then simply becomes
        // empty.
        int n = static_cast<int>(rng() % 4);
        d.DropFirst(n);
        m.erase(0, std::min<size_t>(n, m.size()));
        break;
      }
      case 6: {
        size_t pos = m.empty() ? 0 : rng() % (m.size() + 1);
        d.InsertAt(p, static_cast<int>(pos));
        m.insert(pos, p);
        break;
      }
      case 7:
        d.TruncateAt(',');
        if (m.find(',') != std::string::npos) m.resize(m.find(','));
        break;
      case 8: {
        // The replacement contains the text searched for, so the search must go on after it;
        // scanning it again would never end. "aa" becomes "aaaa".
        d.Replace("a", "aa");
        std::string r;
        for (char c : m) r += c == 'a' ? std::string("aa") : std::string(1, c);
        m = r;
        break;
      }
      case 9:
        // Replacing with a terminator ends the text at the first blank, which is why the model is
        // resized rather than edited.
        d.ReplaceChar(' ', '\0');
        if (m.find(' ') != std::string::npos) m.resize(m.find(' '));
        break;
      case 10:
        d.Append(d.Text() + (m.size() / 2));
        m += m.substr(m.size() / 2);
        break;
      case 11:
        // Clearing only long texts lets them grow through several reallocations while keeping the
        // doubling steps, cases 8 and 10, from running away.
        if (m.size() > 300) {
          d.Clear();
          m.clear();
        }
        break;
    }
    ASSERT_EQ(d.Length(), static_cast<int>(m.size())) << "step " << step;
    ASSERT_EQ(std::string(d.Text()), m) << "step " << step;
  }
}

// Reading one string from several threads writes nothing (the remembered length is
// only stored by operations that change the text).
TEST(DString, ConcurrentReadersShareAString) {
  DString shared("$GPGGA,123519,4807.038,N,01131.000,E");
  shared.WriteAt(6, ";", 1);  // length unknown: readers measure it
  std::vector<std::thread> readers;
  // Sized before the threads start, so the vector never reallocates and each thread writes only
  // its own element. The sums are compared after all threads have joined.
  std::vector<long> sums(4, 0);
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&shared, &sums, t] {
      for (int i = 0; i < 2000; ++i)
        sums[t] +=
            shared.Length() + shared.FindChar('N') + shared.Compare("$GP") + (DString(shared) == shared);
    });
  for (std::thread& r : readers) r.join();
  for (long sum : sums) EXPECT_EQ(sum, sums[0]);
}

TEST(DString, CharacterAccess) {
  DString s;
  // At makes room for the index it is given, so it works even on a null string, but the caller has
  // to write the terminator. CharAt only reads and returns '\0' beyond the end.
  s.At(0) = 'a';
  s.At(1) = 'b';
  s.At(2) = '\0';
  EXPECT_STREQ(s.Text(), "ab");
  EXPECT_EQ(s.CharAt(1), 'b');
  EXPECT_EQ(s.CharAt(2), '\0');
  EXPECT_EQ(s.CharAt(99), '\0');
  EXPECT_EQ(*s.LastCharPtr(), 'b');
  EXPECT_THROW(s.At(-1), TXErrorFatal);
  // Raw bytes beyond the text, NULs included; the text still ends in the block.
  const char raw[] = {'x', '\0', 'y'};
  s.WriteAt(40, raw, 3);
  EXPECT_STREQ(s.Text(), "ab");
  EXPECT_EQ(std::memcmp(s.Text() + 40, raw, 3), 0);
  // 40 + 3 bytes written plus the two spare characters give 45.
  EXPECT_GE(s.Capacity(), 45);
}

TEST(DString, Compare) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  } rows[] = {{"abc", "abd", -1}, {"abd", "abc", 1}, {"abc", "abc", 0}, {"", "x", -1},   {nullptr, "x", -1},
              {"x", "", 1},       {"x", nullptr, 1}, {"ab", "abc", -1}, {"\xE9", "z", 1}};  // byte-wise: 0xE9
                                                                                            // after 'z'
  for (const Row& r : rows) {
    DString a(r.a);
    int c = a.Compare(r.b);
    // Only the sign of the result counts, so it is reduced to -1, 0 or 1. Bytes compare as
    // unsigned: 0xE9 is 233 and follows 'z' at 122, whereas as a signed char it would come first.
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << (r.a ? r.a : "null") << " vs " << (r.b ? r.b : "null");
  }
  DString abc("abc");
  EXPECT_EQ(abc.Compare("ab", 2), 0);
  EXPECT_NE(abc.Compare("abd", 3), 0);
  EXPECT_EQ(DString().Compare("", 5), 0);
  // With a count, an empty side against a non-empty one gives 1 whichever side is empty, as the
  // next line shows. That result says "different", not "greater"; the form without a count returns
  // a negative value here.
  EXPECT_EQ(DString().Compare("abc", 5), 1);  // empty against non-empty
  EXPECT_EQ(abc.Compare(static_cast<const char*>(nullptr), 5), 1);
  EXPECT_TRUE(abc != "abd");
  EXPECT_TRUE(abc < DString("abd"));
  EXPECT_TRUE(DString("b") > "abc");
}

TEST(DString, FormatIsCutAtItsBuffer) {
  std::string big(5000, 'q');
  DString s;
  s.Format("<%s>", big.c_str());
  // The full text would be 5,002 characters. 999 remain: '<' and 998 letters, with the closing '>'
  // lost.
  ASSERT_EQ(s.Length(), 999);
  EXPECT_EQ(s.CharAt(0), '<');
  EXPECT_EQ(std::string(s.Text() + 1), std::string(998, 'q'));

  s.Format("%s-%d-%.3f", "id", 7, 2.5);
  EXPECT_STREQ(s.Text(), "id-7-2.500");
  // Its own text as an argument.
  s.Format("[%s]", s.Text());
  // Correct only if the result is built outside the string's block; writing in place would
  // overwrite the argument while it was being read.
  EXPECT_STREQ(s.Text(), "[id-7-2.500]");
  DString null;
  null.Format("%s", "");
  EXPECT_TRUE(null.IsNull());
}

TEST(DString, NumbersFromText) {
  struct IntRow {
    const char* text;
    int value;
  } ints[] = {{"12abc", 12},
              {"", 0},
              {nullptr, 0},
              {"  -7", -7},
              {"+3", 3},
              {"x12", 0},
              {"\t42", 42},
              {"99999999999", INT_MAX},
              {"-99999999999", INT_MIN}};
  // Leading white space is skipped, reading stops at the first character that does not fit, no
  // digits give 0, and values beyond int stop at INT_MAX or INT_MIN.
  for (const IntRow& r : ints) EXPECT_EQ(DString(r.text).ToInt(), r.value) << (r.text ? r.text : "null");

  // Decimal numbers read like strtod in the C locale; no inf/nan/hex forms.
  const char* doubles[] = {"1.5",
                           " 1.5e3x",
                           "-.5",
                           "+2.25",
                           "12,5",
                           "0.1",
                           "1e-320",
                           "1e400",
                           "-1e400",
                           "7.",
                           "3.14159265358979323846",
                           "  \n-0"};
  for (const char* t : doubles) EXPECT_EQ(DString(t).ToDouble(), std::strtod(t, nullptr)) << t;
  // These need a literal 0 because strtod accepts some of them: it reads "0x1p3" as 8 and "inf" as
  // infinity.
  for (const char* t : {"", "abc", "inf", "nan", "-", ".", "0x1p3"}) {
    double v = DString(t).ToDouble();
    EXPECT_TRUE(v == 0.0) << t << " -> " << v;
  }

  struct HexRow {
    const char* text;
    unsigned value;
  } hex[] = {{"1A", 26},
             {"ff", 255},
             {"0x10", 16},
             {" 7fz", 127},
             {"zz", 0},
             {nullptr, 0},
             {"FFFFFFFF", 0xFFFFFFFFu},
             {"-1", 0xFFFFFFFFu}};
  // A minus sign wraps in unsigned arithmetic, so "-1" gives 0xFFFFFFFF. The 0x prefix is
  // optional.
  for (const HexRow& r : hex) EXPECT_EQ(DString(r.text).HexToInt(), r.value) << (r.text ? r.text : "null");

  DString d;
  d.AssignDoubleDigits(12.3456, 5);
  EXPECT_STREQ(d.Text(), "12.346");
  d.AssignDoubleDigits(-1.5, 3);
  EXPECT_STREQ(d.Text(), "-1.5");
  // The digit count limits decimals but never shortens the whole part: three digits still give all
  // six of 123457, with no exponent. Trailing zeros are not written, so -1.5 stays "-1.5".
  d.AssignDoubleDigits(123456.7, 3);
  EXPECT_STREQ(d.Text(), "123457");
  d.AssignDoubleDigits(-0.25, 3);
  EXPECT_STREQ(d.Text(), "-0.25");
  d.AssignDoubleDigits(5e12, 4);  // beyond int: no overflow on the way
  EXPECT_STREQ(d.Text(), "5000000000000");
}

// Numbers keep '.' whatever locale the user runs in.
TEST(DString, NumbersIgnoreTheUserLocale) {
  const char* chosen = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8"})
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  if (chosen == nullptr) MISSING_REFERENCE() << "no locale with a decimal comma installed";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  // Makes sure the chosen locale really prints a comma; without that the checks below would pass
  // and prove nothing.
  bool commaLocale = std::string(probe) == "1,5";
  DString s;
  s.Format("%.2f|%g", 1.5, 0.25);
  DString single;
  single.Format("%.3f", -1.5);
  DString n;
  n.SetPrecision(3);
  n.AppendDouble(-2.5);
  double parsed = DString("3.75").ToDouble();
  double parsedExp = DString("1.5e2").ToDouble();
  // Restored before any result is checked, because a failing ASSERT returns at once and would
  // leave later tests running in the foreign locale.
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(commaLocale) << chosen << " gave " << probe;
  EXPECT_STREQ(s.Text(), "1.50|0.25");
  EXPECT_STREQ(single.Text(), "-1.500");
  EXPECT_STREQ(n.Text(), "-2.500");
  EXPECT_EQ(parsed, 3.75);
  EXPECT_EQ(parsedExp, 150.0);
}

TEST(DString, ExtractWord) {
  struct Row {
    const char* text;
    const char* word;
    const char* rest;
  } rows[] = {
      {"GPS 12 34", "GPS", "12 34"},
      {"GPS", "GPS", ""},
      {" 12", "12", ""},  // a leading blank no longer loses the word
      {"   a b", "a", "b"},
      {"a  b", "a", " b"},  // only the one blank after the word goes
      {"a ", "a", ""},
      {"  ", "", ""},
  };
  for (const Row& r : rows) {
    DString s(r.text), w("old");
    s.ExtractWord(w);
    EXPECT_STREQ(w.Text(), r.word) << '"' << r.text << '"';
    EXPECT_STREQ(s.Text(), r.rest) << '"' << r.text << '"';
  }
  // An empty source leaves the target alone, while a source of blanks only, in the table above,
  // sets it to empty.
  DString empty, w("keep");
  empty.ExtractWord(w);
  EXPECT_STREQ(w.Text(), "keep");

  DString line("12 -3.5 7 40000 1e3 x");
  int i = 0;
  double d = 0;
  short sh = 0;
  long l = 0;
  float f = 0;
  line.ExtractWord(i);
  line.ExtractWord(d);
  line.ExtractWord(sh);
  line.ExtractWord(l);
  line.ExtractWord(f);
  EXPECT_EQ(i, 12);
  EXPECT_EQ(d, -3.5);
  EXPECT_EQ(sh, 7);
  EXPECT_EQ(l, 40000);
  EXPECT_EQ(f, 1000.0f);
  EXPECT_STREQ(line.Text(), "x");
  DString flags("1 0 rest");
  // Both start with the opposite of the expected value, so a variable left unwritten fails the
  // test.
  bool b1 = false, b2 = true;
  flags.ExtractWord(b1);
  flags.ExtractWord(b2);
  EXPECT_TRUE(b1);
  EXPECT_FALSE(b2);
  EXPECT_STREQ(flags.Text(), "rest");
  // The word and the string may be the same object.
  DString same("one two");
  // The word is what survives; the rest of the line, "two", is lost.
  same.ExtractWord(same);
  EXPECT_STREQ(same.Text(), "one");
}

TEST(DString, BinaryForm) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  DString a("abc"), empty, latin("\xC9t\xE9");
  ASSERT_TRUE(a.WriteBinary(f));
  ASSERT_TRUE(empty.WriteBinary(f));
  ASSERT_TRUE(latin.WriteBinary(f));
  std::rewind(f);
  unsigned char bytes[6];
  ASSERT_EQ(std::fread(bytes, 1, 6, f), 6u);
  // The form is a two-byte length with the low byte first, the characters without a terminator,
  // then a line feed.
  const unsigned char expected[6] = {3, 0, 'a', 'b', 'c', '\n'};
  EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
  std::rewind(f);
  DString r1, r2, r3;
  ASSERT_TRUE(r1.ReadBinary(f, 100));
  ASSERT_TRUE(r2.ReadBinary(f, 100));
  ASSERT_TRUE(r3.ReadBinary(f, 100));
  EXPECT_STREQ(r1.Text(), "abc");
  EXPECT_TRUE(r2.IsEmpty());
  EXPECT_STREQ(r3.Text(), "\xC9t\xE9");
  // Too long for the caller's maximum: fails after reading the length only.
  std::rewind(f);
  DString r4("keep");
  EXPECT_FALSE(r4.ReadBinary(f, 2));
  EXPECT_STREQ(r4.Text(), "keep");
  // Only the length has been consumed, so the file now stands at the text; a caller that wants to
  // go on must skip it.
  EXPECT_EQ(std::ftell(f), 2);
  std::fclose(f);

  // A cut file fails and leaves the string as it was.
  f = std::tmpfile();
  // The length promises 10 characters and only 2 follow.
  const unsigned char cut[] = {10, 0, 'x', 'y'};
  std::fwrite(cut, 1, sizeof cut, f);
  std::rewind(f);
  DString r5("keep");
  EXPECT_FALSE(r5.ReadBinary(f, 100));
  EXPECT_STREQ(r5.Text(), "keep");
  std::fclose(f);

  // A text with a line feed is cut there when read back.
  f = std::tmpfile();
  DString(("a\nb")).WriteBinary(f);
  std::rewind(f);
  DString r6;
  ASSERT_TRUE(r6.ReadBinary(f, 100));
  EXPECT_STREQ(r6.Text(), "a");
  std::fclose(f);

  std::string longText(70000, 'x');
  f = std::tmpfile();
  // A two-byte length reaches 65,535. Writing 70,000 would wrap to 4,464 and leave a file that
  // reads back wrongly, so the call fails instead.
  EXPECT_FALSE(DString(longText.c_str()).WriteBinary(f));
  std::fclose(f);
}

// A tail of its own text appended without growth, and the first n characters of texts
// of every short length, against std::string.
TEST(DString, SelfAppendAndShortAssignWithinTheBlock) {
  for (int len = 1; len <= 40; ++len) {
    std::string text;
    for (int i = 0; i < len; ++i) text += static_cast<char>('a' + i % 26);
    for (int from = 0; from <= len; ++from) {
      DString s(text.c_str());
      // The longest result is 80 characters, so nothing here reallocates and the copy stays inside
      // one block. Its first byte lands on the terminator that ends the source, so the tail must
      // be measured beforehand. For "abc" from 1 the result is "abcbc", length 2 * 3 - 1 = 5.
      s.Reserve(200);
      const int capacity = s.Capacity();
      s.Append(s.Text() + from);
      EXPECT_EQ(std::string(s.Text()), text + text.substr(from)) << len << " " << from;
      EXPECT_EQ(s.Length(), 2 * len - from);
      EXPECT_EQ(s.Capacity(), capacity);
    }
    // One character short, exactly the text, and a count beyond its end, where copying must stop
    // at the terminator. For length 1 the first case is 0 and gives an empty string.
    for (int n : {len - 1, len, len + 7}) {
      DString s("0123456789012345678901234567890123456789012345");
      s.Assign(text.c_str(), n);
      const std::string expected = text.substr(0, static_cast<size_t>(std::max(n, 0)));
      EXPECT_EQ(std::string(s.Text()), expected) << len << " " << n;
      EXPECT_EQ(s.Length(), static_cast<int>(expected.size()));
      // Appending shows that the remembered length and the terminator agree, since the old
      // 46-character text still lies behind the new one.
      s.Append("!");
      EXPECT_EQ(std::string(s.Text()), expected + "!");
    }
  }
}

// Formats of one number take a shorter way than printf: the text must be printf's.
TEST(DString, FormatOfOneNumberEqualsPrintf) {
  const double values[] = {0.0,  -0.0,   0.5,   1.5,     2.5,          -2.5,     0.125,  1e-7,   -1e-7,
                           9.995, 1e22, -1e300, 5e-324, 1.0 / 3, 123456789.987654321, INFINITY, -INFINITY, NAN};
  const char* formats[] = {"%f", "%lf", "%.0f", "%.1f", "%.2f", "%.7f", "%.8lf", "%.10f", "%.17f", "%.99f",
                           // Not of the short form: printf itself.
                           "%5.2f", "%-9.3f", "%+.2f", "%.2f%%", "x%.2f", "%.2fx", "%.f", "%g", "%e", "%.123f"};
  // The longest case, -1e300 with 123 decimals, takes 426 characters, so neither this buffer nor
  // Format's own limit of 999 cuts anything.
  char expected[1000];
  for (const char* f : formats) {
    for (double v : values) {
      std::snprintf(expected, sizeof expected, f, v);
      DString s("old");
      s.Format(f, v);
      // Comparing text rather than values tells -0.0 from 0.0 and lets NAN match itself.
      EXPECT_STREQ(s.Text(), expected) << f << " " << v;
    }
  }
  // INT_MIN has no positive counterpart in int, so a conversion that negated first would overflow.
  const int ints[] = {0, 7, -7, 123456, INT_MAX, INT_MIN};
  for (const char* f : {"%d", "%3d", "%.3d", "%+d", "%d%%", "%x"}) {
    for (int v : ints) {
      std::snprintf(expected, sizeof expected, f, v);
      DString s;
      s.Format(f, v);
      EXPECT_STREQ(s.Text(), expected) << f << " " << v;
    }
  }
}

}  // namespace
