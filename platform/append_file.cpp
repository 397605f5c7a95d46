// AppendFile on the process's file thread, which runs file work in the order
// asked.
#include "platform/append_file.h"

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/work_thread.h"

namespace platform {

struct AppendFile::Shared {
  // Set by Open, then only the file thread's until every append handed over is made.
  File file;
  std::string path;
  uint64_t device = 0, inode = 0;
  int64_t size = 0;        // what the appends made so far left
  bool unsynced = false;   // appended since the last sync
  // Guarded by mutex.
  std::mutex mutex;
  std::condition_variable made;
  std::string waiting;          // the appends not yet taken by the file thread, in order
  std::vector<size_t> ends;     // where each of them ends in `waiting`
  bool sync_asked = false;      // by one of them
  int pending = 0;              // appends handed over and not yet made
  bool queued = false;          // the file thread has this file's writes queued or running
  State state = State::kWritten;
  int error = 0;
};

namespace {

// The process's file thread.
WorkThread& FileThread() {
  static WorkThread& thread = WorkThread::NewForProcess();
  return thread;
}

// Appends `bytes` (appends ending at `ends`) to a file still written, in one
// write; the state it leaves.
AppendFile::State AppendNow(AppendFile::Shared& s, const std::string& bytes, const std::vector<size_t>& ends,
                            bool sync, int& error) {
  FileStatus now;
  if (!GetFileStatus(s.path.c_str(), &now) || now.device != s.device || now.inode != s.inode || now.size != s.size)
    return AppendFile::State::kStale;
  // A sync that failed may have lost what the OS held: a later one would not say so.
  if (!s.file.SyncedWell()) {
    error = s.file.Error();
    return AppendFile::State::kFailed;
  }
  if (!s.file.Write(bytes.data(), bytes.size())) {
    error = s.file.Error();
    // Part of a write a full disk took would end the file in a torn record:
    // the file keeps the appends the disk took whole.
    const int64_t taken = s.file.Size() - s.size;
    size_t whole = 0;
    for (const size_t end : ends)
      if (static_cast<int64_t>(end) <= taken) whole = end;
    s.size += static_cast<int64_t>(whole);
    s.file.Truncate(s.size);
    return AppendFile::State::kFailed;
  }
  s.size += static_cast<int64_t>(bytes.size());
  s.unsynced = s.unsynced || !bytes.empty();
  // The sync thread syncs: a sync would hold the appends after it for as long
  // as the disk takes.
  if (sync && s.unsynced) {
    s.unsynced = false;
    s.file.SyncSoon();
  }
  return AppendFile::State::kWritten;
}

// On the file thread: makes every append waiting in one write, then again
// while more came meanwhile (see the header).
void Writes(const std::shared_ptr<AppendFile::Shared>& shared) {
  AppendFile::Shared& s = *shared;
  std::string bytes;
  std::vector<size_t> ends;
  bool sync;
  AppendFile::State state;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    bytes.swap(s.waiting);
    ends.swap(s.ends);
    sync = s.sync_asked;
    s.sync_asked = false;
    state = s.state;
  }
  int error = 0;
  if (state == AppendFile::State::kWritten) state = AppendNow(s, bytes, ends, sync, error);
  bool more;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.state = state;
    if (error != 0) s.error = error;
    s.pending -= static_cast<int>(ends.size());
    more = !s.ends.empty();
    s.queued = more;
    s.made.notify_all();
  }
  // Queued again rather than looped, so that other files' work is not held.
  if (more) QueueFileWork([shared] { Writes(shared); });
}

}  // namespace

void QueueFileWork(std::function<void()> work) { FileThread().Queue(std::move(work)); }

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const char* path, int* error) {
  Close();
  auto s = std::make_shared<Shared>();
  FileStatus status;
  if (!s->file.Open(path, File::kWrite, File::kOpenExisting, true) || !GetFileStatus(path, &status)) {
    *error = s->file.Error() != 0 ? s->file.Error() : errno;
    return false;
  }
  s->path = path;
  s->device = status.device;
  s->inode = status.inode;
  s->size = status.size;
  shared_ = std::move(s);
  return true;
}

void AppendFile::Append(std::string bytes, bool sync) {
  if (!shared_) return;
  Shared& s = *shared_;
  bool wake;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.made.wait(lock, [&s] { return s.pending < kMaxPending; });
    if (s.waiting.empty())
      s.waiting = std::move(bytes);
    else
      s.waiting += bytes;
    s.ends.push_back(s.waiting.size());
    s.sync_asked = s.sync_asked || sync;
    ++s.pending;
    // A file thread at this file's writes takes this append with them: no wake.
    wake = !s.queued;
    s.queued = true;
  }
  if (wake) QueueFileWork([shared = shared_] { Writes(shared); });
}

AppendFile::State AppendFile::Check(bool wait, int* error) {
  if (!shared_) return State::kWritten;
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (wait) shared_->made.wait(lock, [this] { return shared_->pending == 0; });
  if (shared_->state == State::kFailed) *error = shared_->error;
  return shared_->state;
}

void AppendFile::Close() {
  if (!shared_) return;
  int error = 0;
  // Nothing pending: the file thread no longer touches the file.
  if (Check(true, &error) == State::kWritten) {
    if (shared_->unsynced)
      shared_->file.Sync();
    else
      shared_->file.SyncedWell(true);
  }
  shared_->file.Close();
  shared_.reset();
}

}  // namespace platform
