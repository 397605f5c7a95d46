/*
 * Works out the program's folders from environment variables, the location of the executable and
 * built-in paths. The per-user folders go through XdgFolder, which picks a path and tries to
 * create it, and PrivateCacheFolder builds on UserFolder. The data and plug-in lists start from
 * ExecutableFolder's answer or from variables and keep their search order. Nothing is cached, so
 * each call looks at the environment and the disk again.
 */
#include "platform/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

// An empty path stays empty rather than turning into "/", the root.
std::string WithSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

// A variable that is unset and one that is empty look the same to the callers.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool IsFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with the given mode for every folder it creates; the error of the
// mkdir that failed, 0 when none did.
int MakeFolders(const std::string& path, mode_t mode) {
  // Starts at 1 to skip the leading '/'. For "/a/b/" it makes "/a", then "/a/b", and the last
  // round finds "/a/b/" already there.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      // EEXIST is passed over even when the existing name is no folder, so callers that care must
      // check the result with IsFolder.
      if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
    }
  }
  return 0;
}

std::string XdgFolder(const char* override_var, const char* xdg_var, const char* home_rel,
                      mode_t mode) {
  // The override is used as given, without "tarvolin" added.
  std::string p = Env(override_var);
  if (p.empty()) {
    const std::string xdg = Env(xdg_var);
    // A relative XDG path is ignored, as the XDG specification asks.
    if (!xdg.empty() && xdg[0] == '/') p = WithSlash(xdg) + "tarvolin";
    else p = WithSlash(Env("HOME")) + home_rel;
  }
  p = WithSlash(p);
  // A folder that already exists keeps its mode. The path comes back whether or not it could be
  // made.
  if (!IsFolder(p)) MakeFolders(p, mode);
  return p;
}

// The first 64 KiB of a small text file; empty when it is missing or no
// regular file (a FIFO there must not hold up the start).
std::string SmallFileText(const std::string& path) {
  std::string text;
  const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[65536];
  ssize_t n;
  // The room asked for shrinks as text grows, so the total never passes 65536 bytes, and the size
  // test stops the loop before a read of 0 bytes.
  while (text.size() < sizeof buf && ((n = ::read(fd, buf, sizeof buf - text.size())) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

}  // namespace

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating zero, so the length must come from n.
  std::string p(buf, static_cast<size_t>(n));
  // Keeps the last '/': /opt/x/bin/app gives /opt/x/bin/.
  return p.substr(0, p.rfind('/') + 1);
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return std::string();
  std::string p(buf);
  if (p.back() != '/') p += '/';
  return p;
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty() || home[0] != '/') {
    // getpwuid_r: the entry is copied into our own buffer, safe beside other threads.
    struct passwd pw;
    // getpwuid_r returns 0 even when there is no entry for the user; found staying null is what
    // tells. pw_dir points into buf, so it is copied to home before this block ends.
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  // The root as a character: GCC 12 at -O2 warns falsely (-Wrestrict) on a
  // one-letter text assigned to a string that may hold a longer one.
  if (home.empty() || home[0] != '/') home.assign(1, '/');
  return WithSlash(home);
}

std::string DocumentsFolder() {
  const std::string home = Env("HOME");
  const std::string xdg = Env("XDG_CONFIG_HOME");
  const std::string config = (!xdg.empty() && xdg[0] == '/') ? WithSlash(xdg) : WithSlash(home) + ".config/";
  const std::string text = SmallFileText(config + "user-dirs.dirs");
  const std::string mark = "XDG_DOCUMENTS_DIR=\"";
  std::string found;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // The mark must open the line, so commented-out entries are skipped.
    if (line.rfind(mark, 0) != 0) continue;
    const size_t quote = line.find('"', mark.size());
    // No break here: if the entry occurs twice, the last one wins.
    if (quote != std::string::npos) found = line.substr(mark.size(), quote - mark.size());
  }
  // 5 is the length of "$HOME": with home /home/u, "$HOME/Papers" becomes /home/u/Papers.
  if (found.rfind("$HOME", 0) == 0) found = home + found.substr(5);
  if (found.empty() || found[0] != '/') found = WithSlash(home) + "Documents";
  return WithSlash(found);
}

std::vector<std::string> DataFolders() {
  std::vector<std::string> out;
  const std::string list = Env("TARVOLIN_DATA");
  size_t start = 0;
  // The empty list is excluded by itself; otherwise a trailing ':' merely gives an empty item,
  // dropped below.
  while (start <= list.size() && !list.empty()) {
    const size_t end = list.find(':', start);
    const std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!item.empty()) out.push_back(WithSlash(item));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string exe = ExecutableFolder();
  if (!exe.empty()) {
    // Goes up from the executable's folder: /opt/x/bin/ leads to /opt/x/bin/../share/tarvolin/.
    const std::string installed = exe + "../share/tarvolin/";
    if (IsFolder(installed)) out.push_back(installed);
  }
  // These two are added without a check, so a caller may meet folders that do not exist.
  out.push_back(WithSlash(TARVOLIN_BUILD_DATA_DIR));
  out.push_back(WithSlash(TARVOLIN_SOURCE_DATA_DIR));
  return out;
}

std::vector<std::string> PlugInFolders() {
  std::vector<std::string> out;
  const std::string exe = ExecutableFolder();
  if (exe.empty()) return out;
  const std::string installed = exe + "../share/tarvolin/plugins/";
  if (IsFolder(installed)) out.push_back(installed);
  const std::string build = WithSlash(TARVOLIN_BUILD_DIR);
  // The build path ends in '/', so a program in /src/build2/ does not pass for one in /src/build/.
  if (exe.compare(0, build.size(), build) == 0 && IsFolder(build + "plugins")) out.push_back(build + "plugins/");
  return out;
}

std::string UserFolder() {
  return XdgFolder("TARVOLIN_HOME", "XDG_DATA_HOME", ".local/share/tarvolin", 0700);
}

std::string PrivateCacheFolder(const std::string& name, std::string* why) {
  const std::string p = UserFolder() + name + "/";
  if (IsFolder(p)) return p;
  const int error = MakeFolders(p, 0700);
  // The folder itself decides, not the error code: another process may have made it in the
  // meantime.
  if (IsFolder(p)) return p;
  // No mkdir failed: something that is no folder stands on the path.
  if (why != nullptr) *why = p + ": " + std::strerror(error != 0 ? error : ENOTDIR);
  return std::string();
}

std::string ConfigFolder() {
  return XdgFolder("TARVOLIN_CONFIG_DIR", "XDG_CONFIG_HOME", ".config/tarvolin", 0700);
}

}  // namespace platform
