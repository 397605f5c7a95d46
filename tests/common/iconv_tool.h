#pragma once
// The iconv program as the outside reference of the code-page tests: bytes converted
// between two charsets through files in the scratch folder.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/common/test_env.h"

namespace testenv {

// `iconv -f from -t to` of bytes into out; false when the program is missing or
// refuses the text (a byte the source charset lacks, a character the target lacks).
inline bool IconvTool(const char* from, const char* to, const std::string& bytes, std::string& out) {
  if (!HaveTool("iconv")) return false;
  static std::atomic<int> counter{0};
  const std::string base = ScratchDir() + "iconv-" + std::to_string(counter++);
  std::ofstream(base + ".in", std::ios::binary | std::ios::trunc) << bytes;
  const std::string cmd = std::string("iconv -f ") + from + " -t " + to + " '" + base + ".in' > '" + base +
                          ".out' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(base + ".out", std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace testenv
