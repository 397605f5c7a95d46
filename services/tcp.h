#pragma once
// TcpSocket: a blocking TCP client. Failures give false and an error text.
// Every wait is bounded: connect by the connect time-out, each send or
// receive by the idle time-out (30 s and 60 s unless changed).
// With `tls` set, the connection is TLS with the peer's certificate and host
// name verified (never a fall-back to plain TCP); the calls stay the same.
#include <atomic>
#include <memory>

#include "core/dstring.h"
#include "services/net_failure.h"

namespace platform {
class TlsConnection;
}

// Process-wide socket start-up (a vanished peer must not end the process
// with SIGPIPE). Always succeeds here.
bool StartWinsock(DString& error);

class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Resolves `host` and connects to `port`.
  bool Connect(DString& error);
  void Close();
  // Sends all `length` bytes; a failure closes the connection.
  bool Send(const char* data, int length, DString& error);
  // One receive of at most `size` bytes into `out` (zero bytes kept, then a
  // terminator); `size` becomes the count, 0 when the peer has closed.
  bool Recv(DString& out, int& size, DString& error);
  // Receives until the peer closes, appending every byte to `out`; false when
  // nothing at all came, or when the answer grows beyond the receive limit (what
  // came up to the limit is kept, `total` counts it). The connection stays open.
  bool RecibeTodo(DString& out, int& total, DString& error);
  // The largest answer RecibeTodo takes (64 MB unless changed, as an HTTP answer
  // taken into memory).
  static constexpr int kDefaultReceiveLimit = 64 * 1024 * 1024;
  void SetReceiveLimit(int bytes) { receive_limit_ = bytes < 0 ? 0 : bytes; }

  bool IsOpen() const { return open_; }
  void SetTimeouts(int connectMs, int idleMs) {
    connect_timeout_ms_ = connectMs;
    idle_timeout_ms_ = idleMs;
  }
  // Pause after a connect and after every chunk of RecibeTodo (100 ms unless changed).
  void SetPause(int ms) { pause_ms_ = ms; }
  // A flag that, once set (by another thread), ends a connect or a receive under
  // way soon after, as a failure; null (the default): only the time-outs end them.
  void SetCancel(const std::atomic<bool>* flag) { cancel_ = flag; }
  // The kind of the last failure of Connect, Send or Recv and the system's or
  // the TLS library's words for it (none after a success).
  const NetFailureRecord& Failure() const { return failure_; }
  // Descriptor of the connection (-1 when closed), for socket options.
  int Descriptor() const { return fd_; }

  DString host;
  int port = 0;
  bool tls = false;
  // PEM file of the authorities a TLS peer is checked against ("" = the system's).
  DString ca_bundle;

 private:
  // One receive into buf: the count, 0 when the peer closed, -1 on an error
  // (recorded as the last failure).
  long Receive(char* buf, int max);

  std::unique_ptr<platform::TlsConnection> tls_;
  int fd_ = -1;
  bool open_ = false;
  int connect_timeout_ms_ = 30000;
  int idle_timeout_ms_ = 60000;
  int pause_ms_ = 100;
  int receive_limit_ = kDefaultReceiveLimit;
  const std::atomic<bool>* cancel_ = nullptr;
  NetFailureRecord failure_;
};
