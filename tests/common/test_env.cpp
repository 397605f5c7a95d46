/*
 * Finds the tests' folders, tells what the machine offers, starts child processes and looks into
 * message queues. The folder functions read their environment variables anew at each call, so a
 * changed variable takes effect on the next one. The fixture, shared and scratch folders end in a
 * slash, so callers just append a name.
 */
#include "tests/common/test_env.h"

#include <fcntl.h>
#include <mqueue.h>
#include <sched.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testenv {
namespace fs = std::filesystem;

std::string SourceDir() {
  const char* s = std::getenv("TARVOLIN_SOURCE");
  return s ? s : TARVOLIN_SOURCE_DIR;
}

std::string FixtureDir() { return SourceDir() + "/tests/data/"; }

std::string SharedTestdata() {
  fs::path p = fs::path(SourceDir()) / "tests" / "testdata";
  std::error_code ec;
  return fs::is_directory(p, ec) ? p.string() + "/" : std::string();
}

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool HaveTool(const char* name) {
  const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string ScratchDir() {
  const char* s = std::getenv("TARVOLIN_TEST_SCRATCH");
  return s ? std::string(s) + "/" : std::string("/tmp/");
}

int Launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
           const std::vector<std::string>& drop, const std::string& output) {
  // Keeps the '=' so that only whole names match: "TZ=UTC" gives "TZ=", which replaces TZ but
  // leaves TZDIR.
  const auto named = [](const std::string& v) { return v.substr(0, v.find('=') + 1); };
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    bool left_out = false;
    for (const std::string& d : drop) left_out |= v.rfind(d, 0) == 0;
    for (const std::string& x : extra) left_out |= named(x) == named(v);
    if (!left_out) environment.push_back(v);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  std::vector<char*> a, e;
  // The pointers below reach into args and environment, so neither may change until posix_spawn
  // returns.
  std::vector<std::string> args = argv;
  for (std::string& s : args) a.push_back(s.data());
  for (std::string& s : environment) e.push_back(s.data());
  a.push_back(nullptr);
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open: descriptor 2 then shares descriptor 1's file offset, and neither stream
  // overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? static_cast<int>(pid) : -1;
}

long QueuedMessages(const std::string& name) {
  // Without O_CREAT, asking about a queue never creates it.
  const mqd_t q = mq_open(name.c_str(), O_RDONLY | O_NONBLOCK);
  if (q == static_cast<mqd_t>(-1)) return -1;
  mq_attr a{};
  const long n = mq_getattr(q, &a) == 0 ? a.mq_curmsgs : -1;
  mq_close(q);
  return n;
}

bool PrivateMessageQueues(std::string& why) {
  // Moves only the calling thread, so call it before starting others; threads started later
  // inherit the namespace.
  if (unshare(CLONE_NEWIPC) == 0) return true;
  why = std::strerror(errno);
  return false;
}

}  // namespace testenv
