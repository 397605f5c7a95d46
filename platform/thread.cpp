#include "platform/thread.h"

#include <chrono>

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

}  // namespace platform
