// TcpSocket against servers on 127.0.0.1 run by the test.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "services/tcp.h"
#include "tests/common/wait.h"

namespace {

using Clock = std::chrono::steady_clock;

using testenv::MsSince;

// Accepts one connection on an ephemeral loopback port and runs `serve` on it.
class OneShotServer {
 public:
  explicit OneShotServer(std::function<void(int)> serve, int rcvbuf = 0) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (rcvbuf > 0) ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 1);
    thread_ = std::thread([this, serve] {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return;
      const int c = ::accept(listen_, nullptr, nullptr);
      if (c < 0) return;
      serve(c);
      ::close(c);
    });
  }
  ~OneShotServer() {
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  int port() const { return port_; }
  void Join() { thread_.join(); }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

std::string ReadAll(int fd, size_t limit, int delayMs = 0) {
  std::string got;
  char buf[4096];
  while (got.size() < limit) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  }
  return got;
}

void SendAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

TEST(TcpSocket, ClosedSocketTexts) {
  TcpSocket s;
  DString out, err;
  int size = 10;
  EXPECT_FALSE(s.Send("x", 1, err));
  EXPECT_EQ(err, "Socket Closed in send!");
  EXPECT_FALSE(s.Recv(out, size, err));
  EXPECT_EQ(err, "Socket Closed in recv!");
  EXPECT_FALSE(s.RecibeTodo(out, size, err));
  EXPECT_EQ(err, "Socket Closed in RecibeTodo!");
}

TEST(TcpSocket, UnknownHostAndRefusedConnection) {
  TcpSocket s;
  DString err;
  // A label longer than DNS allows (63) is refused before any query, so the test
  // never waits on a name server.
  std::string unknown(70, 'x');  // appended: GCC 12 takes "string + text" for an overflow
  unknown += ".invalid";
  s.host = unknown.c_str();
  s.port = 80;
  EXPECT_FALSE(s.Connect(err));
  EXPECT_EQ(std::string(err.Text()).rfind("Error: Host not found er=", 0), 0u) << err.Text();
  EXPECT_FALSE(s.IsOpen());

  int port = 0;
  {
    OneShotServer gone([](int) {});  // learn a free port, then let it close
    port = gone.port();
    TcpSocket c;
    c.host = "127.0.0.1";
    c.port = port;
    c.SetPause(0);
    DString e;
    c.Connect(e);
  }
  s.host = "127.0.0.1";
  s.port = port;
  EXPECT_FALSE(s.Connect(err));
  EXPECT_EQ(err, "Error connect: SOCKET_ERROR");
  EXPECT_FALSE(s.IsOpen());
}

TEST(TcpSocket, ExchangeAndSecondConnect) {
  OneShotServer server([](int c) {
    const std::string req = ReadAll(c, 5);
    SendAll(c, "re:" + req);
  });
  TcpSocket s;
  s.host = "127.0.0.1";
  s.port = server.port();
  DString err, out;
  ASSERT_TRUE(s.Connect(err)) << err.Text();
  EXPECT_FALSE(s.Connect(err));
  EXPECT_EQ(err, "Socket Already oppened!");
  EXPECT_TRUE(s.IsOpen());  // the first connection stays
  ASSERT_TRUE(s.Send("hello", 5, err));
  int total = 0;
  ASSERT_TRUE(s.RecibeTodo(out, total, err));
  EXPECT_EQ(total, 8);
  EXPECT_EQ(out, "re:hello");
  EXPECT_TRUE(s.IsOpen());
}

// A tiny send buffer and a slow reader: every byte still arrives in order.
TEST(TcpSocket, PartialSendsComplete) {
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 253);
  std::string got;
  OneShotServer server([&](int c) { got = ReadAll(c, data.size(), 1); }, 4096);
  TcpSocket s;
  s.host = "127.0.0.1";
  s.port = server.port();
  s.SetPause(0);
  DString err;
  ASSERT_TRUE(s.Connect(err));
  int small = 4096;
  ::setsockopt(s.Descriptor(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ASSERT_TRUE(s.Send(data.data(), static_cast<int>(data.size()), err)) << err.Text();
  s.Close();
  server.Join();
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
}

// 70,000 bytes with zero bytes inside arrive whole, in more than one chunk,
// each followed by the pause.
TEST(TcpSocket, ReceiveAllKeepsZeroBytes) {
  std::string reply(70000, 'a');
  for (size_t i = 0; i < reply.size(); i += 1000) reply[i] = '\0';
  OneShotServer server([&](int c) { SendAll(c, reply); });
  TcpSocket s;
  s.host = "127.0.0.1";
  s.port = server.port();
  DString err, out;
  ASSERT_TRUE(s.Connect(err));
  const auto t0 = Clock::now();
  int total = 0;
  ASSERT_TRUE(s.RecibeTodo(out, total, err));
  EXPECT_GE(MsSince(t0), 200);
  ASSERT_EQ(total, 70000);
  EXPECT_TRUE(std::string(out.Text(), 70000) == reply);
}

// An answer beyond the receive limit stops the gathering with an error; what came up
// to the limit is kept.
TEST(TcpSocket, ReceiveAllIsBounded) {
  const std::string reply(300000, 'x');
  OneShotServer server([&](int c) { SendAll(c, reply); });
  TcpSocket s;
  s.host = "127.0.0.1";
  s.port = server.port();
  s.SetPause(0);
  s.SetReceiveLimit(100000);
  DString err, out;
  ASSERT_TRUE(s.Connect(err));
  int total = 0;
  EXPECT_FALSE(s.RecibeTodo(out, total, err));
  EXPECT_EQ(err, "Error recv: the answer is larger than 100000 bytes");
  EXPECT_EQ(total, 100000);
  EXPECT_EQ(out.Length(), 100000);
  s.Close();
}

TEST(TcpSocket, PeerCloseAndTimeout) {
  {
    OneShotServer server([](int) {});
    TcpSocket s;
    s.host = "127.0.0.1";
    s.port = server.port();
    DString err, out;
    ASSERT_TRUE(s.Connect(err));
    server.Join();
    int size = 100;
    EXPECT_TRUE(s.Recv(out, size, err));
    EXPECT_EQ(size, 0);
    int total = -1;
    EXPECT_FALSE(s.RecibeTodo(out, total, err));
    EXPECT_EQ(err, "socket error: buf=0");
    EXPECT_EQ(total, 0);
    // Sending into the closed connection fails (and raises no SIGPIPE).
    const std::string big(1 << 20, 'z');
    bool sent = true;
    for (int i = 0; i < 20 && sent; ++i)
      sent = s.Send(big.data(), static_cast<int>(big.size()), err);
    EXPECT_FALSE(sent);
    EXPECT_EQ(err, "Error send: SOCKET_ERROR");
    EXPECT_FALSE(s.IsOpen());
  }
  {
    OneShotServer server([](int c) { ReadAll(c, 1); });  // silent until the client goes
    TcpSocket s;
    s.host = "127.0.0.1";
    s.port = server.port();
    s.SetTimeouts(2000, 300);
    DString err, out;
    ASSERT_TRUE(s.Connect(err));
    const auto t0 = Clock::now();
    int size = 100;
    EXPECT_FALSE(s.Recv(out, size, err));
    EXPECT_EQ(err, "Error recv: SOCKET_ERROR");
    EXPECT_GE(MsSince(t0), 290);
    EXPECT_LT(MsSince(t0), 3000);
    EXPECT_TRUE(s.IsOpen());  // a failed receive leaves the connection open
    s.Close();
  }
}

}  // namespace
