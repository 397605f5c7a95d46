#include "tests/common/test_env.h"

#include <cstdlib>
#include <filesystem>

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

std::string ScratchDir() {
  const char* s = std::getenv("TARVOLIN_TEST_SCRATCH");
  return s ? std::string(s) + "/" : std::string("/tmp/");
}

}  // namespace testenv
