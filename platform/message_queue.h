#pragma once
// POSIX message queues that only their user's own processes can reach, and a
// reader that takes requests from one on a thread of its own at a bounded rate.
//
// A queue is made with mode 0600 under umask 077 and O_EXCL; one that already
// exists is used only when fstat shows it owned by this process's effective
// user with no group or other permission bits. Anything else is refused with a
// reason: a queue another user made first, or one left open to others, would
// let other users' processes speak for this user.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

enum class QueueAccess { kRead, kWrite };

// The effective user of this process, whose queues these are.
unsigned EffectiveUserId();

// Opens the queue `name` (a POSIX queue name: "/" and no further "/") for
// reading or writing, non-blocking, creating it with room for maxMessages of
// maxBytes each when it does not exist. Gives the descriptor, or -1 with *err
// set (errno of the failing call, or EACCES for a refused queue) and *refusal
// saying why, in one line that names the queue. *created (when given) tells
// whether this call made the queue.
int OpenUserQueue(const std::string& name, QueueAccess access, long maxMessages, long maxBytes,
                  std::string* refusal, int* err, bool* created = nullptr);
// Takes an exclusive lock on the open queue without waiting, held until the
// descriptor is closed or the process ends (a crash frees it). False with *err
// = EWOULDBLOCK when another process holds it: that process answers on it.
bool LockQueue(int queue, int* err);
void CloseQueue(int queue);
// Removes the name; the queue lives on while descriptors are open. False with
// *err set when it could not be removed (ENOENT: there was none).
bool UnlinkQueue(const std::string& name, int* err);
// The largest message the queue holds, in bytes; 0 when it cannot be read.
long QueueMessageSize(int queue);

// Puts one message without waiting: false with *err = EAGAIN when the queue is
// full (its reader is not reading), or another errno.
bool QueueSendNow(int queue, const char* data, size_t len, int* err);

// How fast a reader takes messages: a token bucket of `burst` messages refilled
// at `perSecond` (times from the current clock), and at most `inFlight`
// messages handed on and not yet reported Done. While a bound holds the reader
// leaves messages in the queue, so a flooding sender finds it full.
struct ReadBounds {
  int perSecond = 1000;
  int burst = 100;
  int inFlight = 4;
};

// The token bucket of ReadBounds, apart so that it can be driven by hand.
class RateBound {
 public:
  RateBound(int perSecond, int burst, uint64_t nowMs);
  // Takes a token when one is there; true when it did.
  bool Take(uint64_t nowMs);
  // Milliseconds until a token is there (0: now).
  uint32_t WaitMs(uint64_t nowMs);

 private:
  void Refill(uint64_t nowMs);
  double tokens_;
  double perSecond_;
  double burst_;
  uint64_t last_;
};

// Reads whole messages from a queue opened for reading and hands each, as an
// owned copy, to `deliver` on the reader's thread. The reader does not own the
// queue descriptor.
class QueueReader {
 public:
  using Deliver = std::function<void(std::string message)>;

  QueueReader(int queue, ReadBounds bounds, Deliver deliver);
  // Stops the thread.
  ~QueueReader();
  QueueReader(const QueueReader&) = delete;
  QueueReader& operator=(const QueueReader&) = delete;

  // False with *err set when the thread's wake-up descriptor cannot be made.
  bool Start(int* err);
  // Ends the thread and waits for it; a message being delivered is delivered.
  void Stop();
  // The consumer has handled one delivered message (any thread).
  void Done();
  int InFlight() const { return inFlight_.load(); }

 private:
  void Run();
  // Waits until a slot and a token are there; false when told to stop.
  bool WaitForRoom();

  int queue_;
  ReadBounds bounds_;
  Deliver deliver_;
  RateBound rate_;
  std::atomic<int> inFlight_{0};
  std::mutex mutex_;
  std::condition_variable room_;
  bool stop_ = false;
  int wake_ = -1;  // eventfd: written by Stop, polled beside the queue
  std::thread thread_;
};

}  // namespace platform
