#include "platform/session_end.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <thread>
#include <utility>

namespace platform {

namespace {

sigset_t Termination_Signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  return set;
}

std::function<void()>& Display_Lost_Hook() {
  static std::function<void()> hook;
  return hook;
}

// Xlib calls this once the connection is gone; returning would end the process
// through exit() with every thread still running.
int On_IO_Error(::Display*) {
  if (const std::function<void()>& hook = Display_Lost_Hook()) hook();
  std::_Exit(1);
}

}  // namespace

void BlockTerminationSignals() {
  const sigset_t set = Termination_Signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchTerminationSignals(std::function<void(int)> fn) {
  std::thread([fn = std::move(fn)] {
    const sigset_t set = Termination_Signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    fn(signal);
  }).detach();
}

void OnDisplayLost(std::function<void()> fn) {
  Display_Lost_Hook() = std::move(fn);
  XSetIOErrorHandler(Display_Lost_Hook() ? On_IO_Error : nullptr);
}

}  // namespace platform
