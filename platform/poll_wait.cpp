#include "platform/poll_wait.h"

#include <poll.h>

#include <cerrno>

namespace platform {

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int WaitForDescriptor(int fd, short events, int ms, int* err) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, ms);
    if (r > 0) {
      if (p.revents & POLLNVAL) {
        *err = EBADF;
        return -1;
      }
      return 1;
    }
    if (r == 0) return 0;
    if (errno != EINTR) {
      *err = errno;
      return -1;
    }
    ms = MsLeft(deadline);
  }
}

}  // namespace platform
