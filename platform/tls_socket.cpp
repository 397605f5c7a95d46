#include "platform/tls_socket.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/curl_library.h"
#include "platform/poll_wait.h"

namespace platform {

namespace {

CURL* Handle(void* p) { return static_cast<CURL*>(p); }

// Waits for the socket while the library has nothing to give or take; false
// with the error once idleMs pass.
bool WaitSocket(int fd, short events, std::chrono::steady_clock::time_point deadline, std::string* error,
                const std::atomic<bool>* cancel) {
  int err = 0;
  const int r = WaitForDescriptor(fd, events, MsLeft(deadline), &err, cancel);
  if (r > 0) return true;
  *error = r == 0 ? "time-out" : err == ECANCELED ? "cancelled" : "socket error";
  return false;
}

// The library's progress call during the connect and handshake: non-zero stops them.
int OnConnectProgress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}  // namespace

// A connection exists only once the library is loaded.
TlsConnection::~TlsConnection() {
  if (curl_ != nullptr) Curl()->easy_cleanup(Handle(curl_));
}

std::unique_ptr<TlsConnection> TlsConnection::Connect(const std::string& host, int port, const std::string& caBundle,
                                                      int connectMs, std::string* error,
                                                      const std::atomic<bool>* cancel, HttpFailure* failure) {
  HttpFailure ignored;
  if (failure == nullptr) failure = &ignored;
  *failure = HttpFailure::kOther;
  const CurlLibrary* api = Curl(error);
  if (api == nullptr) return nullptr;
  for (unsigned char c : host) {
    if (c <= 0x20 || c == 0x7f || c == '/' || c == '@' || c == '?' || c == '#') {
      *error = "not a host name";
      *failure = HttpFailure::kBadUrl;
      return nullptr;
    }
  }
  std::unique_ptr<TlsConnection> t(new TlsConnection());
  t->curl_ = api->easy_init();
  CURL* c = Handle(t->curl_);
  if (c == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  const bool v6 = host.find(':') != std::string::npos;
  const std::string url = "https://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
  char errbuf[CURL_ERROR_SIZE] = {0};
  api->easy_setopt(c, CURLOPT_URL, url.c_str());
  api->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  api->easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api->easy_setopt(c, CURLOPT_NOPROXY, "*");
  api->easy_setopt(c, CURLOPT_SSL_ENABLE_ALPN, 0L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caBundle.empty()) {
    api->easy_setopt(c, CURLOPT_CAINFO, caBundle.c_str());
    api->easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
  if (cancel != nullptr) {
    t->cancel_ = cancel;
    api->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    api->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnConnectProgress);
    api->easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  }
  const CURLcode rc = api->easy_perform(c);
  if (rc != CURLE_OK) {
    *error = errbuf[0] ? errbuf : api->easy_strerror(rc);
    *failure = ClassifyHttpCode(rc);
    return nullptr;
  }
  curl_socket_t fd = CURL_SOCKET_BAD;
  if (api->easy_getinfo(c, CURLINFO_ACTIVESOCKET, &fd) != CURLE_OK || fd == CURL_SOCKET_BAD) {
    *error = "no connection";
    return nullptr;
  }
  t->fd_ = static_cast<int>(fd);
  return t;
}

bool TlsConnection::SendAll(const char* data, size_t len, int idleMs, std::string* error) {
  const CurlLibrary* api = Curl();
  size_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
  while (done < len) {
    size_t n = 0;
    const CURLcode rc = api->easy_send(Handle(curl_), data + done, len - done, &n);
    if (rc == CURLE_OK) {
      done += n;
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
    } else if (rc == CURLE_AGAIN) {
      if (!WaitSocket(fd_, POLLOUT, deadline, error, cancel_)) return false;
    } else {
      *error = api->easy_strerror(rc);
      return false;
    }
  }
  return true;
}

long TlsConnection::Recv(char* buf, size_t max, int idleMs, std::string* error) {
  const CurlLibrary* api = Curl();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
  for (;;) {
    size_t n = 0;
    // The library is asked first: it may hold decrypted bytes the socket no longer shows.
    const CURLcode rc = api->easy_recv(Handle(curl_), buf, max, &n);
    if (rc == CURLE_OK) return static_cast<long>(n);
    if (rc != CURLE_AGAIN) {
      *error = api->easy_strerror(rc);
      return -1;
    }
    if (!WaitSocket(fd_, POLLIN, deadline, error, cancel_)) return -1;
  }
}

}  // namespace platform
