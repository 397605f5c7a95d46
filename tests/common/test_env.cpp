#include "tests/common/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testenv {
namespace fs = std::filesystem;

std::string SourceDir() {
  const char* s = std::getenv("TARVOLIN_SOURCE");
  return s ? s : TARVOLIN_SOURCE_DIR;
}

std::string FixtureDir() { return SourceDir() + "/tests/data/"; }

std::string SharedTestdata() {
  fs::path p = fs::path(SourceDir()).parent_path() / "shared" / "testdata";
  std::error_code ec;
  return fs::is_directory(p, ec) ? p.string() + "/" : std::string();
}

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool HaveTool(const char* name) {
  const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string ScratchDir() {
  const char* s = std::getenv("TARVOLIN_TEST_SCRATCH");
  return s ? std::string(s) + "/" : std::string("/tmp/");
}

}  // namespace testenv
