// The operating system's name and version, against the uname command.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os_version.h"

namespace {

// Runs uname through the shell and strips the trailing line ends, so the result compares directly
// with a struct field. A failed popen gives an empty string.
std::string Uname(const char* option) {
  std::string out;
  FILE* p = ::popen((std::string("uname ") + option).c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(OsVersion, NameAndReleaseAsUnameGivesThem) {
  platform::OsVersion v;
  ASSERT_TRUE(platform::QueryOsVersion(v));
  EXPECT_EQ(v.name, Uname("-s"));
  const std::string release = Uname("-r");
  const std::string expected = std::to_string(v.major) + "." + std::to_string(v.minor);
  // The release has to begin with major.minor, as "6.8" does for "6.8.0-45-generic".
  ASSERT_EQ(release.compare(0, expected.size(), expected), 0) << release;
  // The rest is matched from the end of the release. An empty extra would match too, so the next
  // check rules it out.
  EXPECT_EQ(release.substr(release.size() - v.extra.size()), v.extra);
  EXPECT_FALSE(v.extra.empty());
}

}  // namespace
