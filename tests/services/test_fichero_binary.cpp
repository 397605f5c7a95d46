// Binary mode of the data file class, against files written by an independent
// Python (struct) script; positions, blocks with a progress monitor, and the
// limits that keep damaged files from driving huge allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/temps.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "services/monitor.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::ReadBytes;
using qjxtest::RunFixtureScript;
using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

// The values the script writes, in its order; the string widths go with the texts.
struct Golden {
  char c = 'A';
  bool b = true;
  int16_t s = -12345;
  // The integers lie close to the limits of their types, so a wrong width or a lost sign shows up.
  // 4000000000, for instance, does not fit a signed 32-bit integer.
  int32_t i = -2000000000;
  uint32_t u = 4000000000u;
  long l = -7;
  int64_t big = -9000000000000000000LL;
  // The float and the double can be held exactly in binary, which allows them to be compared with
  // plain equality.
  float f = 3.25f;
  double d = -1.2345678e13;
  // Each pair holds the size of the length field in bytes and the text behind it. The accented
  // text has 9 letters but 11 bytes in UTF-8.
  std::vector<std::pair<int, std::string>> texts = {
      {2, ""}, {2, "hello \xC3\xA9t\xC3\xA9"}, {1, "abc"}, {4, "wide text"}};
  // The constructor takes the year first, whereas the stored record begins with the day.
  TTemps t = TTemps(2005, 12, 25, 13, 45, 7);
  // The constructor is given whole seconds, so the fraction is set afterwards. 7.5 is exact in a
  // float and survives the round trip.
  Golden() { t.seconds = 7.5f; }
};

// The order of the calls is the file format: it has to match the fixture script and ExpectGolden
// step by step, since nothing in the file marks where a field begins.
void WriteGolden(TFicheroQJX& f) {
  const Golden g;
  f.WriteChar(g.c).WriteBool(g.b).WriteShort(g.s).WriteInt(g.i).WriteUInt(g.u).WriteLong(g.l);
  f.WriteInt64(g.big).WriteFloat(g.f).WriteDouble(g.d);
  for (const auto& [width, text] : g.texts) {
    // The width is a state of the file object and holds until it is changed, so it is set before
    // each text here and again when reading.
    f.SetStringLengthWidth(width);
    f.WriteText(text.c_str());
  }
  f.WriteTemps(g.t);
}

void ExpectGolden(TFicheroQJX& f) {
  const Golden g;
  // The targets start with values that differ from the expected ones, so a read that leaves its
  // target alone cannot pass.
  char c = 0;
  bool b = false;
  int16_t s = 0;
  int32_t i = 0;
  uint32_t u = 0;
  long l = 0;
  int64_t big = 0;
  float fl = 0;
  double d = 0;
  f.ReadChar(c).ReadBool(b).ReadShort(s).ReadInt32(i).ReadUInt32(u).ReadLong(l).ReadInt64(big);
  f.ReadFloat(fl).ReadDouble(d);
  EXPECT_EQ(c, g.c);
  EXPECT_EQ(b, g.b);
  EXPECT_EQ(s, g.s);
  EXPECT_EQ(i, g.i);
  EXPECT_EQ(u, g.u);
  EXPECT_EQ(l, g.l);
  EXPECT_EQ(big, g.big);
  EXPECT_EQ(fl, g.f);
  EXPECT_EQ(d, g.d);
  for (const auto& [width, text] : g.texts) {
    f.SetStringLengthWidth(width);
    // One of the texts is empty. Starting from a filled string shows that reading it really
    // replaces the contents.
    DString got("untouched");
    f.ReadString(got);
    EXPECT_EQ(std::string(got.Text()), text) << "width " << width;
  }
  TTemps t;
  f.ReadTemps(t);
  EXPECT_TRUE(t.Equals(g.t)) << qjxtest::TimeText(t);
  // One check after the whole chain is enough, because an error in any of the reads above remains
  // set.
  EXPECT_FALSE(f.HasError()) << f.ErrorText().Text();
  // Ending exactly at the size proves that no field was read too short and nothing is left over.
  EXPECT_EQ(f.Tell(), f.Size());
}

TEST(FicheroBinary, ReadsWhatPythonWroteFieldByField) {
  const std::string path = Scratch("golden.bin");
  ASSERT_TRUE(RunFixtureScript("binary '" + path + "'"));
  // The same reads run once through the stream and once through the handle, and below a third time
  // on a copy of the bytes in memory.
  for (int extra : {0, TFicheroQJX::kHandle}) {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | extra));
    ExpectGolden(f);
  }
  const std::string bytes = ReadBytes(path);
  TFicheroQJXdatos m(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(), static_cast<int64_t>(bytes.size()));
  ExpectGolden(m);
}

TEST(FicheroBinary, WritesTheSameBytesAsPython) {
  const std::string reference = Scratch("golden_ref.bin");
  ASSERT_TRUE(RunFixtureScript("binary '" + reference + "'"));
  const std::string ours = Scratch("golden_ours.bin");
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(ours.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
    WriteGolden(f);
    // The file has to be closed before its bytes are compared, since written data may still lie in
    // the buffer. The result of Close tells whether everything went out.
    EXPECT_TRUE(f.Close());
  }
  EXPECT_EQ(ReadBytes(ours), ReadBytes(reference));

  TFicheroQJXdatos m(TFicheroQJX::kWrite | TFicheroQJX::kBinary, 0);
  WriteGolden(m);
  int64_t n = 0;
  // Detaching passes the ownership of the buffer to the caller, who has to release it with
  // std::free, and n receives the number of bytes used.
  char* data = m.DetachBuffer(n);
  // The length is given explicitly because the data contains zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(std::string(data, static_cast<size_t>(n)), ReadBytes(reference));
  std::free(data);
}

TEST(FicheroBinary, ShortReadsLeaveTheTargetAndReportTheEnd) {
  const std::string path = Scratch("short.bin");
  WriteBytes(path, std::string("\x01\x02\x03", 3));
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  // Three bytes cannot fill a 32-bit integer. The target must keep its 77 and not receive the
  // bytes that were there.
  int32_t v = 77;
  f.ReadInt32(v);
  EXPECT_EQ(v, 77);
  EXPECT_TRUE(f.HasError());
  EXPECT_TRUE(f.Eof());  // the stream reports the end once a read hit it
}

TEST(FicheroBinary, DamagedLengthsFailWithoutHugeAllocations) {
  struct Case {
    int width;
    std::string bytes;
  };
  // The length counts the text without its closing NUL. The third row claims 5 and has just 5
  // bytes left, one too few for text and NUL; the last claims 9 with 3 there. The literals are
  // split because a hex escape would otherwise swallow the letters a to f that follow it.
  const Case cases[] = {
      {4, std::string("\xff\xff\xff\x7f", 4) + "abc"},  // 2 GB claimed, 3 bytes there
      {4, std::string("\xff\xff\xff\xff", 4)},          // 4 GB claimed
      {2, std::string("\x05\x00" "abcde", 7)},          // the NUL is missing
      {1, std::string("\x09" "abc", 4)},
  };
  for (const Case& c : cases) {
    for (int extra : {0, TFicheroQJX::kHandle}) {
      const std::string path = Scratch("damaged.bin");
      WriteBytes(path, c.bytes);
      TFicheroQJX f;
      ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | extra));
      f.SetStringLengthWidth(c.width);
      // A text from before the call must survive a refused read, both on the stream and on the
      // handle.
      DString s("kept");
      f.ReadString(s);
      EXPECT_STREQ(s.Text(), "kept");
      EXPECT_TRUE(f.HasError());
      EXPECT_FALSE(f.ErrorText().IsEmpty());
    }
  }
}

// The 28-byte time record: a word for the type, day, month, year, hour, minute
// (int32 each) and the seconds as a float, little-endian.
std::string TimeRecord(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute, float seconds) {
  // The first four bytes, the type word, stay zero. The integers follow at offsets 4 to 20 and the
  // seconds at 24.
  std::string r(28, '\0');
  const int32_t fields[] = {day, month, year, hour, minute};
  // Shifting writes the low byte first on any machine. The year is field 2 and starts at offset
  // 12, so 2005, or 0x7D5, becomes D5 07 00 00. The cast to unsigned makes -1 four FF bytes.
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b) r[4 + 4 * i + b] = static_cast<char>((static_cast<uint32_t>(fields[i]) >> (8 * b)) & 0xFF);
  uint32_t bits;
  // Copying the bit pattern carries NaN and infinity over unchanged, and the bad rows below depend
  // on that.
  std::memcpy(&bits, &seconds, 4);
  for (int b = 0; b < 4; ++b) r[24 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  return r;
}

// Every field of a stored time is checked: a damaged record is an error and
// leaves the target as it was; unset times and times without a date still read.
TEST(FicheroBinary, ReadTempsRefusesWhatTTempsCannotHold) {
  const struct {
    const char* what;
    std::string record;
    bool good;
  } cases[] = {
      {"a time", TimeRecord(25, 12, 2005, 13, 45, 7.5f), true},
      {"unset", TimeRecord(0, 0, 0, 0, 0, 0.f), true},
      {"a time without a date", TimeRecord(0, 0, 0, 1, 2, 3.f), true},
      {"seconds not a number", TimeRecord(1, 1, 2000, 0, 0, std::nanf("")), false},
      {"infinite seconds", TimeRecord(1, 1, 2000, 0, 0, HUGE_VALF), false},
      {"60 seconds", TimeRecord(1, 1, 2000, 0, 0, 60.f), false},
      {"month 13", TimeRecord(1, 13, 2000, 0, 0, 0.f), false},
      {"day 32", TimeRecord(32, 1, 2000, 0, 0, 0.f), false},
      {"year 300000000", TimeRecord(1, 1, 300000000, 0, 0, 0.f), false},
      {"hour 24", TimeRecord(1, 1, 2000, 24, 0, 0.f), false},
      {"minute -1", TimeRecord(1, 1, 2000, 0, -1, 0.f), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFicheroQJXdatos m(TFicheroQJX::kRead | TFicheroQJX::kBinary, c.record.data(),
                       static_cast<int64_t>(c.record.size()));
    // The target starts as a valid time found in no record, so a partly filled target would differ
    // from the copy taken next.
    TTemps t(1999, 9, 9, 9, 9, 9);
    const TTemps before = t;
    m.ReadTemps(t);
    EXPECT_EQ(m.HasError(), !c.good);
    // For good records only the general validity is checked; the exact values are covered by the
    // golden file.
    if (c.good) EXPECT_TRUE(t.IsStorable());
    else EXPECT_TRUE(t.Equals(before)) << qjxtest::TimeText(t);
  }
}

TEST(FicheroBinary, TextsLongerThanTheirLengthFieldAreRefused) {
  const std::string path = Scratch("long_text.bin");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
  f.SetStringLengthWidth(1);
  // 255 is the largest length one byte can hold, so this text fits and the next, one byte longer,
  // must be refused instead of being stored with a length wrapped to 0.
  f.WriteText(std::string(255, 'a').c_str());
  EXPECT_FALSE(f.HasError());
  f.WriteText(std::string(256, 'a').c_str());
  EXPECT_TRUE(f.HasError());
  // Close reports the failed write even though the file itself can be closed, so a caller that
  // checks only Close still learns of it.
  EXPECT_FALSE(f.Close());
  // 65,536 bytes with the default 16-bit field.
  TFicheroQJXdatos m(TFicheroQJX::kWrite | TFicheroQJX::kBinary, 0);
  m.WriteText(std::string(65535, 'b').c_str());
  EXPECT_FALSE(m.HasError());
  m.WriteText(std::string(65536, 'b').c_str());
  EXPECT_TRUE(m.HasError());
  // The refused text leaves no bytes behind, not even its length field: only the first record is
  // there, with 2 bytes of length, 65535 of text and the NUL.
  EXPECT_EQ(m.Size(), 2 + 65535 + 1);
}

TEST(FicheroBinary, LeadingValueAndIntKeep) {
  const std::string path = Scratch("leading.bin");
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
    // WriteIntKeep writes the value like any integer and also remembers it as the leading value.
    f.WriteIntKeep(249).WriteInt(5);
    EXPECT_EQ(f.LeadingValue(), 249);
  }
  TFicheroQJX r;
  // With kLeadingInt the first integer is already consumed by opening, so the first explicit read
  // returns 5 and not 249.
  ASSERT_TRUE(r.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLeadingInt));
  EXPECT_EQ(r.LeadingValue(), 249);
  int32_t v = 0;
  r.ReadInt32(v);
  EXPECT_EQ(v, 5);
}

TEST(FicheroBinary, PositionsSkipReadAtAndShiftBytes) {
  const std::string path = Scratch("shift.bin");
  WriteBytes(path, "0123456789");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kUpdate | TFicheroQJX::kBinary));
  char buf[4] = {};
  // Unlike the direct read further down, ReadAt moves the position: it ends at 6 + 3 = 9, the
  // value Tell gives afterwards.
  ASSERT_TRUE(f.ReadAt(6, buf, 3));
  EXPECT_EQ(std::string(buf, 3), "678");
  // A direct read keeps the position; past the end it fails.
  ASSERT_TRUE(f.ReadAtDirect(1, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "1234");
  EXPECT_EQ(f.Tell(), 9);
  // Bytes 8 to 10 are asked for, but the last one is 9. A read that is only partly possible counts
  // as failed.
  EXPECT_FALSE(f.ReadAtDirect(8, buf, 3));
  f.Seek(2);
  f.Skip(3);
  EXPECT_EQ(f.Tell(), 5);
  // Move "56789" three bytes on: the file grows to 13 bytes.
  ASSERT_TRUE(f.ShiftBytes(5, 3, 2));
  f.Seek(0);
  std::string all;
  ASSERT_TRUE(f.ReadAll(all));
  EXPECT_EQ(all, std::string("0123456756789"));
  EXPECT_EQ(all.size(), 13u);
  // Source and target overlap in both shifts. Moving on, bytes 5 to 9 go to 8 to 12, so the tail
  // has to be copied first; moving back, 8 to 12 go to 4 to 8, so the front has to. The file keeps
  // its 13 bytes after the move back.
  ASSERT_TRUE(f.ShiftBytes(8, -4, 3));  // "56789" back to 4; the last 4 bytes zeroed
  f.Seek(0);
  ASSERT_TRUE(f.ReadAll(all));
  EXPECT_EQ(all, std::string("012356789\0\0\0\0", 13));
  ASSERT_TRUE(f.Close());
}

TEST(FicheroBinary, BlocksFollowTheMonitorAndStopOnCancel) {
  const std::string path = Scratch("monitor.bin");
  const std::string data(100000, 'm');
  WriteBytes(path, data);
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  TMonitorProc monitor;
  std::string got(data.size(), '\0');
  // In pieces of 30000 the transfer takes four steps, the last one of 10000 bytes. ReadBlock
  // itself sets the monitor's total.
  ASSERT_TRUE(f.ReadBlock(got.data(), static_cast<int64_t>(got.size()), &monitor, 30000));
  EXPECT_EQ(got, data);
  EXPECT_EQ(monitor.Position(), 100000);
  EXPECT_EQ(monitor.Total(), 100000);

  // A cancel of the parent reaches a transfer followed by a child range: the
  // read stops after the first piece.
  f.Seek(0);
  TMonitorProc parent;
  TMonitorProcHijo child(&parent, 1);
  parent.Cancel();
  EXPECT_FALSE(f.ReadBlock(got.data(), static_cast<int64_t>(got.size()), &child, 30000));
  // The position is 30000 and not 0 because the cancel takes effect only after a piece has been
  // read and reported.
  EXPECT_EQ(child.Position(), 30000);
}

TEST(FicheroBinary, SeeksBeyondFourGigabytes) {
  const std::string path = Scratch("sparse.bin");
  // 5 GiB lies above 2^32, so an offset cut to 32 bits would land at 1 GiB. The LL suffix keeps
  // the multiplication itself from overflowing int.
  const int64_t far = 5LL * 1024 * 1024 * 1024;
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kHandle));
    f.WriteInt(1);
    // Seeking past the end and writing there leaves a gap that reads as zeros. Where the file
    // system supports sparse files, the gap takes up hardly any disk space.
    ASSERT_TRUE(f.Seek(far));
    f.WriteInt64(0x1122334455667788LL);
    ASSERT_TRUE(f.Close());
  }
  for (int extra : {0, TFicheroQJX::kHandle}) {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | extra));
    EXPECT_EQ(f.Size(), far + 8);
    ASSERT_TRUE(f.Seek(far));
    EXPECT_EQ(f.Tell(), far);
    int64_t v = 0;
    f.ReadInt64(v);
    EXPECT_EQ(v, 0x1122334455667788LL);
    EXPECT_FALSE(f.HasError());
  }
  // The file counts as more than 5 GB, so it is not left in the scratch folder.
  std::remove(path.c_str());
}

TEST(FicheroBinary, HandleEofAtTheSizeStreamEofAfterARead) {
  const std::string path = Scratch("eof.bin");
  WriteBytes(path, "ab");
  TFicheroQJX h, s;
  ASSERT_TRUE(h.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kHandle));
  ASSERT_TRUE(s.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  char two[2];
  ASSERT_TRUE(h.ReadBlock(two, 2));
  ASSERT_TRUE(s.ReadBlock(two, 2));
  // Both objects have read the same two bytes. The handle compares its position with the size and
  // is at the end already, while the stream learns of it only when NextChar finds nothing.
  EXPECT_TRUE(h.Eof());
  EXPECT_FALSE(s.Eof());
  EXPECT_EQ(s.NextChar(), -1);
  EXPECT_TRUE(s.Eof());
  // Seeking clears the end state, so the stream can be read again.
  s.Seek(0);
  EXPECT_FALSE(s.Eof());
}

// Texts read one after another up to the last byte, in one buffer's fill and
// across many, then more appended by another writer while the file is open:
// the size seen at the open bounds no length and ends no handle early, and a
// length past what is there is still refused.
TEST(FicheroBinary, EndAndTextLengthsFollowAFileThatGrowsWhileRead) {
  // The braces build a string of two characters, the low and the high byte of the length;
  // parentheses would select the constructor that repeats a character. A high byte of zero
  // suffices, as the texts here have at most 9 characters.
  const auto record = [](const std::string& text) {
    return std::string{static_cast<char>(text.size()), '\0'} + text + '\0';
  };
  for (int count : {2, 10000}) {  // 10,000 records take two fills of the buffer
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += record("text " + std::to_string(i));
    for (int extra : {0, TFicheroQJX::kHandle}) {
      const std::string path = Scratch("grows.bin");
      WriteBytes(path, bytes);
      TFicheroQJX f;
      ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary | extra));
      DString s;
      for (int i = 0; i < count; ++i) {
        // The end must not be reported before any record, even when the buffer has been used up
        // and has to be filled again.
        EXPECT_FALSE(f.Eof()) << i;
        f.ReadString(s);
        ASSERT_STREQ(s.Text(), ("text " + std::to_string(i)).c_str());
      }
      EXPECT_FALSE(f.HasError());
      EXPECT_EQ(f.Size(), static_cast<int64_t>(bytes.size()));
      if (extra) EXPECT_TRUE(f.Eof());  // right at the last byte
      {
        // The second writer is closed at the end of this block, so its bytes are in the file
        // before the next read.
        std::ofstream more(path, std::ios::binary | std::ios::app);
        more << record("appended") << std::string("\x09\x00" "abc", 5);
      }
      // The handle reported the end just before this, so the answer has to come from the present
      // size and not from a remembered one.
      EXPECT_FALSE(f.Eof());
      f.ReadString(s);
      EXPECT_STREQ(s.Text(), "appended");
      EXPECT_FALSE(f.HasError());
      // The 16 new bytes are 11 for the record "appended", made of 2 + 8 + 1, and 5 for the
      // damaged one.
      EXPECT_EQ(f.Size(), static_cast<int64_t>(bytes.size() + 16));
      s = "kept";
      f.ReadString(s);  // claims 10 bytes, 3 there
      EXPECT_STREQ(s.Text(), "kept");
      EXPECT_TRUE(f.HasError());
    }
  }
}

TEST(FicheroBinary, WriteObserverSeesEveryBlock) {
  std::string seen;
  struct Obs {
    // The observer is a plain function, so the string to fill travels through the context pointer.
    static void Run(void* ctx, const void* data, int64_t n) {
      static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(n));
    }
  };
  const std::string path = Scratch("observed.bin");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
  // The observer is set before the first write, as the comparison needs all bytes from the start
  // of the file.
  f.SetWriteObserver(&Obs::Run, &seen);
  f.WriteInt(0x01020304).WriteText("hi");
  // The comparison waits for Close, after which both the observer and the file have received
  // everything.
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(seen, ReadBytes(path));
}

}  // namespace
