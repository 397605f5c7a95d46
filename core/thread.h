#pragma once
// The worker-thread base, the lock wrappers and the wake-up event.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/dstring.h"

namespace platform {
class Event;
}

// Base of every worker thread: runs the derived class's body once on its own
// thread and keeps a busy flag that the owner polls. Stopping is the derived
// class's business (its own flag and event). The owner destroys the object only
// after IsBusy() turned 0.
class TThreadQJX {
 public:
  explicit TThreadQJX(const DString& threadName);
  virtual ~TThreadQJX();
  TThreadQJX(const TThreadQJX&) = delete;
  TThreadQJX& operator=(const TThreadQJX&) = delete;

  // The thread's body.
  virtual void Run() = 0;
  // Runs after the body, whatever the body did.
  virtual void OnFinish() {}

  // Starts the thread at once; 1 when it was created, 0 otherwise (also when
  // the object was started before).
  int Start();
  // 1 from construction until the thread procedure ends, 0 afterwards.
  int IsBusy() const { return busy.load(std::memory_order_acquire); }
  // Called by a transfer dialog after a transfer ends; nothing to do here.
  void EndNotify() {}

  // The thread procedure: Run, then OnFinish, each with every exception caught,
  // then busy falls to 0. Returns 1.
  static int ThreadProc(TThreadQJX* thread);

  const DString& Name() const { return name; }
  uint32_t ThreadId() const { return threadId.load(std::memory_order_acquire); }

 protected:
  DString name;
  std::thread handle;
  // Process-unique number of the started thread; 0 before Start.
  std::atomic<uint32_t> threadId{0};
  std::atomic<int32_t> busy{1};
};

// A critical section: a lock that the thread holding it may enter again; each
// Enter is matched by one Leave.
class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  // Enters only when no other thread holds the section; true when entered.
  bool TryEnter() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a critical section for a scope. A null section makes every operation a no-op.
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection* section, bool lockNow = true);
  ~ScopedLock() { Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

  // Enters the remembered section, unless already held through this lock.
  void Lock();
  // Leaves the section when this lock holds it, and forgets it: a later Lock
  // or the destructor then does nothing.
  void Unlock();

 private:
  CriticalSection* section_;
  bool held_ = false;
};

// An auto-reset event: Set releases one waiting thread (or the next to wait) and
// the event falls back to not signalled. Starts not signalled.
class SyncEvent {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;
  // Results of Wait.
  static constexpr uint32_t kSignalled = 0;
  static constexpr uint32_t kTimeout = 258;
  static constexpr uint32_t kFailed = 0xFFFFFFFFu;  // the event was closed

  SyncEvent();
  ~SyncEvent();
  SyncEvent(const SyncEvent&) = delete;
  SyncEvent& operator=(const SyncEvent&) = delete;

  // Releases the event; Set, Reset and Wait do nothing (Wait gives kFailed) afterwards.
  // Not to be called while another thread may be waiting.
  void Close();
  void Set();
  void Reset();
  // Waits up to the given milliseconds (kInfinite: without limit).
  uint32_t Wait(uint32_t milliseconds);

 private:
  std::unique_ptr<platform::Event> event_;
};
