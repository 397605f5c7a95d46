#pragma once
// Where the tests find their fixtures, and a private scratch folder per test program.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

// Makes `folder` the process's working folder while it lives, then restores
// the one before (for what must not depend on the working folder).
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// Sets (a null `value`: removes) an environment variable while it lives, then
// puts back what was there before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_old_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

// The source tree: TARVOLIN_SOURCE when set, else the one the tests were built from.
std::string SourceDir();
// tests/data/ of the source tree, with a trailing '/'.
std::string FixtureDir();
// tests/testdata/ of the source tree (files written by other projects, each with its
// source and licence in SOURCES.md) with a trailing '/', or "" when absent.
std::string SharedTestdata();
// The whole content of a file ("" when it cannot be read).
std::string FileText(const std::string& path);
// A scratch folder of this test process (trailing '/'); removed at exit.
std::string ScratchDir();
// Whether this is the CI's run (CI=true): there a missing outside reference is a
// lost install step, not a reason to skip.
bool UnderCi();
// Whether a program is on the PATH.
bool HaveTool(const char* name);
// Starts argv[0] (a path) without waiting: the environment of this process
// without the variables whose text starts with one of `drop` or that `extra`
// names, plus `extra` ("NAME=value" each); standard output and error go to the
// file `output`. The process id, or -1.
int Launch(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
           const std::vector<std::string>& drop, const std::string& output);
// The messages waiting in the POSIX message queue `name`, -1 when it cannot be opened.
long QueuedMessages(const std::string& name);
// Gives this process, and every process it starts from now on, message queues
// of their own (an IPC namespace): the program's per-user request queues then
// never meet those of another test program or another run of the same user.
// False with `why` when the system refuses (no privilege for it).
bool PrivateMessageQueues(std::string& why);

}  // namespace testenv

// Ends the current test when an outside reference (a tool, a font, a data
// package, a locale) is missing: a skip on a developer's machine, a failure
// under CI. The reason is streamed: MISSING_REFERENCE() << "cs2cs not installed";
#define MISSING_REFERENCE()                                                                  \
  return GTEST_MESSAGE_("Outside reference missing", testenv::UnderCi()                      \
                                                         ? ::testing::TestPartResult::kFatalFailure \
                                                         : ::testing::TestPartResult::kSkip)

// Ends the current test when the program `tool` (a literal name) is not on the
// PATH, as MISSING_REFERENCE does.
#define REQUIRE_TOOL(tool)                                                            \
  do {                                                                                \
    if (!testenv::HaveTool(tool)) MISSING_REFERENCE() << tool " not installed";       \
  } while (0)

// Ends the current test when the outside test data (tests/testdata) is missing
// from the checkout: a skip on a developer's machine, a failure under CI.
#define REQUIRE_SHARED_TESTDATA()                                                         \
  do {                                                                                    \
    if (testenv::SharedTestdata().empty())                                                \
      MISSING_REFERENCE() << "tests/testdata not found in the source tree";      \
  } while (0)
