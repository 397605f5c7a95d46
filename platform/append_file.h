#pragma once
// AppendFile: a file that grows by appends which the process's file thread
// makes, in the order asked, so that the thread that appends never waits for the
// disk nor asks the file system about the file. The file thread gets the bytes
// themselves (never an object of the caller) and shares with the AppendFile only
// what it owns, so an append still pending may outlive anything of its caller.
// The appends waiting when the file thread comes to the file go out in one
// write, and an append made while the file thread is at the file's writes joins
// them without waking it: an append costs its caller a wake of the file thread
// at most, however fast they come.
//
// Each write is made only while the file at its path is still the one opened
// and holds what the appends before it left (same device, inode and size); else
// the file is Stale: another writer replaced, removed or grew it. Of a write the
// disk takes only in part (full) the file keeps the appends it took whole and
// the rest is cut back off, so the file ends with an append's end, and the file
// is Failed. Once Stale or Failed the file takes no further appends (a later one
// would leave a gap) until it is opened again. A sync asked with an append goes
// to the process's sync thread (File::SyncSoon) once the write that carries the
// append is made, so that the appends after it do not wait for the disk.
//
// At most kMaxPending appends are handed over and not yet made: a crash (a
// kill) loses at most those. An Append finding that many waits until the file
// thread has made some: a disk slower than the appends for long holds the
// caller (memory stays bounded) and loses nothing.
//
// Threads: one thread uses an AppendFile at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Has the process's file thread run `work` after the work queued before it (the
// appends of every AppendFile handed over before it among it; a later append
// may join a write queued before it). After exit has begun it runs at once,
// on the caller's thread.
void QueueFileWork(std::function<void()> work);

class AppendFile {
 public:
  // At a receiver's pace of records (one to ten a second) the disk may stall
  // for seconds before an Append waits.
  static constexpr int kMaxPending = 16;
  enum class State { kWritten, kStale, kFailed };

  AppendFile() = default;
  // Closes (see Close).
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Closes the file open, then opens the existing file at `path` for appending:
  // the appends expect it as it is now. False with errno in *error.
  bool Open(const char* path, int* error);
  bool IsOpen() const { return shared_ != nullptr; }
  // Hands `bytes` to the file thread to be appended, then (`sync`) the file to
  // be synced with everything appended so far. An empty append only syncs. A
  // sync that fails makes the file Failed too.
  void Append(std::string bytes, bool sync);
  // What the file thread found so far; with `wait`, once the appends handed
  // over are made. kFailed with the errno in *error.
  State Check(bool wait, int* error);
  // Waits for the appends handed over and the syncs they started, syncs what
  // they wrote since, and closes.
  void Close();

  // What the file and the file thread share (append_file.cpp).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
