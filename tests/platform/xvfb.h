#pragma once
// A private virtual X server for real-window tests and benchmarks, and small
// helpers that run the X tools (xdotool, ImageMagick's import) against it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/spawn.h"
#include "tests/common/wait.h"

extern char** environ;

namespace guitest {

// Runs a program without a shell and gives what it wrote to standard output;
// false when it could not start, exited with a failure or was still running
// after `bound` (then killed: import waits forever on a window whose program
// died, as a program a fault ended leaves it).
inline bool RunCapture(const std::vector<std::string>& args, std::string& out,
                       std::chrono::milliseconds bound = testenv::kWaitBound) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  out.clear();
  const auto limit = std::chrono::steady_clock::now() + bound;
  bool inTime = true;
  char buf[4096];
  while (rc == 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
    pollfd ready{fds[0], POLLIN, 0};
    const int r = left <= 0 ? 0 : poll(&ready, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      inTime = false;
      break;
    }
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (rc != 0) return false;
  if (!inTime) kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return inTime && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The pixels an X window shows, as RGB565 rows from the top: ImageMagick's
// import writes them to `scratchFile`. The server widens 5 and 6 bits to 8, so
// the top bits are the screen's. False when import failed or the size differs.
inline bool WindowPixels565(unsigned long window, int width, int height, const std::string& scratchFile,
                            std::vector<uint16_t>& out) {
  std::string ignored;
  if (!RunCapture({"import", "-window", std::to_string(window), "-depth", "8", "rgb:" + scratchFile}, ignored))
    return false;
  std::ifstream in(scratchFile, std::ios::binary);
  const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (rgb.size() != size_t(width) * height * 3) return false;
  out.resize(size_t(width) * height);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + i * 3;
    out[i] = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
  }
  return true;
}

// The X window of that exact title once it is mapped (asked again up to the
// tests' wait bound: a sanitized start on a busy machine may take seconds); 0
// when none appeared.
inline unsigned long VisibleWindowNamed(const std::string& title) {
  unsigned long window = 0;
  std::string out;
  testenv::WaitUntil([&] {
    if (!RunCapture({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, out)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return false;
    }
    window = std::strtoul(out.c_str(), nullptr, 10);
    return true;
  });
  return window;
}

// Asks an X window to close as a window manager's close button does
// (x_close.cpp; kept apart because the X headers' macros clash with others).
bool CloseLikeAWindowManager(unsigned long window);

// Counts the top-level windows shown (mapped) and taken off the screen
// (unmapped) on the X server from its construction on (x_close.cpp).
class TopLevelWindowsWatch {
 public:
  TopLevelWindowsWatch();
  ~TopLevelWindowsWatch();
  TopLevelWindowsWatch(const TopLevelWindowsWatch&) = delete;
  TopLevelWindowsWatch& operator=(const TopLevelWindowsWatch&) = delete;
  // The counts so far; false when the server could not be asked.
  bool Count(int& shown, int& hidden);

 private:
  void* x_ = nullptr;  // the connection that watches
  int shown_ = 0, hidden_ = 0;
};

// Puts each character on a spare key of the X server's keyboard for its lifetime,
// so that xdotool types it with a key the keymap already has (x_keymap.cpp).
class SpareKeys {
 public:
  explicit SpareKeys(const std::u32string& characters);
  // The X key symbols themselves (a dead accent, say).
  explicit SpareKeys(const std::vector<unsigned long>& symbols);
  ~SpareKeys();
  SpareKeys(const SpareKeys&) = delete;
  SpareKeys& operator=(const SpareKeys&) = delete;
  // Whether every character found a key.
  bool Complete() const { return complete_; }

 private:
  std::vector<int> codes_;
  bool complete_ = false;
};

// Starts Xvfb on a free display with one screen of the given size and points
// DISPLAY at it; stops it again when destroyed.
class XvfbServer {
 public:
  XvfbServer(int width, int height) {
    if (!platform::ProgramInPath("Xvfb")) {
      why_ = "Xvfb is not installed (package xvfb)";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Neither of the test's output streams goes to the server: a test that dies without
    // stopping it must not leave CTest waiting on a pipe the server still holds.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    struct pollfd p {fds[0], POLLIN, 0};
    char c;
    // The server writes its display number when it is ready to accept clients.
    while (rc == 0 && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (rc != 0 || number.empty()) {
      why_ = "Xvfb could not start here";
      Stop();
      return;
    }
    const char* old = getenv("DISPLAY");
    if (old != nullptr) oldDisplay_ = old, hadDisplay_ = true;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XvfbServer() {
    Stop();
    if (!Running()) return;
    if (hadDisplay_)
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  bool Running() const { return !display_.empty(); }
  // The server's display name (":N"), empty when it is not running.
  const std::string& Display() const { return display_; }
  // Why it is not running.
  const std::string& Why() const { return why_; }
  // Stops the server's process where it stands (its clients' requests wait), or lets it go on.
  void Pause(bool paused) {
    if (pid_ > 0) kill(pid_, paused ? SIGSTOP : SIGCONT);
  }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  pid_t pid_ = 0;
  std::string display_;
  std::string why_;
  std::string oldDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace guitest
