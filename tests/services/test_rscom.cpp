// The serial port base over pseudo-terminal pairs: the test plays the device
// on the master side while TRscombase opens the slave.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial.h"
#include "services/idioma.h"
#include "services/rscom.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"

namespace {

using Clock = std::chrono::steady_clock;

using testenv::MsSince;

// Drives the serial port class from both ends of a pseudo-terminal: the fixture holds the master
// and plays the device, while the port opens the slave by its path. To make port 0 mean that
// slave, the fixture replaces the process-wide device patterns and restores them afterwards. The
// tests cover opening, line settings, time-outs, hang-ups, short and stalled writes, request and
// reply, and reopening. Two further tests use the simulated port, whose text is also shared by the
// whole process and so must be drained first.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A pseudo-terminal pair; the device patterns point port 0 at its slave.
class PtyTest : public ::testing::Test {
 protected:
  // Saves the old patterns before replacing them, since TearDown puts them back for later tests.
  void SetUp() override {
    char name[256];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
    saved_ = platform::SerialDevicePatterns();
    platform::SetSerialDevicePatterns({path_});
  }
  void TearDown() override {
    // Joined first, because the device thread uses master_, and because destroying a thread that
    // is still joinable ends the program. This also covers tests that left early through a failed
    // ASSERT.
    if (device_.joinable()) device_.join();
    platform::SetSerialDevicePatterns(saved_);
    // A test that closes the master itself sets it to -1, so that it is not closed twice.
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  // One write may take only part of the data, so the rest is sent in further rounds.
  void DeviceWrite(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = ::write(master_, s.data() + done, s.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }
  // Everything the device received within ms.
  std::string DeviceRead(int ms) {
    std::string got;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    // The wait starts anew after each piece, so ms is the length of silence that ends the read,
    // not a limit on the whole.
    while (::poll(&p, 1, ms) > 0) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::vector<std::string> saved_;
  std::thread device_;
};

std::string Message(const TXErrorRScom& e) {
  DString t;
  e.Texto(t);
  return t.Text();
}

// The errors of a port, in the language loaded.
TEST(SerialError, Texts) {
  DString error;
  // The texts below come from the loaded language, so it has to be set before they are compared.
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
  const struct {
    TXErrorRScom error;
    const char* text;
  } cases[] = {
      {TXErrorRScom(0), "Already connected"},
      {TXErrorRScom(1), ""},
      {TXErrorRScom(2, 5, "PurgeComm 1"), "System error: PurgeComm 1 lasterror= 5"},
      {TXErrorRScom(3, 11), "Error receiving lasterror= 11"},
      {TXErrorRScom(4), "Error, the port is closed!"},
      {TXErrorRScom(5), "Error sending"},
      {TXErrorRScom(9), "Error"},
  };
  for (const auto& c : cases) EXPECT_EQ(Message(c.error), c.text);
}

TEST_F(PtyTest, OpenRulesAndKinds) {
  TRscombase none;
  // Choosing no port gives false even though the last argument asks for exceptions.
  EXPECT_FALSE(none.Open(PUERTO_NINGUNO, 4800, true));
  TRscombase sim;
  EXPECT_TRUE(sim.Open(PUERTO_SIMULADO, 4800, false));
  // The simulated port opens with success but has no device behind it, so IsOpen stays false.
  EXPECT_FALSE(sim.IsOpen());
  EXPECT_EQ(sim.PortNumber(), PUERTO_SIMULADO);

  TRscombase port;
  ASSERT_TRUE(port.Open(0, 4800, true));
  EXPECT_EQ(std::string(port.DevicePath().Text()), path_);
  try {
    port.Open(0, 4800, true);
    ADD_FAILURE() << "an open port opened again";
  } catch (const TXErrorRScom& e) {
    EXPECT_EQ(e.code, 0);
  }
  // The device is held exclusively.
  TRscombase second;
  // The last argument picks how a failure is told: false returns false, true throws, here with
  // code 1.
  EXPECT_FALSE(second.Open(0, 4800, false));
  try {
    second.Open(0, 4800, true);
    ADD_FAILURE();
  } catch (const TXErrorRScom& e) {
    EXPECT_EQ(e.code, 1);
  }
  // The probe needs a free device, so it fails while the port holds it and succeeds after Close.
  EXPECT_FALSE(TestSerialPort(0));
  EXPECT_FALSE(port.Escape(42));  // not a line function
  port.Close();
  EXPECT_FALSE(port.Escape(5));
  EXPECT_EQ(port.PortNumber(), 0);  // kept for a reopen
  EXPECT_TRUE(TestSerialPort(0));
  EXPECT_FALSE(TestSerialPort(1));  // no second device
}

TEST_F(PtyTest, LineSettingsAndUnsupportedSpeed) {
  TRscombase port;
  ASSERT_TRUE(port.Open(0, 38400, true));
  termios t{};
  // Settings belong to the terminal, not to a descriptor, so the fixture's own slave shows what
  // the port has set.
  ASSERT_EQ(::tcgetattr(slave_, &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B38400));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // No parity, one stop bit and no hardware flow control.
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  port.Close();
  try {
    port.Open(0, 12345, true);
    ADD_FAILURE() << "an unknown speed was accepted";
  } catch (const TXErrorRScom& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(std::string(e.detail.Text()), "SetCommState");
  }
  EXPECT_FALSE(port.IsOpen());  // a failed check closes the port
}

TEST_F(PtyTest, ClosedPortThrowsKind4) {
  TRscombase port;
  DString out;
  for (int op = 0; op < 2; ++op) {
    try {
      if (op == 0) port.Read(100, out, -1, true);
      else port.Write("x", 1);
      ADD_FAILURE();
    } catch (const TXErrorRScom& e) {
      EXPECT_EQ(e.code, 4);
      // Compared with the language table instead of fixed words, so the check does not depend on
      // which language is loaded.
      EXPECT_EQ(Message(e), LanguageText("Comunicaciones", 82).Text());
    }
  }
}

// A receiver's log fed in bursts with pauses: each read gives one burst,
// the first byte waiting up to the time-out, the burst ending at the gap.
TEST_F(PtyTest, ReadsNmeaBurstsWithTheTimeoutRules) {
  REQUIRE_SHARED_TESTDATA();
  std::ifstream log(testenv::SharedTestdata() + "gpsd/mtk-3301.log", std::ios::binary);
  ASSERT_TRUE(log.good());
  std::vector<std::string> bursts;
  std::string line, burst;
  int lines = 0;
  while (std::getline(log, line)) {
    if (line.empty() || line[0] == '#') continue;
    // getline drops the line feed, so it is put back; a '\r' stays in the line because the file is
    // opened as binary.
    burst += line + "\n";
    // Six log lines make one burst, so the four bursts need 24 usable lines.
    if (++lines % 6 == 0) {
      bursts.push_back(burst);
      burst.clear();
    }
    if (bursts.size() == 4) break;
  }
  ASSERT_EQ(bursts.size(), 4u);

  TRscombase port;
  ASSERT_TRUE(port.Open(0, 4800, true));
  device_ = std::thread([&] {
    for (const std::string& b : bursts) {
      DeviceWrite(b);
      // The pause must be longer than the gap that ends a burst, or two bursts would come back as
      // one read.
      SleepMs(700);
    }
  });
  for (const std::string& b : bursts) {
    DString out;
    int n = 0;
    // A result of 0 is only a time-out. Ten tries of 200 ms wait about 2 s, well over the 700 ms
    // between bursts.
    for (int tries = 0; tries < 10 && n == 0; ++tries) n = port.Read(200, out, -1, true);
    ASSERT_EQ(n, static_cast<int>(b.size()));
    EXPECT_EQ(std::string(out.Text(), n), b);
  }
  // Nothing more: a read waits its time-out and gives 0.
  const auto t0 = Clock::now();
  DString out;
  EXPECT_EQ(port.Read(300, out, -1, true), 0);
  EXPECT_GE(MsSince(t0), 290);
  EXPECT_LT(MsSince(t0), 2000);
  // Waiting for TearDown would be too late: the locals of this test are gone by then.
  device_.join();  // the device thread reads `bursts`
}

TEST_F(PtyTest, MaxBytesZeroBytesAndMaxZero) {
  TRscombase port;
  ASSERT_TRUE(port.Open(0, 9600, true));
  std::string data(100, 'a');
  // Zero bytes on both sides of the cut at 10 show that neither read treats them as the end of the
  // text.
  data[3] = '\0';
  data[50] = '\0';
  DeviceWrite(data);
  DString out;
  ASSERT_EQ(port.Read(500, out, 10, true), 10);
  EXPECT_EQ(port.ReadCalls(), 1);
  EXPECT_EQ(std::string(out.Text(), 10), data.substr(0, 10));
  // The text is closed with a zero right after the 10 bytes taken.
  EXPECT_EQ(out.CharAt(10), '\0');
  ASSERT_EQ(port.Read(500, out, -1, true), 90);  // the zero byte at 50 is kept
  EXPECT_EQ(std::string(out.Text(), 90), data.substr(10));

  const auto t0 = Clock::now();
  EXPECT_EQ(port.Read(5000, out, 0, true), 0);
  EXPECT_EQ(port.ReadCalls(), 1);
  EXPECT_LT(MsSince(t0), 2500);  // at once, not after the time-out
}

// A device that hung up is reopened once; when it is gone for good the read
// ends with an error record, never with a success.
TEST_F(PtyTest, HangUpEndsTheRead) {
  TRscombase port;
  // Without pauses the attempt to reopen does not slow the test.
  port.Set_Reopen_Pauses(0, 0);
  ASSERT_TRUE(port.Open(0, 9600, true));
  ::close(master_);
  // Keeps TearDown from closing a number that may by then belong to another descriptor.
  master_ = -1;
  DString out;
  try {
    port.Read(200, out, -1, true);
    ADD_FAILURE() << "a read from a vanished device succeeded";
  } catch (const TXErrorRScom& e) {
    EXPECT_TRUE(e.code == 1 || e.code == 3) << e.code;
  }
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(PtyTest, WritesEverythingToASlowReader) {
  TRscombase port;
  ASSERT_TRUE(port.Open(0, 115200, true));
  std::string data(64 * 1024, '\0');
  // The added i / 251 breaks the 256-byte cycle of i * 7, so lost or swapped blocks are noticed:
  // byte 0 is 0, but byte 256 is 1792 + 1, which gives 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::string got;
  device_ = std::thread([&] {
    char buf[1024];
    while (got.size() < data.size()) {
      pollfd p{master_, POLLIN, 0};
      // Ends the thread after 3 s of silence, so a write that stops early fails the size check
      // instead of hanging the test.
      if (::poll(&p, 1, 3000) <= 0) break;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      // At most 1024 bytes are taken per round, so 64 KB need at least 64 rounds and the writer
      // has to wait for room.
      SleepMs(2);
    }
  });
  port.Write(data.data(), static_cast<int>(data.size()));
  // The thread fills `got`, so it must have ended before the text is compared.
  device_.join();
  EXPECT_EQ(got.size(), data.size());
  // A plain comparison keeps 64 KB of bytes out of the failure message.
  EXPECT_TRUE(got == data);
}

TEST_F(PtyTest, StalledDeviceFailsTheWrite) {
  TRscombase port;
  ASSERT_TRUE(port.Open(0, 9600, true));
  std::string data(1 << 20, 'x');  // far more than the terminal buffers hold
  const auto t0 = Clock::now();
  try {
    // Nobody reads the master here, so the buffers fill and the write must give up by its own time
    // limit.
    port.Write(data.data(), static_cast<int>(data.size()));
    ADD_FAILURE() << "a short write counted as success";
  } catch (const TXErrorRScom& e) {
    EXPECT_EQ(e.code, 5);
    EXPECT_EQ(e.lasterror, static_cast<unsigned>(ETIMEDOUT));
  }
  EXPECT_LT(MsSince(t0), 5000);
}

TEST_F(PtyTest, WriteLengthsAndTransact) {
  TRscombase port;
  ASSERT_TRUE(port.Open(0, 4800, true));
  port.Write("hello\0world", -1);  // up to the terminating zero
  port.Write("ignored", 0);
  port.Write("ab\0cd", 5);         // an explicit length keeps zero bytes
  // The second string needs its explicit length, or it would stop at the zero byte. In all 5 + 5
  // bytes arrive, and the write of length 0 adds none.
  EXPECT_EQ(DeviceRead(200), std::string("hello") + std::string("ab\0cd", 5));

  DeviceWrite("stale");
  // Gives the old bytes time to reach the port's input before the request is sent.
  SleepMs(50);
  device_ = std::thread([&] {
    // The whole request line, however late the port sends it.
    std::string req;
    char buf[64];
    pollfd p{master_, POLLIN, 0};
    while (req.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      req.append(buf, static_cast<size_t>(n));
    }
    // Only the exact request is answered, so a damaged one shows as a missing reply.
    if (req == "$PING\r\n") DeviceWrite("$PONG\r\n");
  });
  DString out;
  // The reply alone has 7 bytes; with the old text in front it would be 12.
  EXPECT_EQ(port.Transact("$PING\r\n", out, 5000, -1, -1), 7);  // "stale" was purged
  EXPECT_EQ(out, "$PONG\r\n");
}

TEST_F(PtyTest, ReopenOpensTheSameDeviceAgain) {
  TRscombase port;
  port.Set_Reopen_Pauses(0, 0);
  ASSERT_TRUE(port.Open(0, 19200, true));
  port.Reopen();
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.BaudRate(), 19200);
  DeviceWrite("$GPGGA\r\n");
  DString out;
  EXPECT_EQ(port.Read(500, out, -1, true), 8);
  port.Close();
  ASSERT_TRUE(port.Open_Device(path_.c_str(), 9600, true));
  // A port opened by path has this marker instead of an index, so the reopen below has to rely on
  // the path.
  EXPECT_EQ(port.PortNumber(), PUERTO_RUTA);
  port.Reopen();
  EXPECT_TRUE(port.IsOpen());
}

// The simulated port keeps what is unread.
TEST(SimulatedPort, WritesAppendAndReadsTakeThem) {
  TRscombase port;
  ASSERT_TRUE(port.Open(PUERTO_SIMULADO, 4800, false));
  DString out;
  while (port.Read(1, out, -1, false) > 0) {}  // drain earlier tests' text
  SimulatedPortWrite("$GPRMC,1*00\r\n");
  SimulatedPortWrite("$GPGGA,2*00\r\n");
  EXPECT_EQ(port.Read(0, out, -1, false), 0);  // a time-out of 0 reads nothing
  // The two lines hold 13 bytes each: 5 are taken here and 26 - 5 = 21 are left, joined across the
  // border between the writes.
  ASSERT_EQ(port.Read(100, out, 5, false), 5);
  EXPECT_EQ(out, "$GPRM");
  ASSERT_EQ(port.Read(100, out, -1, false), 21);
  EXPECT_EQ(out, "C,1*00\r\n$GPGGA,2*00\r\n");
  const auto t0 = Clock::now();
  EXPECT_EQ(port.Read(150, out, -1, false), 0);
  // The bound is 10 ms under the time-out to allow for timer rounding.
  EXPECT_GE(MsSince(t0), 140);

  // Bounded: the oldest unread text goes first.
  const std::string big(kSimulatedPortLimit, 'x');
  SimulatedPortWrite("old");
  // This text alone fills the limit. With "old" and "new" there are 6 bytes too many, so "old" and
  // the first three 'x' are dropped.
  SimulatedPortWrite(big.c_str());
  SimulatedPortWrite("new");
  ASSERT_EQ(port.Read(100, out, -1, false), kSimulatedPortLimit);
  EXPECT_EQ(out.CharAt(0), 'x');
  EXPECT_EQ(std::string(out.Text() + kSimulatedPortLimit - 3), "new");
}

TEST(SimulatedPort, ConcurrentWriterLosesNothing) {
  TRscombase port;
  ASSERT_TRUE(port.Open(PUERTO_SIMULADO, 4800, false));
  DString out;
  while (port.Read(1, out, -1, false) > 0) {}
  std::string expected;
  // The same lines in the same order as the writer thread sends, so a lost, doubled or misplaced
  // piece makes the texts differ.
  for (int i = 0; i < 2000; ++i) expected += "$GPGLL," + std::to_string(i) + "\r\n";
  std::thread writer([] {
    for (int i = 0; i < 2000; ++i) {
      SimulatedPortWrite(("$GPGLL," + std::to_string(i) + "\r\n").c_str());
      if (i % 100 == 0) std::this_thread::yield();
    }
  });
  std::string got;
  while (got.size() < expected.size()) {
    // The limit of 333 bytes does not match the line lengths, so reads also cut lines in the
    // middle while the writer is adding more.
    const int n = port.Read(2000, out, 333, false);
    // After 2 s without text the loop ends, and the comparison reports what is missing.
    if (n <= 0) break;
    got.append(out.Text(), static_cast<size_t>(n));
  }
  writer.join();
  EXPECT_EQ(got, expected);
}

}  // namespace
