/*
 * Carries posted messages, sent calls, input and a quit flag from other threads to the one that
 * drains them, under a single mutex. Producers add their work and ask WakeLocked whether a waiter
 * must be woken, through its own waker or the condition variable. The draining side sleeps in Wait
 * and then takes the work out, TakeNext giving one item at a time. Messages and calls are accepted
 * only for a window that was opened, and closing it discards what is queued for it.
 */
#include "platform/ui_queue.h"

#include <algorithm>
#include <chrono>

namespace platform {

UiQueue::~UiQueue() {
  // A sender blocked in SendAndWait holds its own share of the call, so dropping ours would not
  // break the promise: without an answer it would wait forever.
  for (auto& call : sent_) call->answer.set_value(0);
}

void UiQueue::OpenWindow(WinHandle window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Doubling keeps growth rare: with 8 slots, window 8 gives max(9, 16) = 16. New slots start
  // closed.
  if (window >= open_.size()) open_.resize(std::max<size_t>(window + 1, open_.size() * 2), 0);
  open_[window] = 1;
}

void UiQueue::CloseWindow(WinHandle window) {
  std::deque<Message> dropped;  // freed after unlocking: a payload's destructor may be slow
  std::vector<std::shared_ptr<SentCall>> unanswered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked(window)) return;
    // Cleared under the same lock as the purge, so no message can slip in between the two.
    open_[window] = 0;
    auto keep = std::stable_partition(posted_.begin(), posted_.end(),
                                      [window](const Message& m) { return m.window != window; });
    std::move(keep, posted_.end(), std::back_inserter(dropped));
    posted_.erase(keep, posted_.end());
    for (auto it = sent_.begin(); it != sent_.end();) {
      if ((*it)->message.window == window) {
        unanswered.push_back(*it);
        it = sent_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& call : unanswered) call->answer.set_value(0);
}

bool UiQueue::IsOpen(WinHandle window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return IsOpenLocked(window);
}

bool UiQueue::HasWorkLocked(WaitFor what) const {
  if (!input_.empty()) return true;
  return what == WaitFor::kAnything && (!posted_.empty() || !sent_.empty() || quit_);
}

// The caller holds mutex_ and calls Wake on the result after unlocking. Null means nobody needs
// waking or the condition variable was already notified; a wait for input only sleeps through
// other work.
QueueWaker* UiQueue::WakeLocked(bool input) {
  if (!waiting_ || (!input && waitFor_ == WaitFor::kInputOnly)) return nullptr;
  waiting_ = false;  // one wake per wait is enough
  if (waker_ != nullptr) return waker_;
  arrived_.notify_one();
  return nullptr;
}

bool UiQueue::Post(WinHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam,
                   std::unique_ptr<Payload> payload) {
  QueueWaker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked(window)) return false;  // the payload goes with this frame
    posted_.push_back(Message{window, code, wparam, lparam, std::move(payload)});
    wake = WakeLocked(false);
  }
  if (wake != nullptr) wake->Wake();
  return true;
}

bool UiQueue::PostUnlessQueued(WinHandle window, uint32_t code, uintptr_t wparam, intptr_t lparam,
                               std::unique_ptr<Payload> payload) {
  QueueWaker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked(window)) return false;
    // Only window and code are compared: the queued message keeps its own parameters and the new
    // ones are dropped. False thus means closed or already queued.
    for (const Message& m : posted_)
      if (m.window == window && m.code == code) return false;
    posted_.push_back(Message{window, code, wparam, lparam, std::move(payload)});
    wake = WakeLocked(false);
  }
  if (wake != nullptr) wake->Wake();
  return true;
}

bool UiQueue::IsQueued(WinHandle window, uint32_t code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(posted_.begin(), posted_.end(),
                     [&](const Message& m) { return m.window == window && m.code == code; });
}

size_t UiQueue::PostedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return posted_.size();
}

size_t UiQueue::SentCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_.size();
}

void UiQueue::PostQuit(int exitCode) {
  QueueWaker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A flag and not a queue entry: a second call before it is taken just replaces the exit code.
    quit_ = true;
    exitCode_ = exitCode;
    wake = WakeLocked(false);
  }
  if (wake != nullptr) wake->Wake();
}

intptr_t UiQueue::SendAndWait(Message message) {
  auto call = std::make_shared<SentCall>();
  call->message = std::move(message);
  std::future<intptr_t> answer = call->answer.get_future();
  QueueWaker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!IsOpenLocked(call->message.window)) return 0;
    sent_.push_back(call);
    wake = WakeLocked(false);
  }
  if (wake != nullptr) wake->Wake();
  // Blocks without a timeout until the call is answered, its window closes or the queue is
  // destroyed. The draining thread must not call this, as it would wait for itself.
  return answer.get();
}

void UiQueue::PushInput(const InputEvent& event) {
  QueueWaker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    input_.push_back(event);
    wake = WakeLocked(true);
  }
  if (wake != nullptr) wake->Wake();
}

UiQueue::Lane UiQueue::TakeNext(std::shared_ptr<SentCall>& sent, Message& posted, int& exitCode,
                                InputEvent& input) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Sent calls go before posted messages, then quit, then input, so quit is reported once the
  // first two are empty. Only the output of the returned lane is set, and the taker of a sent call
  // must answer it.
  if (!sent_.empty()) {
    sent = std::move(sent_.front());
    sent_.pop_front();
    return Lane::kSent;
  }
  if (!posted_.empty()) {
    posted = std::move(posted_.front());
    posted_.pop_front();
    return Lane::kPosted;
  }
  if (quit_) {
    quit_ = false;
    exitCode = exitCode_;
    return Lane::kQuit;
  }
  if (!input_.empty()) {
    input = input_.front();
    input_.pop_front();
    return Lane::kInput;
  }
  return Lane::kNone;
}

bool UiQueue::TakePosted(Message& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (posted_.empty()) return false;
  out = std::move(posted_.front());
  posted_.pop_front();
  return true;
}

bool UiQueue::TakeInput(InputEvent& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (input_.empty()) return false;
  out = input_.front();
  input_.pop_front();
  return true;
}

bool UiQueue::PeekInput(size_t index, InputEvent& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= input_.size()) return false;
  out = input_[index];
  return true;
}

void UiQueue::Wait(uint32_t timeoutMs, QueueWaker* waker, WaitFor what) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (HasWorkLocked(what) || timeoutMs == 0) return;
  waiting_ = true;
  waitFor_ = what;
  if (waker != nullptr) {
    waker_ = waker;
    // Unlocked so that producers can get in. Wake may come before Block starts, so the waker has
    // to remember it.
    lock.unlock();
    waker->Block(timeoutMs);
    lock.lock();
    waker_ = nullptr;
  } else {
    auto ready = [&] { return HasWorkLocked(what); };
    if (timeoutMs == kInfinite)
      arrived_.wait(lock, ready);
    else
      arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  }
  // Still set after a timeout, when no producer has cleared it.
  waiting_ = false;
}

}  // namespace platform
