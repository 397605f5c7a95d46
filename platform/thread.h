#pragma once
// Thread-side primitives not covered by the standard library: a waitable event,
// and the count of processors this process may run on.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// An event a thread can wait for. Auto-reset: a Set releases one waiter (or the
// next one to come) and the event falls back to not signalled. Manual-reset: it
// stays signalled, releasing every waiter, until Reset.
class Event {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  explicit Event(bool autoReset = true, bool signalled = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Waits up to the given milliseconds (kInfinite: without limit); true when the
  // event was signalled, false on time-out.
  bool Wait(uint32_t milliseconds);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool autoReset_;
  bool signalled_;
};

// The processors this process may run on (its affinity, which a user may have
// narrowed), at least 1.
int UsableProcessors();

}  // namespace platform
