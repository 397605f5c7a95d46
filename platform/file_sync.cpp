// File::SyncSoon: fsync on a thread of its own. The thread gets a duplicate of
// the descriptor, so the file may be closed (and its number reused) while the
// sync runs; a sync through any descriptor of a file writes all its data.
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/files.h"

namespace platform {

struct File::Syncs {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  int error = 0;  // errno of the first failure not yet reported
};

namespace {

// errno of an fsync that failed; 0 when the data is on disk or the file is of a
// kind that cannot be synced (as File::Sync counts it).
int SyncError(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

void Ends(File::Syncs& syncs, int error);

// The process's sync thread: syncs in the order asked. Never destroyed (files may
// be synced to the end); at exit it finishes what is queued, then later requests
// are synced at once by the caller.
class SyncThread {
 public:
  static SyncThread& Get() {
    static SyncThread* thread = [] {
      auto* t = new SyncThread;
      std::atexit([] { Get().Stop(); });
      return t;
    }();
    return *thread;
  }

  // Takes fd (a duplicate) and closes it once synced.
  void Queue(int fd, std::shared_ptr<File::Syncs> syncs) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stopped_) {
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        queue_.emplace_back(fd, std::move(syncs));
        wake_.notify_one();
        return;
      }
    }
    Ends(*syncs, SyncError(fd));
    ::close(fd);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto [fd, syncs] = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      Ends(*syncs, SyncError(fd));
      ::close(fd);
      lock.lock();
    }
  }

  void Stop() {
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      thread = std::move(thread_);
      wake_.notify_one();
    }
    if (thread.joinable()) thread.join();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int, std::shared_ptr<File::Syncs>>> queue_;
  std::thread thread_;
  bool stopped_ = false;
};

void Ends(File::Syncs& syncs, int error) {
  std::lock_guard<std::mutex> lock(syncs.mutex);
  --syncs.running;
  if (error != 0 && syncs.error == 0) syncs.error = error;
  syncs.ended.notify_all();
}

}  // namespace

void File::SyncSoon() {
  if (fd_ < 0) return;
  if (!syncs_) syncs_ = std::make_shared<Syncs>();
  const int fd = ::dup(fd_);
  const int dup_error = errno;
  {
    std::lock_guard<std::mutex> lock(syncs_->mutex);
    if (fd < 0) {
      if (syncs_->error == 0) syncs_->error = dup_error;
      return;
    }
    ++syncs_->running;
  }
  SyncThread::Get().Queue(fd, syncs_);
}

bool File::SyncedWell(bool wait) {
  if (!syncs_) return true;
  std::unique_lock<std::mutex> lock(syncs_->mutex);
  if (wait) syncs_->ended.wait(lock, [this] { return syncs_->running == 0; });
  if (syncs_->error == 0) return true;
  err_ = syncs_->error;
  syncs_->error = 0;
  return false;
}

}  // namespace platform
