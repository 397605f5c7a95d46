#include "platform/thread.h"

#include <sched.h>

#include <chrono>
#include <thread>

namespace platform {

Event::Event(bool autoReset, bool signalled) : autoReset_(autoReset), signalled_(signalled) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  // One waiter suffices for an auto-reset event: it consumes the signal.
  if (autoReset_)
    changed_.notify_one();
  else
    changed_.notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto isSet = [this] { return signalled_; };
  if (milliseconds == kInfinite)
    changed_.wait(lock, isSet);
  else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet))
    return false;
  if (autoReset_) signalled_ = false;
  return true;
}

int UsableProcessors() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) return CPU_COUNT(&cpus);
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace platform
