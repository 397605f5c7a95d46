#include "services/tcp.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/socket.h"
#include "platform/tls_socket.h"

namespace {

void Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

bool StartWinsock(DString&) {
  platform::IgnoreSigpipe();
  return true;
}

TcpSocket::TcpSocket() = default;
TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::Connect(DString& error) {
  if (open_) {
    error = "Socket Already oppened!";
    return false;
  }
  if (!StartWinsock(error)) return false;
  failure_ = NetFailureRecord();
  if (tls) {
    std::string why;
    platform::HttpFailure kind = platform::HttpFailure::kNone;
    tls_ = platform::TlsConnection::Connect(host.Text(), port, ca_bundle.Text(), connect_timeout_ms_, &why, cancel_,
                                            &kind);
    if (!tls_) {
      error = "Error connect TLS: ";
      error += why.c_str();
      failure_.Set(NetFailureOf(kind), DString(why.c_str()));
      return false;
    }
    open_ = true;
    return true;
  }
  int gai = 0, err = 0;
  const int fd = platform::TcpConnect(host.Text(), port, connect_timeout_ms_, &gai, &err, cancel_);
  if (fd < 0) {
    if (gai != 0) {
      error = "Error: Host not found er=";
      error.AppendInt(gai);
      error += " ";
      error += platform::ResolveErrorText(gai).c_str();
      failure_.Set(NetFailure::kHostNotFound, DString(platform::ResolveErrorText(gai).c_str()));
    } else {
      error = "Error connect: SOCKET_ERROR";
      failure_.Set(NetFailureOfErrno(err), DString(platform::ErrorText(err).c_str()));
    }
    return false;
  }
  fd_ = fd;
  Pause(pause_ms_);
  open_ = true;
  return true;
}

void TcpSocket::Close() {
  if (!open_) return;
  tls_.reset();
  if (fd_ >= 0) platform::TcpClose(fd_);
  fd_ = -1;
  open_ = false;
}

bool TcpSocket::Send(const char* data, int length, DString& error) {
  if (!open_) {
    error = "Socket Closed in send!";
    return false;
  }
  int err = 0;
  std::string why;
  failure_ = NetFailureRecord();
  if (length > 0 &&
      !(tls_ ? tls_->SendAll(data, static_cast<size_t>(length), idle_timeout_ms_, &why)
             : platform::TcpSendAll(fd_, data, static_cast<size_t>(length), idle_timeout_ms_, &err))) {
    Close();
    error = "Error send: SOCKET_ERROR";
    if (!why.empty()) failure_.Set(why == "time-out" ? NetFailure::kTimeout : NetFailure::kClosed, DString(why.c_str()));
    else failure_.Set(NetFailureOfErrno(err), DString(platform::ErrorText(err).c_str()));
    return false;
  }
  return true;
}

bool TcpSocket::Recv(DString& out, int& size, DString& error) {
  if (!open_) {
    error = "Socket Closed in recv!";
    return false;
  }
  out.Reserve(size + 11);
  std::vector<char> buf(static_cast<size_t>(size > 0 ? size : 0) + 1);
  const long n = Receive(buf.data(), static_cast<int>(buf.size() - 1));
  if (n < 0) {
    error = "Error recv: SOCKET_ERROR";
    return false;
  }
  size = static_cast<int>(n);
  if (n > 0) out.WriteAt(0, buf.data(), size);
  out.At(size) = '\0';
  return true;
}

bool TcpSocket::RecibeTodo(DString& out, int& total, DString& error) {
  total = 0;
  if (!open_) {
    error = "Socket Closed in RecibeTodo!";
    return false;
  }
  const int base = out.Length();
  std::vector<char> buf(65545);
  long n = 0;
  while ((n = Receive(buf.data(), 65535)) >= 1) {
    Pause(pause_ms_);
    const bool too_large = n > receive_limit_ - total;
    if (too_large) n = receive_limit_ - total;
    out.WriteAt(base + total, buf.data(), static_cast<int>(n));
    total += static_cast<int>(n);
    out.At(base + total) = '\0';
    if (too_large) {
      error = "Error recv: the answer is larger than ";
      error.AppendInt(receive_limit_);
      error += " bytes";
      return false;
    }
  }
  if (n < 0) {
    error = "Error recv: SOCKET_ERROR";
    return false;
  }
  if (total == 0) {
    error = "socket error: buf=0";
    return false;
  }
  return true;
}

long TcpSocket::Receive(char* buf, int max) {
  failure_ = NetFailureRecord();
  if (tls_) {
    std::string why;
    const long n = tls_->Recv(buf, static_cast<size_t>(max), idle_timeout_ms_, &why);
    if (n < 0)
      failure_.Set(why == "time-out" ? NetFailure::kTimeout : why == "cancelled" ? NetFailure::kCancelled : NetFailure::kClosed,
                   DString(why.c_str()));
    return n;
  }
  int err = 0;
  const long n = platform::TcpRecv(fd_, buf, static_cast<size_t>(max), idle_timeout_ms_, &err, cancel_);
  if (n < 0) failure_.Set(NetFailureOfErrno(err), DString(platform::ErrorText(err).c_str()));
  return n;
}
