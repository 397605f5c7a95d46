// Text fields and numbers of the data file class against plain models of the
// reading rules: random text through the file and memory back ends, and real
// fields against the program's real conversion, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/dstring_parse.h"
#include "services/fichero.h"
#include "services/fichero_datos.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

constexpr int kTextRead = TFicheroQJX::kRead | TFicheroQJX::kText;

// The lines ReadLine gives, one rule at a time (short lines only: no cap).
std::vector<std::string> ModelLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  const size_t n = bytes.size();
  for (;;) {
    while (i < n && std::strchr(" \t\r\n", bytes[i]) && bytes[i] != '\0') ++i;
    std::string line;
    while (i < n && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != ';' && bytes[i] != '\0')
      line.push_back(bytes[i++]);
    if (i < n && bytes[i] == ';') {
      while (i < n && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    }
    if (i < n) ++i;  // the character that ended the content
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty()) {
      if (i >= n) return lines;
      continue;
    }
    lines.push_back(line == "VOID" ? std::string() : line);
  }
}

// The fields get_dato_texto gives for one line: each field keeps the
// separators after it; separators between double quotes do not split.
std::vector<std::string> ModelFields(const std::string& line, const std::string& separators) {
  auto is_sep = [&](char c) { return c != '"' && separators.find(c) != std::string::npos; };
  std::vector<std::string> fields;
  size_t pos = 0;
  for (;;) {
    size_t i = pos;
    while (i < line.size() && !is_sep(line[i])) {
      if (line[i] == '"') {
        const size_t close = line.find('"', i + 1);
        i = close == std::string::npos ? line.size() : close + 1;
      } else {
        ++i;
      }
    }
    size_t next = i;
    while (next < line.size() && is_sep(line[next])) ++next;
    if (next >= line.size()) {
      fields.push_back(line.substr(pos));
      return fields;
    }
    fields.push_back(line.substr(pos, next - pos));
    pos = next;
  }
}

std::string RandomText(std::mt19937& rng, size_t size, const std::string& alphabet) {
  std::string s(size, ' ');
  for (char& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

// Reads texts with read and compares them with expected, up to the first
// difference.
template <class Read>
void ExpectSequence(const std::vector<std::string>& expected, Read read) {
  DString got;
  for (size_t k = 0; k < expected.size(); ++k) {
    read(got);
    ASSERT_EQ(std::string(got.Text()), expected[k]) << "text " << k << " of " << expected.size();
  }
}

std::unique_ptr<TFicheroQJX> OpenMemory(const std::string& bytes) {
  return std::make_unique<TFicheroQJXdatos>(kTextRead, bytes.data(),
                                            static_cast<int64_t>(bytes.size()));
}

std::unique_ptr<TFicheroQJX> OpenFile(const std::string& bytes, const std::string& name) {
  const std::string path = Scratch(name);
  WriteBytes(path, bytes);
  auto f = std::make_unique<TFicheroQJX>();
  EXPECT_TRUE(f->Abre(path.c_str(), kTextRead));
  return f;
}

}  // namespace

// Lines end, split and are cut at every position of the word-wide scans and
// across the refills of the read buffer.
TEST(FicheroFields, RandomTextFollowsTheLineAndFieldRules) {
  std::mt19937 rng(20261214);
  // Plain letters, the byte 0xFF, control characters below the quote, '!',
  // separators of both sets, quotes, comments and every line end.
  std::string alphabet = "abcdefgh12345678\xff\x01!\"\" \t,,+;\r\n\n";
  alphabet.push_back('\0');
  for (const char* separators : {" \t\n", ",", " \xff"}) {
    SCOPED_TRACE(std::string("separators \"") + separators + "\"");
    const std::string bytes = RandomText(rng, 150000, alphabet) + "\nVOID\nlast";
    std::vector<std::string> expected;
    for (const std::string& line : ModelLines(bytes))
      for (const std::string& field : ModelFields(line, separators)) expected.push_back(field);

    std::unique_ptr<TFicheroQJX> readers[] = {OpenMemory(bytes),
                                              OpenFile(bytes, "random_fields.txt")};
    for (auto& f : readers) {
      f->SetFieldSeparators(separators);
      ExpectSequence(expected, [&f](DString& out) { f->get_dato_texto(out); });
      DString field;
      f->get_dato_texto(field);
      EXPECT_TRUE(field.IsEmpty());
    }
  }
  // The lines alone, with the line ends far apart and close together.
  for (size_t line_length : {3u, 9u, 40u, 3000u}) {
    std::string bytes;
    while (bytes.size() < 140000) {
      bytes += RandomText(rng, rng() % line_length, "abc \t;\xff\x01");
      bytes += "\r\n\0"[rng() % 3];
    }
    const std::vector<std::string> expected = ModelLines(bytes);
    std::unique_ptr<TFicheroQJX> readers[] = {OpenMemory(bytes),
                                              OpenFile(bytes, "random_lines.txt")};
    for (auto& f : readers) ExpectSequence(expected, [&f](DString& out) { f->ReadLine(out); });
  }
}

// ReadDouble and ReadFloat give exactly what the real conversion gives for
// the field's text: the same syntax, the same rounding, the same zeros.
TEST(FicheroFields, RealFieldsMatchTheRealConversion) {
  std::vector<std::string> texts = {
      "0.5", "-0", "-0.0", "+1.5", "+-1", "--1", "-+1", ".5", "-.5e-3x", "5.", ".", "-.", "e5",
      "1e5", "1E+05", "1e", "1e+", "1.5e-", "1.5e-x", "2.e3", "1e22", "1e23", "1e-22", "4.35e-22",
      "123456789012345678", "12345678901234567890", "9007199254740992", "9007199254740993",
      "0.1000000000000000055511151231257827", "000000000000000000001.5", "1e400", "-1e400",
      "1e-400", "2.2250738585072011e-308", "4.9e-324", "0x1p3", "inf", "-nan", "infinity", "12abc",
      "1,5", "7;", "\"3.5\"", "3\"5\"", "1.7976931348623157e308", "1e99999999999", "1e-99999999999",
      "45.000000000000000000001", "0.000001", "1234.5678e-3", "1d5", "\xd9\xa3"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> digit_count(1, 21), exponent(-30, 30);
  for (int k = 0; k < 20000; ++k) {
    std::string t = rng() % 4 == 0 ? "-" : "";
    const int n = digit_count(rng);
    const int dot = static_cast<int>(rng() % static_cast<unsigned>(n + 2)) - 1;  // -1: none
    for (int i = 0; i < n; ++i) {
      if (i == dot) t += '.';
      t += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) t += "e" + std::to_string(exponent(rng));
    texts.push_back(t);
  }
  std::string bytes;
  for (size_t i = 0; i < texts.size(); ++i) bytes += texts[i] + (i % 3 == 2 ? "\n" : " \t ");

  std::unique_ptr<TFicheroQJX> readers[] = {OpenMemory(bytes), OpenFile(bytes, "reals.txt")};
  for (auto& f : readers) {
    for (const std::string& t : texts) {
      const double want = StringToDouble(t.c_str());
      double got = 12345.0;
      f->ReadDouble(got);
      ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << ": " << got << " where " << want;
    }
  }
  auto f = OpenMemory(bytes);
  for (size_t i = 0; i < 200; ++i) {
    float got = 0;
    f->ReadFloat(got);
    EXPECT_EQ(got, static_cast<float>(StringToDouble(texts[i].c_str()))) << texts[i];
  }
}
