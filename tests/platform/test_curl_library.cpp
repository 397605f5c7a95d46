// The HTTP library loaded at its first use: what a run is told when it cannot
// be used (the network tests use the system's library loaded this way).
#include <gtest/gtest.h>

#include <string>

#include "platform/curl_library.h"

namespace {

TEST(CurlLibrary, ALibraryThatCannotServeSaysWhyAndKeepsNothing) {
  const struct {
    const char* soname;
    const char* message;  // the start of the error
  } cases[] = {
      {"libtarvolin-absent.so.4", "Network library not available: libtarvolin-absent.so.4: cannot open shared object"},
      // A library that loads but is not the HTTP library (or too old to have every call).
      {"libz.so.1", "Network library not available: libz.so.1 has no curl_global_init (too old a version?)"},
      // Only a name: a path would bypass where the system keeps its libraries.
      {"/tmp/libcurl.so.4", "Network library not available: not a library name"},
      {"", "Network library not available: not a library name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    platform::SharedLibrary library;
    platform::CurlLibrary api;
    std::string error;
    EXPECT_FALSE(platform::LoadCurlLibrary(c.soname, library, &api, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(api.global_init, nullptr);
    EXPECT_EQ(api.easy_init, nullptr);
  }
}

}  // namespace
