#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace platform {

namespace {

// Starts argv (quiet: output and errors to /dev/null) and waits; the
// child's resource use in *usage when given.
bool Run(const std::vector<std::string>& argv, bool quiet, int* exitCode, int* err, ProcessUsage* usage) {
  *err = 0;
  *exitCode = -1;
  if (argv.empty()) {
    *err = EINVAL;
    return false;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The child starts with no signal blocked, whatever this program blocks for
  // its own end (platform/session_end.h).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *err = rc;
    return false;
  }
  int status = 0;
  struct rusage ru {};
  while (::wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) {
      *err = errno;
      return false;
    }
  }
  if (usage != nullptr) {
    usage->cpu_seconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    usage->peak_kib = ru.ru_maxrss;
  }
  if (WIFEXITED(status)) {
    *exitCode = WEXITSTATUS(status);
    return true;
  }
  *exitCode = WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
  return false;
}

}  // namespace

bool SpawnAndWait(const std::vector<std::string>& argv, int* exitCode, int* err) {
  return Run(argv, false, exitCode, err, nullptr);
}

bool SpawnQuietMeasured(const std::vector<std::string>& argv, int* exitCode, int* err, ProcessUsage* usage) {
  return Run(argv, true, exitCode, err, usage);
}

bool ProgramInPath(const std::string& name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace platform
