#pragma once
// WorkThread: a thread of its own that runs the work queued, in the order
// queued; started by the first. Stop finishes what is queued; work queued after
// it runs at once on the caller's thread. The process's threads of this kind
// (the sync thread, the file thread) are never destroyed, so that work may be
// queued to the end, and are stopped at exit.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class WorkThread {
 public:
  // A thread of the process's: never destroyed, stopped at exit (the last made
  // first).
  static WorkThread& NewForProcess();

  void Queue(std::function<void()> work);
  void Stop();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
  bool stopped_ = false;
};

}  // namespace platform
