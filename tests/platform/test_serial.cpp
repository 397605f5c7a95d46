// The serial device layer: device numbering and the interval rule of a read.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/serial.h"
#include "tests/common/test_env.h"

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(SerialDevices, NumbersFollowPatternsAndNaturalOrder) {
  const std::string dir = testenv::ScratchDir() + "devs/";
  std::filesystem::create_directories(dir);
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSB0"}) std::ofstream(dir + name);
  const auto saved = platform::SerialDevicePatterns();
  platform::SetSerialDevicePatterns({dir + "ttyUSB*", dir + "ttyNONE*", dir + "ttyACM*"});
  EXPECT_EQ(platform::SerialDevicePath(0), dir + "ttyUSB0");
  EXPECT_EQ(platform::SerialDevicePath(1), dir + "ttyUSB2");
  EXPECT_EQ(platform::SerialDevicePath(2), dir + "ttyUSB10");
  EXPECT_EQ(platform::SerialDevicePath(3), dir + "ttyACM0");
  EXPECT_EQ(platform::SerialDevicePath(4), "");
  EXPECT_EQ(platform::SerialDevicePath(-1), "");
  int err = 0;
  EXPECT_LT(platform::SerialOpen(dir + "ttyUSB0", &err), 0);  // not a terminal
  EXPECT_EQ(err, ENOTTY);
  platform::SetSerialDevicePatterns(saved);
}

// After the first byte a read ends at the first gap longer than the
// interval; shorter gaps do not end it. The interval and the gap leave room for
// a loaded machine that wakes the writing thread late.
TEST(SerialRead, IntervalRule) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  int err = 0;
  const int fd = platform::SerialOpen(name, &err);
  ASSERT_GE(fd, 0) << err;
  ASSERT_TRUE(platform::SerialConfigure(fd, 9600, &err));
  constexpr int kIntervalMs = 300, kTotalMs = 8000;
  std::thread device([&] {
    SleepMs(100);
    for (char c : std::string("ABCDEF")) {  // 10 ms apart: one read
      ASSERT_EQ(::write(master, &c, 1), 1);
      SleepMs(10);
    }
    SleepMs(5 * kIntervalMs);  // a gap: the next read
    ASSERT_EQ(::write(master, "GH", 2), 2);
  });
  char buf[64];
  const auto t0 = std::chrono::steady_clock::now();
  long n = platform::SerialRead(fd, buf, sizeof buf, kTotalMs, kIntervalMs, &err);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "ABCDEF");
  // Ended by the gap, not by the whole time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kTotalMs / 2));
  n = platform::SerialRead(fd, buf, sizeof buf, kTotalMs, kIntervalMs, &err);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "GH");
  device.join();
  // Nothing more: the whole time-out passes and the count is 0.
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::SerialRead(fd, buf, sizeof buf, 150, 40, &err), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(140));
  platform::SerialClose(fd);
  ::close(master);
  ::close(slave);
}

// A device opened through a link: it stays the same device while the link names
// it and its other side is open; it is replaced when that side hangs up, when the
// link names another device, and when the link names nothing. Opened through
// the path it names, the hung-up device counts as replaced too.
TEST(SerialDevices, ADeviceIsReplacedWhenItHangsUpOrItsPathNamesAnother) {
  const std::string dir = testenv::ScratchDir() + "replaced/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string link = dir + "gps";
  struct Pty {
    Pty() {
      char name[256];
      if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~Pty() {
      if (master >= 0) ::close(master);
      ::close(slave);
    }
    int master = -1, slave = -1;
    std::string path;
  };
  enum class What { kNothing, kOtherSideCloses, kLinkToAnother, kLinkRemoved };
  const struct {
    const char* name;
    What what;
    bool replaced;
  } cases[] = {
      {"untouched", What::kNothing, false},
      {"the other side closes", What::kOtherSideCloses, true},
      {"the link names another device", What::kLinkToAnother, true},
      {"the link is gone", What::kLinkRemoved, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty first, second;
    ASSERT_FALSE(first.path.empty());
    ASSERT_FALSE(second.path.empty());
    std::filesystem::remove(link);
    std::filesystem::create_symlink(first.path, link);
    int err = 0;
    const int fd = platform::SerialOpen(link, &err);
    ASSERT_GE(fd, 0) << err;
    ASSERT_EQ(::write(first.master, "$", 1), 1);  // pending input is no hang-up
    switch (c.what) {
      case What::kNothing: break;
      case What::kOtherSideCloses:
        ::close(first.master);
        first.master = -1;
        break;
      case What::kLinkToAnother:
        std::filesystem::create_symlink(second.path, link + ".new");
        std::filesystem::rename(link + ".new", link);
        break;
      case What::kLinkRemoved: std::filesystem::remove(link); break;
    }
    EXPECT_EQ(platform::SerialDeviceReplaced(fd, link), c.replaced);
    EXPECT_EQ(platform::SerialDeviceReplaced(fd, first.path), c.what == What::kOtherSideCloses);
    platform::SerialClose(fd);
  }
}

}  // namespace
