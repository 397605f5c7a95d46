#pragma once
// TLS client connections for links that are no HTTP (the live-position frames):
// the HTTP library makes the TCP connection and the TLS handshake with the same
// security as every https transfer (peer certificate and host name verified
// against the system's CA bundle or a given one, no proxy), then carries raw
// bytes both ways. Every wait is bounded.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/http.h"

namespace platform {

class TlsConnection {
 public:
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // Connects to host:port and completes the handshake within connectMs.
  // `caBundle` is a PEM file of trusted authorities ("" = the system's). Null
  // with *error set when the host is not found, the connection fails or the
  // certificate is refused, and *failure (when given) set to which of these it
  // was. A `cancel` flag that becomes set ends the connect, and any receive
  // below, soon after with an error.
  static std::unique_ptr<TlsConnection> Connect(const std::string& host, int port, const std::string& caBundle,
                                                int connectMs, std::string* error,
                                                const std::atomic<bool>* cancel = nullptr,
                                                HttpFailure* failure = nullptr);

  // Sends every byte; false with *error set when the peer takes nothing for idleMs.
  bool SendAll(const char* data, size_t len, int idleMs, std::string* error);
  // One receive of at most `max` bytes, waiting up to idleMs for data. Gives the
  // count (0 when the peer closed), or -1 with *error set (a time-out included).
  long Recv(char* buf, size_t max, int idleMs, std::string* error);

 private:
  TlsConnection() = default;
  void* curl_ = nullptr;
  int fd_ = -1;
  const std::atomic<bool>* cancel_ = nullptr;
};

}  // namespace platform
