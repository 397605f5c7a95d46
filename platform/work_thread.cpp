/*
 * Runs jobs on a background thread; one mutex guards the queue, the stop flag and the thread
 * handle, and is released while a job runs, so a job may queue more.
 */
#include "platform/work_thread.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::mutex process_threads_mutex;
std::vector<WorkThread*>* process_threads = nullptr;

void StopProcessThreads() {
  std::vector<WorkThread*> threads;
  {
    std::lock_guard<std::mutex> lock(process_threads_mutex);
    threads = *process_threads;
  }
  // Stop joins, so the list's lock is released first: a job still finishing may call
  // NewForProcess, which takes it.
  for (auto t = threads.rbegin(); t != threads.rend(); ++t) (*t)->Stop();
}

}  // namespace

WorkThread& WorkThread::NewForProcess() {
  auto* thread = new WorkThread;
  std::lock_guard<std::mutex> lock(process_threads_mutex);
  if (process_threads == nullptr) {
    process_threads = new std::vector<WorkThread*>;
    std::atexit(StopProcessThreads);
  }
  process_threads->push_back(thread);
  return *thread;
}

void WorkThread::Queue(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopped_) {
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      queue_.push_back(std::move(work));
      wake_.notify_one();
      return;
    }
  }
  work();
}

void WorkThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
    // An empty queue here means stopped_ is set, so jobs queued before the stop still run.
    if (queue_.empty()) return;
    std::function<void()> work = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    work();
    // Destroys the captures before relocking, since their destructors may call Queue.
    work = nullptr;
    lock.lock();
  }
}

void WorkThread::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    // Moved out under the lock, so a second Stop finds nothing to join; joined after unlocking,
    // because Run needs the mutex to finish.
    thread = std::move(thread_);
    wake_.notify_one();
  }
  if (thread.joinable()) thread.join();
}

}  // namespace platform
