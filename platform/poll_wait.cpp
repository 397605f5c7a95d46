/*
 * Bounds descriptor I/O by time: a wait is a poll() measured against a steady-clock deadline, and
 * the writer tries its call first, waiting only when the descriptor takes nothing. Errors travel
 * as errno values through err.
 */
#include "platform/poll_wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int WaitForDescriptor(int fd, short events, int ms, int* err, const std::atomic<bool>* cancel) {
  // Set once: signals and slices use up this time instead of starting it anew.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (cancel != nullptr && cancel->load()) {
      *err = ECANCELED;
      return -1;
    }
    pollfd p{fd, events, 0};
    // With a cancel flag, 250 ms is polled as at most 100, 100 and 50, and the flag is read before
    // each slice.
    const int r = ::poll(&p, 1, cancel != nullptr && ms > kCancelSliceMs ? kCancelSliceMs : ms);
    if (r > 0) {
      if (p.revents & POLLNVAL) {
        *err = EBADF;
        return -1;
      }
      return 1;
    }
    if (r == 0) {
      // A slice of a cancellable wait has passed: the wait goes on while time is left.
      ms = cancel != nullptr ? MsLeft(deadline) : 0;
      if (ms == 0) return 0;
      continue;
    }
    if (errno != EINTR) {
      *err = errno;
      return -1;
    }
    ms = MsLeft(deadline);
  }
}

bool WriteAllWaiting(int fd, const char* data, size_t len, int idleMs, bool isSocket, int* err) {
  size_t done = 0;
  while (done < len) {
    const ssize_t n = isSocket ? ::send(fd, data + done, len - done, MSG_NOSIGNAL)
                               : ::write(fd, data + done, len - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      *err = errno;
      return false;
    }
    // Each stall gets the full idleMs, so a slow peer that keeps taking bytes meets no overall
    // limit.
    const int r = WaitForDescriptor(fd, POLLOUT, idleMs, err);
    if (r < 0) return false;
    if (r == 0) {
      *err = ETIMEDOUT;
      return false;
    }
  }
  return true;
}

}  // namespace platform
