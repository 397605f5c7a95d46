#pragma once
// Small helpers shared by the file-class tests: byte files in the scratch
// folder and the independent Python fixture writer.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/temps.h"
#include "tests/common/test_env.h"

namespace qjxtest {

inline std::string Scratch(const std::string& name) { return testenv::ScratchDir() + name; }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Runs tests/data/qjx_fixtures.py with the arguments; true when it succeeded.
inline bool RunFixtureScript(const std::string& args) {
  const std::string cmd = "python3 '" + testenv::FixtureDir() + "qjx_fixtures.py' " + args;
  return std::system(cmd.c_str()) == 0;
}

// A time as text for failure messages.
inline std::string TimeText(const TTemps& t) {
  DString s;
  t.DateTimeIsoText(s);
  return s.Text() + std::string(" +") + std::to_string(t.seconds - static_cast<int>(t.seconds));
}

}  // namespace qjxtest
