#pragma once
// Where the tests find their fixtures, and a private scratch folder per test program.
#include <string>

namespace testenv {

// The source tree: TARVOLIN_SOURCE when set, else the one the tests were built from.
std::string SourceDir();
// tests/data/ of the source tree, with a trailing '/'.
std::string FixtureDir();
// ../shared/testdata/ beside the source tree with a trailing '/', or "" when absent.
std::string SharedTestdata();
// A scratch folder of this test process (trailing '/'); removed at exit.
std::string ScratchDir();

}  // namespace testenv

// Skips the current test when the shared test data is not present.
#define REQUIRE_SHARED_TESTDATA()                                            \
  do {                                                                       \
    if (testenv::SharedTestdata().empty())                                   \
      GTEST_SKIP() << "../shared/testdata not found beside the source tree"; \
  } while (0)
