#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Starts argv (quiet: output and errors to /dev/null) without waiting; false,
// *err set, when it could not be started.
bool Start(const std::vector<std::string>& argv, bool quiet, pid_t* pid, int* err) {
  *err = 0;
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
  const int rc = ::posix_spawnp(pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  *err = rc;
  return rc == 0;
}

// Waits for the child to end (reaping it); true when it exited, its status in
// *exitCode, else -signal (or -1) there.
bool Wait(pid_t pid, int* exitCode, int* err, ProcessUsage* usage) {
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

bool Run(const std::vector<std::string>& argv, bool quiet, int* exitCode, int* err, ProcessUsage* usage) {
  *exitCode = -1;
  pid_t pid = 0;
  return Start(argv, quiet, &pid, err) && Wait(pid, exitCode, err, usage);
}

}  // namespace

bool SpawnAndWait(const std::vector<std::string>& argv, int* exitCode, int* err) {
  return Run(argv, false, exitCode, err, nullptr);
}

bool SpawnWatched(const std::vector<std::string>& argv, std::function<void(int exitCode)> ended, int* err) {
  pid_t pid = 0;
  if (!Start(argv, false, &pid, err)) return false;
  std::thread([pid, ended = std::move(ended)] {
    int code = -1, error = 0;
    Wait(pid, &code, &error, nullptr);
    if (ended) ended(code);
  }).detach();
  return true;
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
