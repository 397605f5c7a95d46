#include "core/thread.h"

#include <system_error>

#include "platform/thread.h"

namespace {

std::atomic<uint32_t> g_nextThreadId{1};

}  // namespace

TThreadQJX::TThreadQJX(const DString& threadName) : name(threadName) {}

TThreadQJX::~TThreadQJX() {
  if (!handle.joinable()) return;
  // The thread has passed its last use of this object once busy fell; joining
  // only collects it. A thread that deletes its own object cannot join itself.
  if (handle.get_id() == std::this_thread::get_id())
    handle.detach();
  else
    handle.join();
}

int TThreadQJX::Start() {
  if (handle.joinable()) return 0;
  threadId.store(g_nextThreadId.fetch_add(1), std::memory_order_release);
  try {
    handle = std::thread(&TThreadQJX::ThreadProc, this);
  } catch (const std::system_error&) {
    threadId.store(0, std::memory_order_release);
    return 0;
  }
  return 1;
}

int TThreadQJX::ThreadProc(TThreadQJX* thread) {
  thread->busy.store(1, std::memory_order_release);
  try {
    thread->Run();
  } catch (...) {
    // A thread body reports its own trouble; whatever escapes must not end the process.
  }
  try {
    thread->OnFinish();
  } catch (...) {
  }
  thread->busy.store(0, std::memory_order_release);
  return 1;
}

ScopedLock::ScopedLock(CriticalSection* section, bool lockNow) : section_(section) {
  if (lockNow) Lock();
}

void ScopedLock::Lock() {
  if (section_ == nullptr || held_) return;
  section_->Enter();
  held_ = true;
}

void ScopedLock::Unlock() {
  if (section_ != nullptr && held_) section_->Leave();
  held_ = false;
  section_ = nullptr;
}

SyncEvent::SyncEvent() : event_(std::make_unique<platform::Event>(true, false)) {}

SyncEvent::~SyncEvent() = default;

void SyncEvent::Close() { event_.reset(); }

void SyncEvent::Set() {
  if (event_) event_->Set();
}

void SyncEvent::Reset() {
  if (event_) event_->Reset();
}

uint32_t SyncEvent::Wait(uint32_t milliseconds) {
  if (!event_) return kFailed;
  const uint32_t limit = milliseconds == kInfinite ? platform::Event::kInfinite : milliseconds;
  return event_->Wait(limit) ? kSignalled : kTimeout;
}
