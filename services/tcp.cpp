#include "services/tcp.h"

#include <chrono>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace {

void Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

bool StartWinsock(DString&) {
  platform::IgnoreSigpipe();
  return true;
}

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::Connect(DString& error) {
  if (open_) {
    error = "Socket Already oppened!";
    return false;
  }
  if (!StartWinsock(error)) return false;
  int gai = 0, err = 0;
  const int fd = platform::TcpConnect(host.Text(), port, connect_timeout_ms_, &gai, &err);
  if (fd < 0) {
    if (gai != 0) {
      error = "Error: Host not found er=";
      error.AppendInt(gai);
      error += " ";
      error += platform::ResolveErrorText(gai).c_str();
    } else {
      error = "Error connect: SOCKET_ERROR";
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
  platform::TcpClose(fd_);
  fd_ = -1;
  open_ = false;
}

bool TcpSocket::Send(const char* data, int length, DString& error) {
  if (!open_) {
    error = "Socket Closed in send!";
    return false;
  }
  int err = 0;
  if (length > 0 &&
      !platform::TcpSendAll(fd_, data, static_cast<size_t>(length), idle_timeout_ms_, &err)) {
    Close();
    error = "Error send: SOCKET_ERROR";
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
  int err = 0;
  const long n =
      platform::TcpRecv(fd_, buf.data(), buf.size() - 1, idle_timeout_ms_, &err);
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
  int err = 0;
  while ((n = platform::TcpRecv(fd_, buf.data(), 65535, idle_timeout_ms_, &err)) >= 1) {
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
