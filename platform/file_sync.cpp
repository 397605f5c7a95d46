// File::SyncSoon: fsync on a thread of its own. The thread gets a duplicate of
// the descriptor, so the file may be closed (and its number reused) while the
// sync runs; a sync through any descriptor of a file writes all its data.
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "platform/files.h"
#include "platform/work_thread.h"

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

// The process's sync thread: syncs in the order asked.
WorkThread& SyncThread() {
  static WorkThread& thread = WorkThread::NewForProcess();
  return thread;
}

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
  // The thread takes the duplicate and closes it once synced.
  SyncThread().Queue([fd, syncs = syncs_] {
    Ends(*syncs, SyncError(fd));
    ::close(fd);
  });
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
