#include "platform/os_version.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace platform {

bool QueryOsVersion(OsVersion& out) {
  out = OsVersion{};
  utsname u{};
  if (uname(&u) != 0) return false;
  out.name = u.sysname;
  // The release reads "major.minor[.rest]"; anything else is kept whole as the rest.
  const char* p = u.release;
  char* end = nullptr;
  const long major = std::strtol(p, &end, 10);
  if (end != p && *end == '.') {
    p = end + 1;
    const long minor = std::strtol(p, &end, 10);
    if (end != p) {
      out.major = static_cast<int>(major);
      out.minor = static_cast<int>(minor);
      out.extra = *end == '.' || *end == '-' ? end + 1 : end;
      return true;
    }
  }
  out.extra = u.release;
  return true;
}

}  // namespace platform
