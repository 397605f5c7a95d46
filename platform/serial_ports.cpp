// Serial device discovery for the port list: driver names from sysfs, persistent
// names from the by-id folder.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "platform/serial.h"

namespace platform {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkTarget(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string FirstLine(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
}

// Real device -> its first by-id name in name order.
std::map<std::string, std::string> ByIdNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::map<std::string, std::string> out;
  for (const std::string& n : names) out.emplace(RealPath(folder + "/" + n), n);
  return out;
}

}  // namespace

std::vector<SerialDeviceInfo> DescribeSerialDevices(const std::string& sys_class_tty, const std::string& by_id) {
  const std::map<std::string, std::string> ids = ByIdNames(by_id);
  std::vector<SerialDeviceInfo> out;
  for (const std::string& path : SerialDevicePaths()) {
    SerialDeviceInfo info;
    info.path = path;
    const std::string base = BaseName(path);
    const std::string sys = sys_class_tty + "/" + base;
    info.driver = BaseName(LinkTarget(sys + "/device/driver"));
    info.bluetooth = base.rfind("rfcomm", 0) == 0;
    // The kernel lists every built-in UART slot; type 0 means no chip behind it.
    if (base.rfind("ttyS", 0) == 0 && FirstLine(sys + "/type") == "0") info.present = false;
    const auto id = ids.find(RealPath(path));
    if (id != ids.end()) info.by_id = id->second;
    info.stable_path = info.by_id.empty() ? path : by_id + "/" + info.by_id;
    // A tty's device is the USB interface (ttyACM) or a port under it (ttyUSB):
    // the product name sits with the USB device one or two folders up.
    const std::string device = RealPath(sys + "/device");
    for (const char* up : {"/../product", "/../../product"})
      if (info.product.empty()) info.product = FirstLine(device + up);
    out.push_back(std::move(info));
  }
  return out;
}

std::string SerialStablePath(const std::string& path, const std::string& by_id) {
  const std::map<std::string, std::string> ids = ByIdNames(by_id);
  const auto id = ids.find(RealPath(path));
  return id == ids.end() ? path : by_id + "/" + id->second;
}

bool SerialDeviceHeldElsewhere(const std::string& path) {
  struct stat dev {};
  if (::stat(path.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode)) return false;
  const std::string yo = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool held = false;
  while (const dirent* p = ::readdir(proc)) {
    if (held) break;
    const std::string pid = p->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == yo) continue;
    const std::string fds = "/proc/" + pid + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) continue;  // another user's process: not ours to see
    while (const dirent* f = ::readdir(d)) {
      struct stat st {};
      if (f->d_name[0] == '.' || ::stat((fds + "/" + f->d_name).c_str(), &st) != 0) continue;
      if (S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev) {
        held = true;
        break;
      }
    }
    ::closedir(d);
  }
  ::closedir(proc);
  return held;
}

}  // namespace platform
