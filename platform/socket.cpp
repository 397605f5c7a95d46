/*
 * Opens TCP connections and moves bytes over them. Descriptors are non-blocking from their
 * creation, so waiting happens in the poll helpers, with a time limit and, for connecting and
 * receiving, an optional cancel flag. TcpConnect returns a descriptor that the caller owns and
 * ends with TcpClose; error codes come back through the pointers passed in.
 */
#include "platform/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>

#include "platform/poll_wait.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

int ConnectOne(const addrinfo* ai, int connectMs, int* err, const std::atomic<bool>* cancel) {
  const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          ai->ai_protocol);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect that is still under way.
    if (errno != EINPROGRESS) {
      *err = errno;
      ::close(fd);
      return -1;
    }
    const int r = WaitForDescriptor(fd, POLLOUT, connectMs, err, cancel);
    int soerr = 0;
    socklen_t len = sizeof soerr;
    // A socket also becomes writable when its connect has failed, so SO_ERROR has to tell the
    // outcome.
    if (r == 0) soerr = ETIMEDOUT;
    else if (r < 0) soerr = *err;
    else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) soerr = errno;
    if (soerr != 0) {
      *err = soerr;
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

}  // namespace

void IgnoreSigpipe() {
  static std::once_flag once;
  // Holds for the whole process: writing to a closed connection then fails with EPIPE instead of
  // ending the program.
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

int TcpConnect(const std::string& host, int port, int connectMs, int* gaiError, int* err,
               const std::atomic<bool>* cancel) {
  IgnoreSigpipe();
  *gaiError = 0;
  *err = 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int g = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (g != 0) {
    *gaiError = g;
    // Only with EAI_SYSTEM does errno carry the cause.
    if (g == EAI_SYSTEM) *err = errno;
    return -1;
  }
  // One budget for all addresses, counted from the end of the name lookup: of 5000 ms, a first
  // address that fails after 3000 leaves 2000 for the others.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(connectMs);
  int fd = -1;
  for (const addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
    fd = ConnectOne(ai, MsLeft(deadline), err, cancel);
    // A refused address leads on to the next one; a cancel or a spent budget ends the search.
    if (fd < 0 && (MsLeft(deadline) == 0 || *err == ECANCELED)) break;
  }
  ::freeaddrinfo(list);
  return fd;
}

std::string ResolveErrorText(int gaiError) { return ::gai_strerror(gaiError); }

bool TcpSendAll(int fd, const char* data, size_t len, int idleMs, int* err) {
  return WriteAllWaiting(fd, data, len, idleMs, true, err);
}

long TcpRecv(int fd, char* buf, size_t max, int idleMs, int* err, const std::atomic<bool>* cancel) {
  for (;;) {
    // Data already there is returned without waiting. Zero means the peer has ended its side,
    // given a `max` above zero.
    const ssize_t n = ::recv(fd, buf, max, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *err = errno;
      return -1;
    }
    const int r = WaitForDescriptor(fd, POLLIN, idleMs, err, cancel);
    if (r < 0) return -1;
    if (r == 0) {
      *err = ETIMEDOUT;
      return -1;
    }
  }
}

void TcpClose(int fd) {
  // The -1 of a failed TcpConnect may be passed in.
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

bool TcpSetSendBuffer(int fd, int bytes) {
  return ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

}  // namespace platform
