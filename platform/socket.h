#pragma once
// TCP client sockets: name resolution, connect, send and receive, each bounded
// by a time-out. A peer that has gone never raises SIGPIPE.
#include <atomic>
#include <cstddef>
#include <string>

namespace platform {

// Makes SIGPIPE harmless for the process (sends also use MSG_NOSIGNAL).
void IgnoreSigpipe();

// Resolves host (any address family) and connects to the first address that
// answers within connectMs. Gives the descriptor, or -1 with *gaiError set to
// the getaddrinfo code (host not found) or *err to an errno (connect failed).
// A `cancel` flag that becomes set ends the wait for the peer soon after, with
// *err = ECANCELED (as it does every wait below).
int TcpConnect(const std::string& host, int port, int connectMs, int* gaiError, int* err,
               const std::atomic<bool>* cancel = nullptr);

// Text of a getaddrinfo error code.
std::string ResolveErrorText(int gaiError);

// Sends every byte; fails with ETIMEDOUT when the peer takes nothing for idleMs.
bool TcpSendAll(int fd, const char* data, size_t len, int idleMs, int* err);

// One receive of at most `max` bytes, waiting up to idleMs for data. Gives the
// count (0 when the peer closed), or -1 with *err set (ETIMEDOUT on time-out).
long TcpRecv(int fd, char* buf, size_t max, int idleMs, int* err, const std::atomic<bool>* cancel = nullptr);

// Shuts both directions down and closes.
void TcpClose(int fd);

// Sets the kernel send buffer size (tests use a small one to force partial sends).
bool TcpSetSendBuffer(int fd, int bytes);

}  // namespace platform
