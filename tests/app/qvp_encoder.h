#pragma once
// An encoder of command definition files written from the format's tables,
// apart from the program's writer: the tests read its files and compare what
// the program writes back with its bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvp {

struct Item {
  int32_t command = -1;
  int32_t parameter = 0;
  std::string text_parameter;
  std::string text;                 // format 2 on
  bool has_submenu = false;
  std::vector<Item> submenu;
  uint8_t is_default = 0;           // format 3 on
  int32_t extra_value = 0;          // format 4 on
  std::string extra_text;           // format 6 on
};

inline Item Command(int32_t id) {
  Item it;
  it.command = id;
  return it;
}
inline Item Submenu(std::vector<Item> items) {
  Item it;
  it.has_submenu = true;
  it.submenu = std::move(items);
  return it;
}

inline void Int32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// uint16 length, the bytes, a zero byte.
inline void String(std::string& out, const std::string& s) {
  out.push_back(static_cast<char>(s.size() & 0xFF));
  out.push_back(static_cast<char>((s.size() >> 8) & 0xFF));
  out += s;
  out.push_back('\0');
}

inline void List(std::string& out, int format, const std::vector<Item>& items) {
  Int32(out, static_cast<int32_t>(items.size()));
  for (const Item& it : items) {
    Int32(out, it.command);
    Int32(out, it.parameter);
    String(out, it.text_parameter);
    out.push_back(it.has_submenu ? 1 : 0);
    if (format > 1) String(out, it.text);
    if (it.has_submenu) List(out, format, it.submenu);
    if (format > 2) out.push_back(static_cast<char>(it.is_default));
    if (format > 3) Int32(out, it.extra_value);
    if (format > 5) String(out, it.extra_text);
  }
}

// A whole file: format, the program version from format 5 on, the list.
inline std::string File(int format, int32_t version, const std::vector<Item>& items) {
  std::string out;
  Int32(out, format);
  if (format >= 5) Int32(out, version);
  List(out, format, items);
  return out;
}

}  // namespace qvp
