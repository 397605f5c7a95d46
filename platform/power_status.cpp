/*
 * Reads power-supply attribute files into one PowerStatus. The supplies are visited in name order:
 * mains entries are merged into acLine, the first battery that is not a device's fills the battery
 * fields, and a number that is missing or malformed leaves its field unknown.
 */
#include "platform/power_status.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

// The first line of a small attribute file, "" when it cannot be read.
std::string Attribute(const std::string& path) {
  const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buf[128];
  ssize_t n;
  do n = ::read(fd, buf, sizeof buf); while (n < 0 && errno == EINTR);
  ::close(fd);
  std::string text(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return text.substr(0, text.find('\n'));
}

// A whole number, or `otherwise` for anything else.
long long Number(const std::string& text, long long otherwise) {
  if (text.empty()) return otherwise;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be used up: "85" gives 85, "85%" gives `otherwise`.
  return end && *end == '\0' ? v : otherwise;
}

std::vector<std::string> Supplies(const char* folder) {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder);
  if (!d) return out;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') out.emplace_back(e->d_name);
  ::closedir(d);
  // readdir() promises no order; sorting makes the choice of battery repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

void ReadBattery(const std::string& base, PowerStatus& out) {
  const long long percent = Number(Attribute(base + "capacity"), -1);
  const std::string status = Attribute(base + "status");
  // Without the charge the level is unknown, not "between low and high" (0).
  out.batteryFlag = PowerStatus::kUnknown;
  if (percent >= 0 && percent <= 100) {
    out.batteryPercent = static_cast<int>(percent);
    // Examples: 67 is high, 33 to 66 gives 0, 5 to 32 is low, and 4 is low and critical (2 | 4 =
    // 6). The test for 5 must come before the one for 33.
    out.batteryFlag = percent > 66 ? PowerStatus::kBatteryHigh
                      : percent < 5 ? PowerStatus::kBatteryLow | PowerStatus::kBatteryCritical
                      : percent < 33 ? PowerStatus::kBatteryLow
                                     : 0;
  }
  if (status == "Charging" && out.batteryFlag != PowerStatus::kUnknown)
    out.batteryFlag |= PowerStatus::kBatteryCharging;
  const long long seconds = Number(Attribute(base + "time_to_empty_now"), -1);
  if (seconds >= 0 && status == "Discharging") out.batterySeconds = seconds;
}

}  // namespace

bool QueryPowerStatus(PowerStatus& out, const char* folder) {
  out = PowerStatus();
  // Opened only to tell an unreadable folder from an empty one; Supplies answers an empty list for
  // both.
  DIR* d = ::opendir(folder);
  if (!d) return false;
  ::closedir(d);
  bool battery = false;
  for (const std::string& name : Supplies(folder)) {
    const std::string base = std::string(folder) + "/" + name + "/";
    // A mouse's or a keyboard's battery is not the machine's.
    if (Attribute(base + "scope") == "Device") continue;
    const std::string type = Attribute(base + "type");
    if (type == "Mains") {
      const long long online = Number(Attribute(base + "online"), -1);
      // One connected mains supply is enough: a later 0 does not replace a 1.
      if (online == 0 || online == 1) out.acLine = out.acLine == 1 ? 1 : static_cast<int>(online);
    } else if (type == "Battery" && !battery) {
      battery = true;
      ReadBattery(base, out);
    }
  }
  // 128 means no battery was found; a battery whose charge cannot be read gives 255.
  if (!battery) out.batteryFlag = PowerStatus::kNoBattery;
  return true;
}

}  // namespace platform
