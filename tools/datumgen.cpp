// datumgen: turns the datum table data/datums.csv into the binary built-in datum
// file datumsb.dat (version 2) that the datum list loads at start-up.
//
//   datumgen <datums.csv> <datumsb.dat>
//
// File layout, all little-endian: int32 version (2), int32 count (0..1000), then per
// datum: name, int32 code, double 1/f, double a (m), double dx, dy, dz (m), alias text,
// short name. A string is a uint16 length, the bytes, and a NUL byte.
// Host tool only: it uses no program library so that it can run before they are built.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string name, short_name, aliases;
  int32_t code = -1;
  double a = 0, rf = 0, dx = 0, dy = 0, dz = 0;
};

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutDouble(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

bool PutString(std::string& out, const std::string& s) {
  if (s.size() > 0xFFFF) return false;
  out.push_back(static_cast<char>(s.size() & 0xFF));
  out.push_back(static_cast<char>(s.size() >> 8));
  out += s;
  out.push_back('\0');
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool ParseNumber(const std::string& text, double& out) {
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  out = std::strtod(p, &end);
  return end != p && *end == '\0' && errno == 0;
}

bool ParseRow(const std::string& line, Row& row, std::string& error) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  std::string field;
  while (std::getline(ss, field, ',')) f.push_back(Trim(field));
  if (f.size() != 11) {
    error = "expected 11 fields, found " + std::to_string(f.size());
    return false;
  }
  row.name = f[0];
  row.short_name = f[1];
  row.aliases = f[2];
  double code = 0;
  if (row.name.empty()) { error = "empty name"; return false; }
  if (!ParseNumber(f[3], code) || code != static_cast<int32_t>(code)) { error = "bad code"; return false; }
  row.code = static_cast<int32_t>(code);
  if (!ParseNumber(f[4], row.a) || !(row.a > 0)) { error = "bad semi-major axis"; return false; }
  if (!ParseNumber(f[5], row.rf) || !(row.rf > 1)) { error = "bad inverse flattening"; return false; }
  if (!ParseNumber(f[6], row.dx) || !ParseNumber(f[7], row.dy) || !ParseNumber(f[8], row.dz)) {
    error = "bad shift";
    return false;
  }
  // The accuracy is documentation of the table (the datum file has no place for it),
  // but every row must state one.
  double accuracy = 0;
  if (f[9] != "unknown" && !(ParseNumber(f[9], accuracy) && accuracy >= 0)) {
    error = "bad accuracy (metres or \"unknown\")";
    return false;
  }
  if (f[10].empty()) { error = "no source given"; return false; }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: datumgen <datums.csv> <datumsb.dat>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "datumgen: cannot open " << argv[1] << "\n";
    return 1;
  }
  std::vector<Row> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    Row row;
    std::string error;
    if (!ParseRow(t, row, error)) {
      std::cerr << argv[1] << ":" << number << ": " << error << "\n";
      return 1;
    }
    rows.push_back(row);
  }
  if (rows.empty() || rows.front().name != "WGS 84") {
    std::cerr << "datumgen: the first datum must be WGS 84\n";
    return 1;
  }
  if (rows.size() > 1000) {
    std::cerr << "datumgen: more than 1000 datums\n";
    return 1;
  }

  std::string out;
  PutU32(out, 2);
  PutU32(out, static_cast<uint32_t>(rows.size()));
  for (const Row& r : rows) {
    bool ok = PutString(out, r.name);
    PutU32(out, static_cast<uint32_t>(r.code));
    PutDouble(out, r.rf);
    PutDouble(out, r.a);
    PutDouble(out, r.dx);
    PutDouble(out, r.dy);
    PutDouble(out, r.dz);
    ok = ok && PutString(out, r.aliases) && PutString(out, r.short_name);
    if (!ok) {
      std::cerr << "datumgen: text too long in " << r.name << "\n";
      return 1;
    }
  }

  // Write beside the target and rename, so a failed run never leaves half a file.
  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!o.good()) {
      std::cerr << "datumgen: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    std::cerr << "datumgen: cannot rename " << tmp << " to " << argv[2] << "\n";
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
