// SplitFields and TokenSplitter: the documented cases, real receiver logs against a
// plain splitter written here, and random bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/dstring_parse.h"
#include "platform/codepage.h"
#include "core/fatal.h"
#include "tests/common/test_env.h"

namespace {

using Fields = std::vector<std::string>;

// Every piece between separators, empty ones included; at most maxSplits cuts.
Fields PlainSplit(std::string_view text, std::string_view seps, size_t maxSplits = std::string::npos) {
  Fields out;
  size_t start = 0;
  while (out.size() < maxSplits) {
    size_t cut = text.find_first_of(seps, start);
    if (cut == std::string_view::npos) break;
    out.emplace_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  out.emplace_back(text.substr(start));
  return out;
}

Fields NonEmpty(Fields f) {
  f.erase(std::remove(f.begin(), f.end(), std::string()), f.end());
  return f;
}

// What SplitFields documents on top of the plain split: a trailing separator gives no
// empty last field, and without empty fields a separator in the first place belongs
// to the first field.
Fields ExpectedSplitFields(std::string_view text, std::string_view seps, bool keepEmpty, int maxFields = -1) {
  if (keepEmpty) {
    Fields f = PlainSplit(text, seps, maxFields > 0 ? maxFields - 1 : std::string::npos);
    if (!f.empty() && f.back().empty()) f.pop_back();
    return f;
  }
  if (text.empty()) return {};
  Fields f = PlainSplit(text.substr(1), seps);
  f[0].insert(f[0].begin(), text[0]);
  return NonEmpty(f);
}

// What TokenSplitter gives: the plain split (empty pieces dropped unless kept); a
// text with no piece left gives one empty token.
Fields ExpectedTokens(std::string_view text, std::string_view seps, bool keepEmpty, int maxTokens = -1) {
  Fields f = PlainSplit(text, seps, maxTokens > 0 ? maxTokens - 1 : std::string::npos);
  if (!keepEmpty) f = NonEmpty(f);
  if (f.empty()) f.emplace_back();
  return f;
}

Fields FromList(const Vector<DString>& list) {
  Fields out;
  for (int i = list.Base(); i < list.Base() + list.Count(); ++i) out.emplace_back(list.At(i)->Text());
  return out;
}

Fields SplitWithFields(const std::string& text, const char* seps, bool keepEmpty, int maxFields = -1) {
  Vector<DString> list;
  EXPECT_EQ(SplitFields(text.c_str(), seps, list, maxFields, keepEmpty), 1);
  return FromList(list);
}

Fields SplitWithTokens(const std::string& text, const char* seps, bool keepEmpty, int maxTokens = -1) {
  DString s(text.c_str());
  TokenSplitter t(s, seps, maxTokens, keepEmpty);
  Fields out;
  for (int i = 0; i < t.Count(); ++i) out.emplace_back(t.Token(i));
  return out;
}

TEST(SplitFields, DocumentedCases) {
  struct Row {
    const char* text;
    const char* seps;
    int max;
    bool keep;
    Fields fields;
  } rows[] = {
      {"a,,b", ",", -1, false, {"a", "b"}},
      {"a,,b", ",", -1, true, {"a", "", "b"}},
      {"-12/5/2005", "-/.", -1, false, {"-12", "5", "2005"}},
      {"-12/5/2005", "-/.", -1, true, {"", "12", "5", "2005"}},
      {"a,b,c", ",", 2, false, {"a", "b,c"}},
      {"a,b,c", ",", 1, false, {"a,b,c"}},
      {"a,,b,c", ",", 2, false, {"a", "b,c"}},
      {"a,", ",", -1, true, {"a"}},
      {"a,,", ",", -1, true, {"a", ""}},
      {",,a", ",", -1, false, {",", "a"}},
      {"", ",", -1, true, {}},
      {"abc", "", -1, true, {"abc"}},
      {"a b\tc", " \t", -1, false, {"a", "b", "c"}},
  };
  for (const Row& r : rows) EXPECT_EQ(SplitWithFields(r.text, r.seps, r.keep, r.max), r.fields) << r.text;

  Vector<DString> list;
  list.Add(DString("stale"));
  SplitFieldsTrimmed("  x , y,,z  ", ",", list);
  EXPECT_EQ(FromList(list), (Fields{"x", "y", "z"}));
}

TEST(TokenSplitter, DocumentedCases) {
  struct Row {
    const char* text;
    const char* seps;
    int max;
    bool keep;
    Fields tokens;
  } rows[] = {
      {"$GPGGA,1,,3", ",", -1, false, {"$GPGGA", "1", "3"}},
      {"$GPGGA,1,,3", ",", -1, true, {"$GPGGA", "1", "", "3"}},
      {",a,,b,", ",", -1, false, {"a", "b"}},
      {",a,,b,", ",", -1, true, {"", "a", "", "b", ""}},
      {"a,b,c,d", ",", 2, true, {"a", "b,c,d"}},
      {"a,,b,c", ",", 3, false, {"a", "b", "c"}},
      {"a,b,,c", ",", 2, false, {"a", "b,,c"}},
      {"", ",", -1, false, {""}},
      {",,,", ",", -1, false, {""}},
      {"x*4F", ",*", -1, false, {"x", "4F"}},
      // At the limit the rest stays as it stands, a separator after the cut included;
      // a cut at the very end leaves no token unless empty ones are kept.
      {"a,,b", ",", 2, false, {"a", ",b"}},
      {"a,", ",", 2, false, {"a"}},
      {"a,", ",", 2, true, {"a", ""}},
      {",a,b", ",", 1, false, {",a,b"}},
      {"  a  b ", " ", 3, false, {"a", "b"}},
  };
  for (const Row& r : rows) EXPECT_EQ(SplitWithTokens(r.text, r.seps, r.keep, r.max), r.tokens) << r.text;

  TokenSplitter empty;
  EXPECT_EQ(empty.Count(), -1);
  DString null;
  TokenSplitter onNull(null, ",");
  ASSERT_EQ(onNull.Count(), 1);
  EXPECT_STREQ(onNull.Token(0), "");
}

TEST(TokenSplitter, TokensPointIntoTheStringAndOverflowToTheHeap) {
  std::string text;
  for (int i = 0; i < 130; ++i) text += std::to_string(i) + (i % 3 ? "," : ",,");
  DString s(text.c_str());
  TokenSplitter t(s, ",");
  ASSERT_EQ(t.Count(), 130);
  for (int i = 0; i < 130; ++i) {
    EXPECT_EQ(std::string(t.Token(i)), std::to_string(i));
    EXPECT_GE(t.Token(i), s.Text());
    EXPECT_LT(t.Token(i), s.Text() + text.size());
  }
  // Split again (a shorter line) and reset: the table is given back.
  DString s2("p;q");
  EXPECT_EQ(t.Split(s2, ";"), 2);
  EXPECT_STREQ(t[1], "q");
  t.Reset();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_THROW(t.Token(0), TXErrorFatal);
}

// Real receiver logs (gpsd's regression set): every line split at ',' and at ",*"
// gives the plain splitter's fields, with and without empty fields.
TEST(Splitters, ReceiverLogsMatchAPlainSplitter) {
  REQUIRE_SHARED_TESTDATA();
  std::filesystem::path dir = testenv::SharedTestdata() + "gpsd";
  int files = 0;
  long lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".log") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string content = all.str();
    for (std::string_view line : PlainSplit(content, "\n")) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line[0] == '#') continue;
      // The string's text ends at a NUL, as a line read into it would.
      std::string text(line.substr(0, line.find('\0')));
      ++lines;
      for (const char* seps : {",", ",*"}) {
        for (bool keep : {false, true}) {
          ASSERT_EQ(SplitWithTokens(text, seps, keep), ExpectedTokens(text, seps, keep))
              << entry.path().filename() << ": " << text;
          ASSERT_EQ(SplitWithFields(text, seps, keep), ExpectedSplitFields(text, seps, keep))
              << entry.path().filename() << ": " << text;
        }
      }
      ASSERT_EQ(SplitWithFields(text, ",", true, 5), ExpectedSplitFields(text, ",", true, 5)) << text;
      ASSERT_EQ(SplitWithTokens(text, ",", true, 5), ExpectedTokens(text, ",", true, 5)) << text;
    }
  }
  EXPECT_GE(files, 15);
  EXPECT_GE(lines, 1000);
}

// Random bytes through the splitters and the other parsers: no crash, no sanitizer
// report, and the splitters still agree with the plain splitter.
TEST(Splitters, RandomBytes) {
  std::mt19937 rng(20261214);
  const char alphabet[] = ",;* \t\"[]()=&-_.0123456789aAxX\xE9\xFF\x01";
  for (int round = 0; round < 20000; ++round) {
    int len = static_cast<int>(rng() % 80);
    std::string text;
    bool anyByte = round % 2 == 0;
    for (int i = 0; i < len; ++i) {
      char c = anyByte ? static_cast<char>(1 + rng() % 255) : alphabet[rng() % (sizeof alphabet - 1)];
      text += c;
    }
    const char* seps = (round % 3 == 0) ? "," : (round % 3 == 1) ? ",;*" : " \t";
    bool keep = rng() % 2;
    int max = (rng() % 4 == 0) ? static_cast<int>(1 + rng() % 5) : -1;
    ASSERT_EQ(SplitWithTokens(text, seps, keep, keep ? max : -1),
              ExpectedTokens(text, seps, keep, keep ? max : -1))
        << text;
    ASSERT_EQ(SplitWithFields(text, seps, keep, keep ? max : -1),
              ExpectedSplitFields(text, seps, keep, keep ? max : -1))
        << text;
    SplitWithTokens(text, seps, false, max);
    SplitWithFields(text, seps, false, max);

    DString s(text.c_str()), w;
    while (!s.IsEmpty()) s.ExtractWord(w);
    DString t(text.c_str());
    t.FindTextEx("A", 0, true, true, true);
    t.SkipToNextField(" ,");
    t.Replace("a", "aa", rng() % 2);
    t.Replace(",", "", false);
    t.ToInt();
    t.ToDouble();
    t.HexToInt();
    DString u(text.c_str());
    u.Unquote();
    u.StripBrackets();
    u.StripParentheses();
    u.ToUpper(true);
    u.StripAccents();
    int n = 0;
    DString h(text.c_str());
    h.FromHex(n);
    DString k, v;
    DString(text.c_str()).SplitKeyValue(k, v);
    DString body;
    DString(text.c_str()).ExtractBody(body);
    // UTF-16 gives back valid UTF-8 as it was, and any other bytes as valid UTF-8.
    DUString wide(text.c_str());
    DString back(wide.Text());
    if (platform::IsValidUtf8(text))
      ASSERT_EQ(std::string(back.Text()), text);
    else
      ASSERT_TRUE(platform::IsValidUtf8(back.Text())) << text;
  }
}

// One list reused line after line, as the readers keep it: longer and shorter lines,
// lines taken from one of its own fields, holes left in it, and fields whose
// precision was changed. Every result equals a split into a new list.
TEST(SplitFields, ReusedListGivesTheSameFields) {
  std::mt19937 rng(1214);
  const char alphabet[] = ",,,;* abc0123456789-.";
  Vector<DString> list;
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const int len = static_cast<int>(rng() % (round % 7 == 0 ? 300 : 60));
    for (int i = 0; i < len; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    const char* seps = round % 2 ? ",;*" : ",";
    const bool keep = rng() % 2;
    const int max = rng() % 5 == 0 ? static_cast<int>(1 + rng() % 6) : -1;
    if (round % 11 == 0 && list.Count() > 0) {
      // The line is one of the list's own fields.
      DString* own = list.At(list.Base() + static_cast<int>(rng() % list.Count()));
      own->Assign(text.c_str());
      ASSERT_EQ(SplitFields(own->Text(), seps, list, max, keep), 1);
    } else {
      if (round % 13 == 0) list.Insert(new DString("hole after"), list.Count() + 3);
      ASSERT_EQ(SplitFields(text.c_str(), seps, list, max, keep), 1);
    }
    ASSERT_EQ(FromList(list), SplitWithFields(text, seps, keep, max)) << text;
    for (int i = list.Base(); i < list.Base() + list.Count(); ++i) {
      ASSERT_TRUE(list.IsValidIndex(i));
      ASSERT_EQ(list.At(i)->Length(), static_cast<int>(std::strlen(list.At(i)->Text())));
    }
    if (list.Count() > 0 && round % 5 == 0) list.At(list.Base())->SetPrecision(5);
    if (list.Count() > 1 && round % 3 == 0) {
      // A field of a new position has the precision of a new string.
      DString* last = list.At(list.Base() + list.Count() - 1);
      last->SetPrecision(9);
      SplitFields("a", ",", list, -1, false);
      SplitFields(std::string(static_cast<size_t>(list.Count() + 40), ',').insert(0, "x").c_str(), ",", list, -1,
                  true);
      for (int i = list.Base() + 1; i < list.Base() + list.Count(); ++i)
        ASSERT_EQ(list.At(i)->Precision(), DString().Precision());
    }
  }
}

// Each thread keeps its own spare field strings: threads splitting into lists of their
// own never share one.
TEST(SplitFields, ThreadsSplitIndependently) {
  const std::string lines[] = {"$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74",
                               "$PGRME,15.0,M,45.0,M,25.0,M*1C", "a", ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"};
  std::vector<Fields> expected;
  for (const std::string& line : lines) expected.push_back(SplitWithFields(line, ",*", true));
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      Vector<DString> list;
      for (int round = 0; round < 2000; ++round) {
        const size_t k = static_cast<size_t>(round + t) % 4;
        SplitFields(lines[k].c_str(), ",*", list, -1, true);
        if (FromList(list) != expected[k]) ++failures[static_cast<size_t>(t)];
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
