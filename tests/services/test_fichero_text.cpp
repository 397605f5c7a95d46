// Text mode of the data file class: lines, fields, comments, line numbers and
// the text writers, through the stream and handle back ends and memory files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "core/temps.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::ReadBytes;
using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

// Runs the text mode of TFicheroQJX over small inputs and compares each line, field or number with
// the expected one. OpenText hides where the bytes come from, so the same expectations can be
// repeated for a stream, a handle and a memory block, while behaviour tested once uses the stream
// alone. Readers share one position in the input, so the order of the calls within a test is part
// of what it checks. The writer tests compare the bytes on disk after Close, and one reads them
// back through the typed readers.
enum class Backend { kStream, kHandle, kMemory };

// Opens bytes for text reading through one back end (files go to the scratch folder).
std::unique_ptr<TFicheroQJX> OpenText(Backend b, const std::string& bytes, const std::string& name) {
  if (b == Backend::kMemory) {
    auto* copy = new std::string(bytes);  // outlives the reader: freed by the deleter below
    // The base takes the data pointer in its constructor, before owned is set, so the string must
    // already exist on the heap at a fixed address. It is freed with the reader, which is handed
    // out as a TFicheroQJX pointer and so relies on that class having a virtual destructor.
    struct Mem : TFicheroQJXdatos {
      Mem(std::string* s) : TFicheroQJXdatos(TFicheroQJX::kRead | TFicheroQJX::kText, s->data(),
                                             static_cast<int64_t>(s->size())),
                            owned(s) {}
      std::unique_ptr<std::string> owned;
    };
    return std::make_unique<Mem>(copy);
  }
  const std::string path = Scratch(name);
  WriteBytes(path, bytes);
  auto f = std::make_unique<TFicheroQJX>();
  const int flags = TFicheroQJX::kRead | TFicheroQJX::kText |
                    (b == Backend::kHandle ? TFicheroQJX::kHandle : 0);
  // ASSERT_TRUE can't be used in a function that returns a value, so after a failed open the
  // caller still gets the closed object.
  EXPECT_TRUE(f->Abre(path.c_str(), flags));
  return f;
}

const Backend kAllBackends[] = {Backend::kStream, Backend::kHandle, Backend::kMemory};

// bytes is a std::string because one case holds a NUL. Line numbers start at 0 and count physical
// lines, including those ReadLine skips.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::pair<int, std::string>> lines;  // ReadLine's number and text
};

std::vector<LineCase> LineCases() {
  // Longer than ReadLine's default maximum: 19999 characters are kept, the rest is dropped, and
  // the next line still gets number 1.
  const std::string longLine(25000, 'x');
  return {
      {"crlf", "one\r\ntwo\r\nthree\r\n", {{0, "one"}, {1, "two"}, {2, "three"}}},
      {"lf_no_final_end", "one\ntwo\nthree", {{0, "one"}, {1, "two"}, {2, "three"}}},
      {"cr", "one\rtwo\rthree\r", {{0, "one"}, {1, "two"}, {2, "three"}}},
      {"comments_void_quotes",
       "\r\n\r\n  value ; comment\r\n; only a comment\r\nVOID\r\n\"a b\" c\t \r\n",
       {{2, "value"}, {4, ""}, {5, "\"a b\" c"}}},
      {"byte_ff_is_a_character", "caf\xff\r\n\xff\xfe\nend", {{0, "caf\xff"}, {1, "\xff\xfe"}, {2, "end"}}},
      {"nul_ends_content", std::string("ab\0cd\nx", 7), {{0, "ab"}, {0, "cd"}, {1, "x"}}},
      {"long_line", longLine + "\r\nnext\r\n", {{0, std::string(19999, 'x')}, {1, "next"}}},
      {"blank_and_tab_lines", " \t \n\t\n  \r\nz", {{3, "z"}}},
  };
}

TEST(FicheroText, ReadLineRulesOnEveryBackend) {
  for (const LineCase& c : LineCases()) {
    for (Backend b : kAllBackends) {
      SCOPED_TRACE(std::string(c.name) + " backend " + std::to_string(static_cast<int>(b)));
      auto f = OpenText(b, c.bytes, std::string("lines_") + c.name);
      DString line;
      for (const auto& [number, text] : c.lines) {
        EXPECT_EQ(f->ReadLine(line), number);
        EXPECT_EQ(std::string(line.Text()), text);
      }
      // The number is not checked here; at the end of the input only the empty text matters.
      f->ReadLine(line);
      EXPECT_TRUE(line.IsEmpty()) << "after the last line: " << line.Text();
    }
  }
}

TEST(FicheroText, ShortMaximumDropsTheRestOfTheLine) {
  auto f = OpenText(Backend::kStream, "abcdefgh ; c\r\nnext\r\n", "maxline");
  DString line;
  // The maximum counts the terminator, so 4 leaves room for "abc". The rest of the line is
  // consumed, and the next call starts at "next", not at "d".
  f->ReadLine(line, 4);
  EXPECT_STREQ(line.Text(), "abc");
  f->ReadLine(line, 4);
  EXPECT_STREQ(line.Text(), "nex");
}

TEST(FicheroText, FieldsKeepTheirSeparatorsAndQuotes) {
  for (Backend b : kAllBackends) {
    auto f = OpenText(b, "  12 -7\t\"quoted field\"  3.5 ; comment\r\n\"last\"\r\n", "fields");
    DString field;
    // Leading blanks are dropped, but those after a field stay with it. "3.5" has none, since the
    // blank before a comment goes with the comment.
    const char* expected[] = {"12 ", "-7\t", "\"quoted field\"  ", "3.5", "\"last\""};
    for (const char* e : expected) {
      f->get_dato_texto(field);
      EXPECT_STREQ(field.Text(), e);
    }
    f->get_dato_texto(field);
    EXPECT_TRUE(field.IsEmpty());
  }
}

TEST(FicheroText, TypedReadersCountTheLineOnce) {
  auto f = OpenText(Backend::kStream, "1 2 3\n40 -5 6.25 0 7\n", "typed");
  int32_t a = 0, b = 0, c = 0;
  f->ReadInt32(a).ReadInt32(b).ReadInt32(c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  // Three fields from one line count it once; the counter reaches 2 only when the second line is
  // read.
  EXPECT_EQ(f->LineCounter(), 1);
  int16_t s = 0;
  long l = 0;
  double d = 0;
  // Starts true so that reading the 0 visibly changes it, as 99 does for the read past the end
  // below.
  bool flag = true;
  uint32_t u = 0;
  f->ReadShort(s).ReadLong(l).ReadDouble(d).ReadBool(flag).ReadUInt32(u);
  EXPECT_EQ(s, 40);
  EXPECT_EQ(l, -5);
  EXPECT_DOUBLE_EQ(d, 6.25);
  EXPECT_FALSE(flag);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(f->LineCounter(), 2);
  int32_t past = 99;
  f->ReadInt32(past);  // the end of input reads as an empty field
  EXPECT_EQ(past, 0);
}

TEST(FicheroText, RawLinesKeepEmptyLinesAndPairTheLineEnds) {
  for (Backend b : kAllBackends) {
    // Both "\r\n" and "\n\r" are one line end. If "\n\r" counted as two, an empty line would
    // appear between "b" and "c". Raw lines also keep the ";x" that ReadLine would cut as a
    // comment.
    auto f = OpenText(b, "a\r\n\r\nb\n\rc\rd ;x", "raw");
    const char* expected[] = {"a", "", "b", "c", "d ;x"};
    DString line;
    for (const char* e : expected) {
      f->ReadRawLine(line);
      EXPECT_STREQ(line.Text(), e);
    }
  }
}

TEST(FicheroText, CharactersPushBackAndReadUntil) {
  auto f = OpenText(Backend::kStream, "key=value;rest\n   x", "chars");
  DString key;
  // The '=' is consumed but not stored, so the next read starts at "value".
  EXPECT_TRUE(f->ReadUntil(key, '='));
  EXPECT_STREQ(key.Text(), "key");
  DString value;
  char found = 0;
  EXPECT_TRUE(f->ReadUntilOneOf(value, ";\n", found));
  EXPECT_EQ(found, ';');
  EXPECT_STREQ(value.Text(), "value");
  f->PushBack("again ");
  // Pushed back last, so it comes out first, ahead of "again ".
  f->UngetChar('>');
  EXPECT_EQ(f->GetChar(), '>');
  DString line;
  f->ReadLine(line);  // pushed-back text is the line, as it stands
  EXPECT_STREQ(line.Text(), "again ");
  // The pushed-back text did not merge with the input: "rest" is still there as a line of its own.
  f->ReadLine(line);
  EXPECT_STREQ(line.Text(), "rest");
  f->SkipCharsOf(" \n");
  EXPECT_EQ(f->GetChar(), 'x');
  EXPECT_EQ(f->GetChar(), -1);
}

TEST(FicheroText, WritersProduceTheDocumentedText) {
  const std::string path = Scratch("written.txt");
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
    // Reals are written with one decimal, so 3.14159 becomes "3.1" and 2.75 becomes "2.8". The two
    // large integers don't fit in a signed 32-bit value and would show a narrowing.
    f.WriteInt(5).WriteDouble(3.14159).WriteFloat(2.75f).WriteInt64(5000000000LL);
    f.WriteUInt(4000000000u).WriteBool(true).WriteChar('x').WriteShort(-3).WriteLong(-70000);
    f.WriteText("abc").Printf("%s=%d", "k", 7);
    f.WriteTemps(TTemps(2005, 12, 25, 13, 45, 7));
    // Turns the separator off; otherwise a space would follow the line end and the long text.
    f.SetSeparator(0);
    // 3000 characters check that Printf does not cut its output at a short buffer.
    f.WriteText("\r\n").Printf("%s", std::string(3000, 'p').c_str());
    EXPECT_TRUE(f.Close());
  }
  EXPECT_EQ(ReadBytes(path),
            "5 3.1 2.8 5000000000 4000000000 1 x -3 -70000 abc k=7 25-DEC-05 13:45:07 \r\n" +
                std::string(3000, 'p'));

  TFicheroQJX r;
  ASSERT_TRUE(r.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  int32_t i = 0;
  double d = 0;
  float fl = 0;
  int64_t big = 0;
  uint32_t u = 0;
  bool b = false;
  DString x;
  int16_t s = 0;
  long l = 0;
  DString text, printed;
  TTemps t;
  // The readers must follow the order of the writers, since the file holds no types. The reals
  // come back as 3.1 and 2.8, because the rounding is not undone.
  r.ReadInt32(i).ReadDouble(d).ReadFloat(fl).ReadInt64(big).ReadUInt32(u).ReadBool(b);
  r.ReadString(x).ReadShort(s).ReadLong(l).ReadString(text).ReadString(printed).ReadTemps(t);
  EXPECT_EQ(i, 5);
  EXPECT_DOUBLE_EQ(d, 3.1);
  EXPECT_FLOAT_EQ(fl, 2.8f);
  EXPECT_EQ(big, 5000000000LL);
  EXPECT_EQ(u, 4000000000u);
  EXPECT_TRUE(b);
  EXPECT_STREQ(x.Text(), "x ");
  EXPECT_EQ(s, -3);
  EXPECT_EQ(l, -70000);
  EXPECT_STREQ(text.Text(), "abc ");
  EXPECT_STREQ(printed.Text(), "k=7 ");
  EXPECT_TRUE(t.Equals(TTemps(2005, 12, 25, 13, 45, 7))) << qjxtest::TimeText(t);
  EXPECT_FALSE(r.HasError()) << r.ErrorText().Text();
}

TEST(FicheroText, OpeningRules) {
  const std::string path = Scratch("rules.txt");
  WriteBytes(path, "x\n");
  TFicheroQJX f;
  // Contradictory or missing access flags throw, while a file that can't be opened only makes Abre
  // return false.
  EXPECT_THROW(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kWrite | TFicheroQJX::kText),
               TXErrorFatal);
  EXPECT_THROW(f.Abre(path.c_str(), TFicheroQJX::kAppend | TFicheroQJX::kRead), TXErrorFatal);
  EXPECT_THROW(f.Abre(path.c_str(), TFicheroQJX::kText), TXErrorFatal);
  EXPECT_FALSE(f.Esta_Abierto());
  EXPECT_FALSE(f.Abre(Scratch("missing.txt").c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  // Opening an object that is already open is refused, even with the same path and flags.
  EXPECT_FALSE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  f.Close();
  // A failed open leaves the object reusable.
  EXPECT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
  DString field;
  EXPECT_THROW(f.get_dato_texto(field), TXErrorFatal);
  // A constructor has no result to return, so the missing file that gave false above throws here.
  EXPECT_THROW(TFicheroQJX(Scratch("missing.txt").c_str(), TFicheroQJX::kRead), TXErrorFatal);
}

TEST(FicheroText, AppendWritesAtTheEnd) {
  const std::string path = Scratch("append.txt");
  WriteBytes(path, "old\n");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kAppend | TFicheroQJX::kText));
  f.SetSeparator(0);
  // Must have no effect on an append: if the write followed the seek, "new\n" would overwrite
  // "old\n".
  f.Seek(0);
  f.WriteText("new\n");
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadBytes(path), "old\nnew\n");
}

}  // namespace
