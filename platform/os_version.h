#pragma once
// The name and version of the operating system, for the About box.
#include <string>

namespace platform {

struct OsVersion {
  std::string name;   // "Linux"
  int major = 0;      // 6 of "6.1.0-18-amd64"
  int minor = 0;      // 1
  std::string extra;  // what follows "major.minor." in the release: "0-18-amd64"
};

// From uname(). False when the system does not answer; `out` is then empty.
bool QueryOsVersion(OsVersion& out);

}  // namespace platform
