#pragma once
// The one message queue of the user interface. Any thread may post to it; the
// UI thread takes from it. Three lanes: messages sent from other threads (their
// senders wait for the answer), posted messages and device input (stylus and
// keys), plus the quit request. Paint and timer messages are not queued: the
// window system makes them when the lanes are empty.
//
// Threading: every public call takes one mutex, so a check and an insert made
// by one call (PostUnlessQueued) are one step for every other thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gui_types.h"

namespace platform {

// kPointerMove: a mouse moving without its button held (the stylus is up).
enum class InputKind : uint8_t { kStylusDown, kStylusMove, kStylusUp, kKeyDown, kKeyUp, kChar, kPointerMove, kWheel };

// One device event: screen coordinates for the stylus, a key code for keys
// (for kChar the character typed, a Unicode code point; for kWheel the steps
// as an int32_t, at the pointer's screen point);
// `time` is the monotonic milliseconds of the current clock when it arrived.
struct InputEvent {
  InputKind kind = InputKind::kStylusDown;
  Point point;
  uint32_t key = 0;
  uint64_t time = 0;
};

// A message sent from another thread, answered by the UI thread.
struct SentCall {
  Message message;
  std::promise<intptr_t> answer;
};

// How a display back end waits when it has its own event source: the queue
// calls Wake (from any thread) when something arrives while Block waits.
class QueueWaker {
 public:
  virtual ~QueueWaker() = default;
  virtual void Wake() = 0;
  virtual void Block(uint32_t timeoutMs) = 0;
};

class UiQueue {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;
  enum class WaitFor { kAnything, kInputOnly };

  UiQueue() = default;
  // Answers every waiting sender with 0.
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // Destinations: only an open window receives. Closing drops its queued
  // messages (freeing their payloads) and answers its waiting senders with 0.
  void OpenWindow(WinHandle window);
  void CloseWindow(WinHandle window);
  bool IsOpen(WinHandle window) const;

  // Appends a message. False, and the payload freed, when the window is not open.
  bool Post(WinHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam,
            std::unique_ptr<Payload> payload = nullptr);
  // Posts only when no message of this code for this window is queued; the
  // check and the append are one step. True when it posted.
  bool PostUnlessQueued(WinHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam,
                        std::unique_ptr<Payload> payload = nullptr);
  // Whether a posted message of this code for this window waits.
  bool IsQueued(WinHandle window, uint32_t code) const;
  size_t PostedCount() const;
  // Messages sent from other threads that wait for the UI thread.
  size_t SentCount() const;
  // Asks the UI thread's loop to end with this exit code.
  void PostQuit(int exitCode);

  // From a thread other than the UI thread: queues the message and blocks
  // until the UI thread has handled it. 0 when the window is not open or is
  // closed before the answer.
  intptr_t SendAndWait(Message message);

  void PushInput(const InputEvent& event);

  // UI thread: takes the next entry of the first lane that has one, in the
  // order sent, posted, quit, input, under one lock; the lane it came from.
  enum class Lane { kNone, kSent, kPosted, kQuit, kInput };
  Lane TakeNext(std::shared_ptr<SentCall>& sent, Message& posted, int& exitCode, InputEvent& input);

  // UI thread: takes the next posted message (a queue used without a window
  // system) or input event; false when there is none.
  bool TakePosted(Message& out);
  bool TakeInput(InputEvent& out);
  // The index-th waiting input event without taking it.
  bool PeekInput(size_t index, InputEvent& out) const;

  // UI thread: returns when something of interest is queued, after the time
  // passed, or at once when something already waits. With a waker, the waker
  // blocks instead of the queue's own condition variable.
  void Wait(uint32_t timeoutMs, QueueWaker* waker, WaitFor what = WaitFor::kAnything);

 private:
  bool IsOpenLocked(WinHandle window) const {
    return window < open_.size() && open_[window] != 0;
  }
  bool HasWorkLocked(WaitFor what) const;
  // Wakes the UI thread after an append of input or of anything else, when it
  // waits for that; called with the lock held, it gives the waker to call after
  // unlocking (null: nothing to do or the condition variable was told).
  QueueWaker* WakeLocked(bool input);

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<uint8_t> open_;  // by handle
  std::deque<Message> posted_;
  std::deque<InputEvent> input_;
  std::deque<std::shared_ptr<SentCall>> sent_;
  bool quit_ = false;
  int exitCode_ = 0;
  bool waiting_ = false;
  WaitFor waitFor_ = WaitFor::kAnything;
  QueueWaker* waker_ = nullptr;
};

}  // namespace platform
