// The INI editor: parsing and lookups, in-place edits with their offsets,
// the write throttle (with an injected clock), random edits against a
// model, and Python's configparser reading what was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "services/ini.h"
#include "tests/common/test_env.h"

namespace {

using testenv::FileText;

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = testenv::ScratchDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Value(const TSymbianIniManager& ini, const char* section, const char* key) {
  std::string v;
  return ini.GetValue(v, section, key) ? v : "<none>";
}

// Every recorded offset starts the line it stands for.
void ExpectIndexValid(const TSymbianIniManager& ini) {
  const std::string& t = ini.Text();
  auto lineStart = [&](int off) {
    return off >= 0 && off < static_cast<int>(t.size()) &&
           (off == 0 || t[off - 1] == '\n' || t[off - 1] == '\r');
  };
  for (int s = 0; s < ini.SectionCount(); ++s) {
    const int p = ini.SectionPosition(s);
    ASSERT_TRUE(lineStart(p) && t[p] == '[') << s;
    for (int l = 0; l < ini.KeyLineCount(s); ++l) {
      const int k = ini.KeyLineOffset(s, l);
      ASSERT_TRUE(lineStart(k) && k > p) << s << " " << l;
      if (s + 1 < ini.SectionCount()) {
        ASSERT_LT(k, ini.SectionPosition(s + 1));
      }
    }
  }
}

const char kFive[] = "[A]\r\nx=1\r\n;c\r\n[B]\r\ny=2";  // no final line end

TEST(Ini, ParsesAndLooksUp) {
  std::string text = "z=3\r\n";  // appended: GCC 12 takes "string + text" for an overflow
  text += kFive;
  const std::string path = Write("five.ini", text);
  TSymbianIniManager ini;
  EXPECT_TRUE(ini.Load(path.c_str()));
  ASSERT_EQ(ini.SectionCount(), 2);
  EXPECT_EQ(ini.KeyLineCount(0), 1);
  EXPECT_EQ(ini.KeyLineCount(1), 1);
  EXPECT_EQ(Value(ini, "A", "x"), "1");
  EXPECT_EQ(Value(ini, "B", "y"), "2");  // read up to the end of the text
  EXPECT_EQ(Value(ini, "A", "z"), "<none>");  // before any section
  EXPECT_EQ(Value(ini, "B", "z"), "<none>");
  EXPECT_EQ(Value(ini, "A", "X"), "<none>");  // exact capitals
  EXPECT_EQ(Value(ini, "a", "x"), "<none>");
  EXPECT_EQ(ini.FindSection("B"), 1);
  EXPECT_FALSE(ini.IsModified());

  TSymbianIniManager missing;
  EXPECT_TRUE(missing.Load((testenv::ScratchDir() + "absent.ini").c_str()));
  EXPECT_EQ(missing.SectionCount(), 0);
}

TEST(Ini, EditsInPlace) {
  const std::string path = Write("edit.ini", kFive);
  TSymbianIniManager ini;
  ini.Load(path.c_str());
  const int b = ini.SectionPosition(1);

  ini.SetValue("A", "x", "1");  // the value it has
  EXPECT_FALSE(ini.IsModified());

  ini.SetValue("A", "x", "100");  // two characters longer
  EXPECT_EQ(ini.SectionPosition(1), b + 2);
  EXPECT_EQ(Value(ini, "B", "y"), "2");

  ini.SetValue("A", "w", "new");  // before the [B] line, after the comment
  EXPECT_EQ(ini.Text(), "[A]\r\nx=100\r\n;c\r\nw=new\r\n[B]\r\ny=2");
  EXPECT_EQ(Value(ini, "B", "y"), "2");

  ini.SetValue("B", "q", "9");  // last section without final line end
  ini.SetValue("C", "k", "v");  // a new section
  EXPECT_EQ(ini.Text(), "[A]\r\nx=100\r\n;c\r\nw=new\r\n[B]\r\ny=2\r\nq=9\r\n[C]\r\nk=v\r\n");
  ini.SetValue("A", "x", "");  // shorter again
  EXPECT_EQ(Value(ini, "A", "x"), "");
  EXPECT_EQ(Value(ini, "C", "k"), "v");
  ExpectIndexValid(ini);
}

// An INI file in Windows-1252 reads as UTF-8 and is written back in 1252 while
// every character fits it; one that does not fit turns the file to UTF-8.
TEST(Ini, OlderFilesInTheLegacyCodePage) {
  const std::string path = Write("legacy.ini", "[Lloc]\r\nnom=Caf\xE9\r\n");
  TSymbianIniManager ini;
  ini.Load(path.c_str());
  EXPECT_EQ(Value(ini, "Lloc", "nom"), "Caf\xC3\xA9");
  ini.SetValue("Lloc", "grau", "41\xC2\xBA");
  ini.Save();
  EXPECT_EQ(FileText(path), "[Lloc]\r\nnom=Caf\xE9\r\ngrau=41\xBA\r\n");
  ini.SetValue("Lloc", "nom", "\xD0\x96");
  ini.Save();
  EXPECT_EQ(FileText(path), "[Lloc]\r\nnom=\xD0\x96\r\ngrau=41\xC2\xBA\r\n");
}

// A line break or '=' in the wrong place would write lines of its own (a new
// section, a key of another section): such edits are refused and change nothing.
TEST(Ini, IniValueWithLineBreakIsRefused) {
  const std::string path = Write("inject.ini", kFive);
  TSymbianIniManager ini;
  ini.Load(path.c_str());
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"A", "x", "1\r\n[Admin]\r\nroot=yes"},
      {"A", "x", "1\nq=2"},
      {"A", "x", "1\r"},
      {"A", "k\r\n[Admin]\r\nroot", "yes"},
      {"A", "role=admin", "yes"},
      {"A", "", "v"},
      {"A", "[Admin]", "v"},
      {"A", ";k", "v"},
      {"New\r\n[Admin", "k", "v"},
      {"Ad]min", "k", "v"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(ini.SetValue(r.section, r.key, r.value)) << r.key << "|" << r.value;
  }
  EXPECT_EQ(ini.Text(), kFive);
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(ini.FindSection("Admin"), -1);
  // Everything else is written as it stands, '=' in a value and blanks included.
  EXPECT_TRUE(ini.SetValue("A", "x", "a=b [c] ;d"));
  EXPECT_TRUE(ini.SetValue("Zone 1", "key with blanks", ""));
  EXPECT_EQ(Value(ini, "A", "x"), "a=b [c] ;d");
  EXPECT_EQ(Value(ini, "Zone 1", "key with blanks"), "");
  ExpectIndexValid(ini);
}

TEST(Ini, WritesAtMostEveryTenSeconds) {
  platform::ManualClock clock(1700000000000LL);
  platform::ScopedClock use(clock);
  const std::string path = Write("throttle.ini", kFive);
  {
    TSymbianIniManager ini;
    ini.Load(path.c_str());
    ini.SetValue("A", "x", "2");
    clock.Advance(5000);
    ini.SetValue("A", "x", "3");
    EXPECT_EQ(FileText(path), kFive);  // within 10 s of construction: nothing yet
    clock.Advance(6000);
    ini.SetValue("A", "x", "4");  // 11 s after the last write: at once
    EXPECT_EQ(FileText(path), "[A]\r\nx=4\r\n;c\r\n[B]\r\ny=2");
    EXPECT_FALSE(ini.IsModified());
    ini.SetValue("B", "y", "5");
    EXPECT_TRUE(ini.IsModified());
  }
  EXPECT_EQ(FileText(path), "[A]\r\nx=4\r\n;c\r\n[B]\r\ny=5\r\n");  // the destructor wrote it
}

// Random edits against a model; then the written file read back by us and by
// Python's configparser.
TEST(Ini, RandomEditsKeepTheIndex) {
  std::mt19937 rng(2117);
  const std::string path = Write("random.ini", "; settings\r\n[base]\r\nkeep=yes\r\n");
  std::map<std::string, std::map<std::string, std::string>> model = {{"base", {{"keep", "yes"}}}};
  {
    TSymbianIniManager ini;
    ini.Load(path.c_str());
    const char* sections[] = {"base", "Pilot", "Map View", "gps1", "gps2", "x"};
    for (int i = 0; i < 1000; ++i) {
      const std::string s = sections[rng() % 6];
      const std::string k = std::string("k").append(std::to_string(rng() % 12));
      std::string v;
      const int len = static_cast<int>(rng() % 14);
      for (int j = 0; j < len; ++j) v += "abcXYZ019=._-/"[rng() % 14];
      ini.SetValue(s.c_str(), k.c_str(), v.c_str());
      model[s][k] = v;
      if (i % 50 == 0) {
        ExpectIndexValid(ini);
        for (const auto& [sec, keys] : model)
          for (const auto& [key, val] : keys)
            ASSERT_EQ(Value(ini, sec.c_str(), key.c_str()), val) << i << sec << key;
      }
    }
    ExpectIndexValid(ini);
    ini.Save();
    // A fresh load of the written file indexes exactly what was kept in memory.
    TSymbianIniManager again;
    again.Load(path.c_str());
    ASSERT_EQ(again.Text(), ini.Text());
    ASSERT_EQ(again.SectionCount(), ini.SectionCount());
    for (int s = 0; s < ini.SectionCount(); ++s) {
      EXPECT_EQ(again.SectionPosition(s), ini.SectionPosition(s));
      ASSERT_EQ(again.KeyLineCount(s), ini.KeyLineCount(s));
      for (int l = 0; l < ini.KeyLineCount(s); ++l)
        EXPECT_EQ(again.KeyLineOffset(s, l), ini.KeyLineOffset(s, l));
    }
  }
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None,delimiters=('=',))\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "for s in sorted(c.sections()):\n"
      "  for k in sorted(c[s]):\n"
      "    print(s+'|'+k+'|'+c[s][k])\n";
  const std::string scriptPath = Write("read_ini.py", script);
  FILE* p = ::popen(("python3 '" + scriptPath + "' '" + path + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string got;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) got += buf;
  ASSERT_EQ(::pclose(p), 0);
  std::string expected;
  for (const auto& [sec, keys] : model)
    for (const auto& [key, val] : keys) expected += sec + "|" + key + "|" + val + "\n";
  // configparser sorts with Python's order; both use byte order here.
  EXPECT_EQ(got, expected);
}

}  // namespace
