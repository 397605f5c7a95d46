// Text in the ANSI code page of the older formats (kLegacyText): read as UTF-8 when
// the whole content is UTF-8, else decoded from the legacy code page; written in
// that code page when every character fits, else in UTF-8. The iconv program is
// the reference for the code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "services/legacy_text.h"
#include "tests/common/iconv_tool.h"
#include "tests/common/legacy_code_page.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::Exists;
using qjxtest::ReadBytes;
using qjxtest::RunFixtureScript;
using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

constexpr int kLegacyRead = TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText;
constexpr int kLegacySave =
    TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave | TFicheroQJX::kLegacyText;

// Texts in UTF-8: accented Latin with the degree sign and the euro (all in 1252),
// Cyrillic (in 1251), and scripts no single-byte code page holds.
const std::string kLatin = "Caf\xC3\xA9 \xC3\x91" "and\xC3\xBA 41.5\xC2\xBAN \xE2\x82\xAC";
const std::string kCyrillic = "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xD0\xB4\xD0\xBE\xD0\xBC";
const std::string kOthers = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80";

std::string Iconv(const char* from, const char* to, const std::string& bytes) {
  std::string out;
  EXPECT_TRUE(testenv::IconvTool(from, to, bytes, out)) << from << " -> " << to;
  return out;
}

enum class Reader { kStream, kHandle, kMemory };

std::unique_ptr<TFicheroQJX> OpenLegacy(Reader b, const std::string& bytes, const std::string& path) {
  if (b == Reader::kMemory) return std::make_unique<TFicheroQJXdatos>(kLegacyRead, bytes.data(), bytes.size());
  WriteBytes(path, bytes);
  auto f = std::make_unique<TFicheroQJX>();
  EXPECT_TRUE(f->Abre(path.c_str(), kLegacyRead | (b == Reader::kHandle ? TFicheroQJX::kHandle : 0)))
      << f->ErrorText().Text();
  return f;
}

// The lines of a text (CR LF ends, none empty).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

// Each encoding on each back end: the lines, the size of what is read, and a return
// to the start (as the waypoint reader does after its first line).
TEST(FicheroLegacy, ReadsTheContentByTheRuleOnEveryBackend) {
  if (!testenv::HaveTool("iconv")) MISSING_REFERENCE() << "iconv";
  const std::string latin = kLatin + "\r\n" + kLatin + " ; comment\r\n";
  const std::string cyrillic = kCyrillic + "\r\nline two\r\n";
  // A character cut by the first piece of the pass, in a file that is UTF-8 whole.
  std::string straddling(65535, 'a');
  straddling += kCyrillic + "\r\n";
  // UTF-8 all along but one byte at the end: the content is decoded whole, the
  // earlier sequences as the 1252 characters their bytes are.
  std::string late_byte = kLatin + "\r\n" + std::string(70000, 'b') + "\r\n\xE9";
  const std::string fills = std::string(65534, 'e') + "\r\n";
  const std::string fills_1252 = "\xE9" + std::string(65533, 'e') + "\r\n";
  std::string long_line(65534, 'c');
  long_line += "\xE9\xC3\xA9\xBA" + std::string(70000, 'd') + "\r\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* code_page;
    std::string text;  // what the file holds, in UTF-8
  } cases[] = {
      {"ascii", "one\r\ntwo\r\n", "1252", "one\r\ntwo\r\n"},
      {"1252", Iconv("UTF-8", "CP1252", latin), "1252", latin},
      {"1251", Iconv("UTF-8", "CP1251", cyrillic), "1251", cyrillic},
      {"utf-8", latin + kOthers, "1252", latin + kOthers},
      {"utf-8 with 1251 set", kCyrillic + kOthers, "1251", kCyrillic + kOthers},
      {"utf-8 across the pieces", straddling, "1252", straddling},
      {"1252 late", late_byte, "1252", Iconv("CP1252", "UTF-8", late_byte)},
      {"1252, a line across the pieces", long_line, "1252", Iconv("CP1252", "UTF-8", long_line)},
      // A file that fits the read buffer is read whole at the open, one byte
      // more is not: both ways give the same text.
      {"empty", "", "1252", ""},
      {"ascii filling the buffer", fills, "1252", fills},
      {"ascii a byte over the buffer", fills + "f", "1252", fills + "f"},
      {"1252 filling the buffer", fills_1252, "1252", Iconv("CP1252", "UTF-8", fills_1252)},
      {"1252 a byte over the buffer", fills_1252 + "f", "1252", Iconv("CP1252", "UTF-8", fills_1252 + "f")},
  };
  for (const auto& c : cases) {
    testenv::LegacyCodePageFor page(c.code_page);
    for (Reader b : {Reader::kStream, Reader::kHandle, Reader::kMemory}) {
      SCOPED_TRACE(std::string(c.name) + " backend " + std::to_string(static_cast<int>(b)));
      auto f = OpenLegacy(b, c.bytes, Scratch("legacy_read.txt"));
      DString line;
      f->ReadLine(line);
      ASSERT_TRUE(f->Seek(0));
      std::string all;
      ASSERT_TRUE(f->ReadAll(all));
      EXPECT_EQ(all, c.text);
      EXPECT_EQ(f->Size(), static_cast<int64_t>(c.text.size()));
      ASSERT_TRUE(f->Seek(0));
      std::vector<std::string> read;
      for (f->ReadLine(line); !line.IsEmpty(); f->ReadLine(line)) read.push_back(line.Text());
      std::vector<std::string> expected = Lines(c.text);
      // Comments go, and lines are kept to their default longest.
      for (std::string& l : expected) l = l.substr(0, std::min<size_t>(l.find(" ; "), TFicheroQJX::kDefaultLineMax - 1));
      EXPECT_EQ(read, expected);
      EXPECT_FALSE(f->HasError());
    }
  }
}

// A decoded file larger than the read buffer is decoded a piece at a time as
// the reading reaches it: every position reached by Seek, forwards and back,
// across the pieces and at the end, reads what iconv's decoding of the whole
// holds there, and Tell counts decoded bytes. In 1252 and in 1251 (converted
// through iconv, not counted).
TEST(FicheroLegacy, ADecodedFileIsReadAtAnyPositionAcrossItsPieces) {
  if (!testenv::HaveTool("iconv")) MISSING_REFERENCE() << "iconv";
  for (const char* page_name : {"1252", "1251"}) {
    testenv::LegacyCodePageFor page(page_name);
    const bool latin = std::string(page_name) == "1252";
    std::string text;
    for (int i = 0; i < 30000; ++i) text += (i % 2 ? (latin ? kLatin : kCyrillic) : std::to_string(i)) + "\r\n";
    const std::string bytes = Iconv("UTF-8", latin ? "CP1252" : "CP1251", text);
    ASSERT_GT(bytes.size(), 4u * 65536);
    for (Reader b : {Reader::kStream, Reader::kHandle}) {
      SCOPED_TRACE(std::string(page_name) + " backend " + std::to_string(static_cast<int>(b)));
      auto f = OpenLegacy(b, bytes, Scratch("legacy_pieces.txt"));
      ASSERT_EQ(f->Size(), static_cast<int64_t>(text.size()));
      const int64_t n = f->Size();
      for (int64_t pos : {n - 5, int64_t{0}, n / 2, int64_t{65530}, n / 3 + 1, n - 40, int64_t{7}, n}) {
        ASSERT_TRUE(f->Seek(pos)) << pos;
        const size_t want = static_cast<size_t>(std::min<int64_t>(40, n - pos));
        std::string got(want, '\0');
        ASSERT_TRUE(f->ReadBlock(got.data(), static_cast<int64_t>(want))) << pos;
        EXPECT_EQ(got, text.substr(static_cast<size_t>(pos), want)) << pos;
        EXPECT_EQ(f->Tell(), pos + static_cast<int64_t>(want));
      }
      EXPECT_FALSE(f->Seek(n + 1));
      char byte;
      EXPECT_TRUE(f->ReadAtDirect(n / 2, &byte, 1));
      EXPECT_EQ(byte, text[static_cast<size_t>(n / 2)]);
      EXPECT_EQ(f->Tell(), n);  // where the last read left it
      EXPECT_FALSE(f->HasError());
    }
  }
}

// A decoded file changed on disk while it is read: the pieces not yet read no
// longer decode to what the open counted, and the reading says so rather than
// serve a text of other positions.
TEST(FicheroLegacy, ADecodedFileChangedWhileReadIsAnError) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "caf\xE9 " + std::to_string(i) + "\r\n";
  const std::string path = Scratch("legacy_changed.txt");
  auto f = OpenLegacy(Reader::kStream, bytes, path);
  std::string changed = bytes;
  std::replace(changed.begin(), changed.end(), 'c', '\xE7');  // each grows by a byte decoded
  WriteBytes(path, changed);
  std::string all;
  EXPECT_FALSE(f->ReadAll(all));
  EXPECT_TRUE(f->HasError());
}

// The content is what the file held at the open, small or large, read as it
// is or decoded: what is appended while it is open is not read.
TEST(FicheroLegacy, BytesAppendedAfterTheOpenAreNotRead) {
  const std::string big = std::string(70000, 'g') + "\r\n";
  for (const std::string& held : {std::string("one\r\ntwo\r\n"), std::string("caf\xE9\r\n"), big}) {
    for (Reader b : {Reader::kStream, Reader::kHandle}) {
      SCOPED_TRACE(std::to_string(held.size()) + " bytes, backend " + std::to_string(static_cast<int>(b)));
      const std::string path = Scratch("legacy_grows.txt");
      auto f = OpenLegacy(b, held, path);
      WriteBytes(path, held + "appended\r\n");
      const std::string expected = held.find('\xE9') != std::string::npos ? "caf\xC3\xA9\r\n" : held;
      std::string all;
      ASSERT_TRUE(f->ReadAll(all));
      EXPECT_EQ(all, expected);
      EXPECT_EQ(f->Size(), static_cast<int64_t>(expected.size()));
      EXPECT_TRUE(f->Seek(0));
      DString line;
      std::string last;
      for (f->ReadLine(line); !line.IsEmpty(); f->ReadLine(line)) last = line.Text();
      EXPECT_NE(last, "appended");
    }
  }
}

// A member of a map package (its content at an offset of the package) is read by
// the same rule.
TEST(FicheroLegacy, PackageMembersReadByTheRule) {
  const std::string package = Scratch("legacy.zmap");
  ASSERT_TRUE(RunFixtureScript("zmap '" + package + "' end"));
  TFicheroQJX a;
  ASSERT_TRUE(a.Abre((package + "/a.txt").c_str(), kLegacyRead));
  std::string all;
  ASSERT_TRUE(a.ReadAll(all));
  EXPECT_EQ(all, "first line\r\n2 3 4\r\nlast");
  ASSERT_TRUE(a.Seek(6));
  DString line;
  a.ReadLine(line);
  EXPECT_STREQ(line.Text(), "line");
}

// A code page the system does not know refuses only the files that need it, with
// a text that names the setting.
TEST(FicheroLegacy, AnUnknownCodePageRefusesOnlyTheFilesThatNeedIt) {
  testenv::LegacyCodePageFor page("no-such-code-page");
  const std::string utf8 = Scratch("legacy_utf8.txt"), legacy = Scratch("legacy_1252.txt");
  WriteBytes(utf8, kLatin);
  WriteBytes(legacy, "Caf\xE9");
  TFicheroQJX f;
  EXPECT_TRUE(f.Abre(utf8.c_str(), kLegacyRead));
  f.Close();
  EXPECT_FALSE(f.Abre(legacy.c_str(), kLegacyRead));
  EXPECT_NE(std::string(f.ErrorText().Text()).find("Legacy_Code_Page"), std::string::npos) << f.ErrorText().Text();
  const std::string bytes = "Caf\xE9";
  TFicheroQJXdatos m(kLegacyRead, bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_TRUE(m.HasError());
  EXPECT_EQ(m.Size(), 0);
  // Writing needs no code page it cannot have: the text stays UTF-8.
  ASSERT_TRUE(f.Abre(legacy.c_str(), kLegacySave));
  f.WriteBlock(kLatin.data(), static_cast<int64_t>(kLatin.size()));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadBytes(legacy), kLatin);
}

// What is written, by the code page set: the legacy bytes when every character
// fits and they cannot be taken for UTF-8, else the UTF-8 as given; through the
// temporary file of the safe save; and it reads back as it was.
TEST(FicheroLegacy, WritesTheLegacyCodePageWhenEveryCharacterFits) {
  if (!testenv::HaveTool("iconv")) MISSING_REFERENCE() << "iconv";
  // Two 1252 characters whose bytes would be the UTF-8 of one other.
  const std::string lookalike = "\xC3\x83\xC2\xA9";
  const std::string long_text = std::string(200000, 'x') + kLatin;
  // A line longer than the pieces the text is converted in, one cut in two by them.
  std::string across(65535, 'x');
  across += "\xC3\xA9" + kLatin;
  const struct {
    const char* name;
    std::string text;
    const char* code_page;
    std::string bytes;
  } cases[] = {
      {"ascii", "plain text", "1252", "plain text"},
      {"1252", kLatin, "1252", Iconv("UTF-8", "CP1252", kLatin)},
      {"1251", kCyrillic, "1251", Iconv("UTF-8", "CP1251", kCyrillic)},
      {"cyrillic with 1252 set", kCyrillic, "1252", kCyrillic},
      {"latin with 1251 set", kLatin, "1251", kLatin},
      {"other scripts", kLatin + kOthers, "1252", kLatin + kOthers},
      {"lookalike", lookalike, "1252", lookalike},
      {"long", long_text, "1252", Iconv("UTF-8", "CP1252", long_text)},
      {"a character across the pieces", across, "1252", Iconv("UTF-8", "CP1252", across)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::LegacyCodePageFor page(c.code_page);
    const std::string path = Scratch("legacy_write.txt");
    WriteBytes(path, "old");
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), kLegacySave));
    f.SetSeparator(0);
    // In pieces, the last one cutting a character, through the buffer and past it.
    const size_t half = c.text.size() / 2 + 1;
    f.WriteText(c.text.substr(0, half).c_str());
    f.WriteBlock(c.text.data() + half, static_cast<int64_t>(c.text.size() - half));
    EXPECT_EQ(ReadBytes(path), "old");
    ASSERT_TRUE(f.Close()) << f.ErrorText().Text();
    EXPECT_EQ(ReadBytes(path), c.bytes);
    EXPECT_FALSE(Exists(path + ".$$$"));
    ASSERT_TRUE(f.Abre(path.c_str(), kLegacyRead));
    std::string back;
    ASSERT_TRUE(f.ReadAll(back));
    EXPECT_EQ(back, c.text);
  }
}

// A save given up after non-ASCII text leaves the file as it was.
TEST(FicheroLegacy, AnAbandonedSaveLeavesTheFile) {
  const std::string path = Scratch("legacy_abandon.txt");
  WriteBytes(path, "Caf\xE9 old");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), kLegacySave));
  f.WriteText(kLatin.c_str());
  f.AbandonSave();
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(ReadBytes(path), "Caf\xE9 old");
  EXPECT_FALSE(Exists(path + ".$$$"));
}

// Appending keeps a file in one encoding: the bytes equal one full write of the
// whole text by the rule.
TEST(FicheroLegacy, AppendingKeepsTheFileInOneEncoding) {
  const std::string degree = "\xC2\xBA";  // in 1252: 0xBA
  const struct {
    const char* name;
    std::string before;  // the file's bytes; "-" for no file
    std::string text;    // appended, UTF-8
    std::string after;
  } cases[] = {
      {"no file", "-", "41" + degree, "41\xBA"},
      {"ascii file", "a\r\n", "41" + degree, "a\r\n41\xBA"},
      {"legacy file", "1\xBA\r\n", "2" + degree, "1\xBA\r\n2\xBA"},
      {"legacy file, a character 1252 lacks", "1\xBA\r\n", kCyrillic, "1" + degree + "\r\n" + kCyrillic},
      {"utf-8 file", kCyrillic + "\r\n", "2" + degree, kCyrillic + "\r\n2" + degree},
      {"ascii text to a legacy file", "1\xBA\r\n", "plain", "1\xBA\r\nplain"},
      {"ascii file, a character 1252 lacks", "a", kCyrillic, "a" + kCyrillic},
  };
  testenv::LegacyCodePageFor page("1252");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Scratch("legacy_append.txt");
    std::remove(path.c_str());
    if (c.before != "-") WriteBytes(path, c.before);
    DString error;
    ASSERT_TRUE(AppendLegacyText(path.c_str(), c.text, error)) << error.Text();
    EXPECT_EQ(ReadBytes(path), c.after);
    EXPECT_FALSE(Exists(path + ".$$$"));
  }
}
