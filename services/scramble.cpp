#include "services/scramble.h"

#include <cstring>
#include <string>

#include "services/md5.h"

namespace {

// The fixed constants of the scramblers. Stored files depend on them: never
// change them.
constexpr unsigned char kCrypt23Bias = 0x17;  // crypt23: bias added to every byte
constexpr int kNsmPeriod = 5;                 // NSM: offsets run (i mod 5) - 2,
constexpr int kNsmCentre = 2;                 //      i.e. -2, -1, 0, 1, 2, -2, ...
constexpr unsigned kQjx7Multiplier = 0x3B;    // QJX7: mask of byte i is
constexpr unsigned char kQjx7Mask = 0xA7;     //       low8(i * 0x3B) ^ 0xA7

const char kHexDigits[] = "0123456789ABCDEF";

const char* NonNull(const char* in) { return in ? in : ""; }

// Stores the bytes as zero-terminated text: a zero byte ends it there.
void Store(const std::string& bytes, DString& out) { out.Assign(bytes.c_str()); }

std::string Md5Text(const char* in) {
  unsigned char d[16];
  Md5Digest(NonNull(in), -1, d);
  std::string text;
  for (unsigned char b : d) {
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 15];
  }
  return text;
}

unsigned char Qjx7MaskAt(size_t i) {
  return static_cast<unsigned char>((i * kQjx7Multiplier) & 0xFF) ^ kQjx7Mask;
}

// Reverses the bytes of every whole group of four.
void ReverseGroups(std::string& s) {
  for (size_t g = 0; g + 4 <= s.size(); g += 4) {
    std::swap(s[g], s[g + 3]);
    std::swap(s[g + 1], s[g + 2]);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void TCryptBase::Codifica(const char*, DString&) {}
bool TCryptBase::Decode(const char*, DString&) { return false; }
void TCryptBase::Digest(const char*, DString&) {}

void TCryptMD5::Digest(const char* in, DString& out) { out.Assign(Md5Text(in).c_str()); }

void TCrypt23::Codifica(const char* in, DString& out) {
  std::string s = NonNull(in);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) - i + kCrypt23Bias);
  Store(s, out);
}

bool TCrypt23::Decode(const char* in, DString& out) {
  std::string s = NonNull(in);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) + i - kCrypt23Bias);
  Store(s, out);
  return true;
}

void TCryptNSM::Codifica(const char* in, DString& out) {
  std::string s = NonNull(in);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) + int(i % kNsmPeriod) - kNsmCentre);
  Store(s, out);
}

bool TCryptNSM::Decode(const char* in, DString& out) {
  std::string s = NonNull(in);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(static_cast<unsigned char>(s[i]) - int(i % kNsmPeriod) + kNsmCentre);
  Store(s, out);
  return true;
}

void TCryptQJX7::Codifica(const char* in, DString& out) {
  const std::string check = Md5Text(in);
  std::string s = NonNull(in);
  ReverseGroups(s);
  std::string text;
  text.reserve(2 * s.size() + check.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]) ^ Qjx7MaskAt(i);
    text += kHexDigits[b >> 4];
    text += kHexDigits[b & 15];
  }
  text += check;
  out.Assign(text.c_str());
}

bool TCryptQJX7::Decode(const char* in, DString& out) {
  if (!in) return false;
  const size_t n = std::strlen(in);
  if (n <= 33) return false;
  const std::string hex(in, n - 32), check(in + n - 32);
  bool ok = hex.size() % 2 == 0;
  std::string s;
  for (size_t i = 0; ok && i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) ok = false;
    else s += static_cast<char>(static_cast<unsigned char>(hi << 4 | lo) ^ Qjx7MaskAt(i / 2));
  }
  if (ok) {
    ReverseGroups(s);
    // A zero byte cannot stand in the text that was encoded.
    ok = s.find('\0') == std::string::npos && Md5Text(s.c_str()) == check;
  }
  if (!ok) {
    out.Clear();
    return false;
  }
  out.Assign(s.c_str());
  return true;
}

TCryptQJX::TCryptQJX(const char* method) {
  const char* m = NonNull(method);
  if (std::strcmp(m, "QJX7") == 0) impl_ = new TCryptQJX7;
  else if (std::strcmp(m, "MD5") == 0) impl_ = new TCryptMD5;
  else if (std::strcmp(m, "crypt23") == 0) impl_ = new TCrypt23;
  else if (std::strcmp(m, "NSM") == 0) impl_ = new TCryptNSM;
  else impl_ = new TCryptNulo;
}

TCryptQJX::~TCryptQJX() { delete impl_; }
