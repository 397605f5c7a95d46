// Test entry point: every test program gets its own scratch folder, and the
// program's settings and user folders point into it, so no test touches the
// user's real configuration; and message queues of its own, so the program's
// per-user request queues of one test program never meet another's. Fonts come only from the packages the project
// lists (tests/data/fonts/fonts.conf), so pictures with text do not depend on
// the fonts a machine happens to have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/test_env.h"

// The message-bus library that the window library connects through (real-window
// tests of any layer) keeps its connection data until the process ends; not ours.
// SDL keeps a per-thread record (its error text) for each thread it did not
// start that opened a sound device, the sound thread's, and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\n"; }

namespace {

// Points `variable` at root/`folder` unless it already names a folder inside root.
void StayInside(const std::filesystem::path& root, const char* variable, const char* folder) {
  namespace fs = std::filesystem;
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') {
    std::error_code ec;
    const fs::path named = fs::weakly_canonical(value, ec);
    if (!ec && std::mismatch(root.begin(), root.end(), named.begin(), named.end()).first == root.end()) return;
  }
  fs::create_directories(root / folder);
  setenv(variable, (root / folder).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  setenv("FONTCONFIG_FILE", (testenv::FixtureDir() + "fonts/fonts.conf").c_str(), 1);
  // A death test run anew ("threadsafe" style) inherits its parent's folder and
  // ends without cleaning up: it must not make one of its own. Whoever else
  // hands a folder down, the program's folders lie in it, never in the caller's
  // home.
  if (const char* inherited = std::getenv("TARVOLIN_TEST_SCRATCH"); inherited && fs::is_directory(inherited)) {
    const fs::path root = fs::canonical(inherited);
    StayInside(root, "TARVOLIN_CONFIG_DIR", "config");
    StayInside(root, "TARVOLIN_HOME", "home");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  // Its death tests, run anew, stay in the namespace they inherit (above).
  if (std::string why; !testenv::PrivateMessageQueues(why))
    std::fprintf(stderr, "note: the user's message queues are shared with other runs (%s)\n", why.c_str());
  std::string tmpl = (fs::temp_directory_path() / "tarvolin-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 2;
  const fs::path root(tmpl);
  fs::create_directories(root / "config");
  fs::create_directories(root / "home");
  setenv("TARVOLIN_TEST_SCRATCH", root.c_str(), 1);
  setenv("TARVOLIN_CONFIG_DIR", (root / "config").c_str(), 1);
  setenv("TARVOLIN_HOME", (root / "home").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
