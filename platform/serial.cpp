/*
 * Finds, opens and drives terminal devices through POSIX calls, with port numbers taken from the
 * order in which a list of path patterns expands. A caller picks a path, opens it, configures the
 * descriptor and then reads, writes or flushes through it until closing it. The descriptor is
 * non-blocking, so time limits come from waiting on it before a read rather than from the terminal
 * driver. The pattern list is the one piece of shared state and has its own lock; everything about
 * an open line lives in the descriptor the caller holds.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/poll_wait.h"

namespace platform {
namespace {

std::mutex g_patterns_lock;
std::vector<std::string> g_patterns = {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/rfcomm*",
                                       "/dev/ttyS*"};

// Name order with embedded numbers compared by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Walks both names together, taking a whole run of digits as one step when both have one. For
  // ttyUSB2 and ttyUSB10 the runs are "2" and "10", and the shorter run is the smaller number.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      const std::string na = a.substr(i, ie - i), nb = b.substr(j, je - j);
      // Leading zeros are dropped so that length can stand for size. A run of zeros alone gives
      // npos, which min turns into the run's length, leaving an empty string that sorts below
      // other numbers. No conversion to an integer means no overflow on long runs.
      const std::string ta = na.substr(std::min(na.find_first_not_of('0'), na.size()));
      const std::string tb = nb.substr(std::min(nb.find_first_not_of('0'), nb.size()));
      if (ta.size() != tb.size()) return ta.size() < tb.size();
      if (ta != tb) return ta < tb;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name is used up here: the one with nothing left comes first, so ttyS sorts before ttyS0.
  // Names that differ only in leading zeros count as equal.
  return a.size() - i < b.size() - j;
}

struct SpeedEntry {
  int baud;
  speed_t code;
};

// Speeds outside this table are refused by SerialConfigure before the device is touched.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

using Clock = std::chrono::steady_clock;

}  // namespace

std::vector<std::string> SerialDevicePatterns() {
  std::lock_guard<std::mutex> lock(g_patterns_lock);
  return g_patterns;
}

void SetSerialDevicePatterns(const std::vector<std::string>& patterns) {
  std::lock_guard<std::mutex> lock(g_patterns_lock);
  g_patterns = patterns;
}

namespace {

// The devices the patterns give; `keep_named`: a pattern without wildcards
// stands for its one device whether it is there or not.
std::vector<std::string> ExpandPatterns(bool keep_named) {
  std::vector<std::string> all;
  // Works on a copy of the list, so the lock is not held while the file system is searched.
  for (const std::string& pattern : SerialDevicePatterns()) {
    if (keep_named && pattern.find_first_of("*?[") == std::string::npos) {
      all.push_back(pattern);
      continue;
    }
    glob_t g{};
    std::vector<std::string> found;
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
    ::globfree(&g);
    // Sorted within one pattern only; between patterns the list order decides. A device that
    // matches two patterns appears twice and takes two numbers.
    std::sort(found.begin(), found.end(), NaturalLess);
    all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

}  // namespace

std::vector<std::string> SerialDevicePaths() { return ExpandPatterns(false); }

std::vector<std::string> SerialDeviceSlots() { return ExpandPatterns(true); }

std::string SerialDevicePath(int n) {
  if (n < 0) return {};
  // Expanded anew at each call, so a number can come to mean another device when one is plugged in
  // or removed.
  const std::vector<std::string> all = SerialDevicePaths();
  return static_cast<size_t>(n) < all.size() ? all[static_cast<size_t>(n)] : std::string();
}

int SerialOpen(const std::string& path, int* err) {
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and it stays set for the later
  // reads and writes.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return -1;
  }
  // flock keeps a second opener out even where TIOCEXCL does not (privileged
  // processes); the lock goes with the descriptor.
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    *err = ::isatty(fd) ? (errno == EWOULDBLOCK ? EBUSY : errno) : ENOTTY;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Exclusive mode belongs to the terminal and not to the descriptor, so it is taken back before the
// close. A negative descriptor is ignored.
void SerialClose(int fd) {
  if (fd < 0) return;
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

bool SerialConfigure(int fd, int baud, int* err) {
  const SpeedEntry* speed = nullptr;
  for (const SpeedEntry& s : kSpeeds)
    if (s.baud == baud) speed = &s;
  if (!speed) {
    *err = EINVAL;
    return false;
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    *err = errno;
    return false;
  }
  ::cfmakeraw(&t);
  // cfmakeraw does not cover stop bits, hardware flow control, IXOFF or IXANY, so these are
  // cleared by hand.
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
  // CLOCAL ignores the modem status lines, so a cable without carrier still works; CREAD turns the
  // receiver on.
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With both at 0 the driver itself never waits for bytes; SerialRead does the waiting.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, speed->code) != 0 || ::cfsetospeed(&t, speed->code) != 0 ||
      ::tcsetattr(fd, TCSANOW, &t) != 0) {
    *err = errno;
    return false;
  }
  // tcsetattr reports success when it could make even one of the changes, so only reading the
  // settings back shows whether the speed and format were taken.
  termios back{};
  if (::tcgetattr(fd, &back) != 0) {
    *err = errno;
    return false;
  }
  if (::cfgetospeed(&back) != speed->code || (back.c_cflag & CSIZE) != CS8 ||
      (back.c_cflag & PARENB)) {
    *err = EINVAL;
    return false;
  }
  return true;
}

long SerialRead(int fd, char* buf, size_t want, int totalMs, int intervalMs, int* err) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(totalMs, 0));
  size_t got = 0;
  while (got < want) {
    const int left = MsLeft(deadline);
    // The first byte may take all the time left, later ones only the interval. With totalMs 1000
    // and intervalMs 50, a byte at 300 ms is followed by a wait of 50 ms, but one at 980 ms by at
    // most 20.
    const int wait = got == 0 ? left : std::min(left, intervalMs);
    const int r = WaitForDescriptor(fd, POLLIN, wait, err);
    if (r < 0) return -1;
    if (r == 0) break;
    const ssize_t n = ::read(fd, buf + got, want - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
      if (intervalMs <= 0) break;
    } else if (n == 0) {
      *err = EIO;  // the other side is gone
      // Bytes already taken are handed over even though *err is set, so callers must judge by the
      // returned count.
      return got > 0 ? static_cast<long>(got) : -1;
    } else if (errno != EAGAIN && errno != EINTR) {
      *err = errno;
      return got > 0 ? static_cast<long>(got) : -1;
    }
    // Also reached after EAGAIN or EINTR. Without this check a line that keeps sending could hold
    // the call beyond totalMs.
    if (MsLeft(deadline) == 0) break;
  }
  return static_cast<long>(got);
}

bool SerialWriteAll(int fd, const char* data, size_t len, int idleMs, int* err) {
  return WriteAllWaiting(fd, data, len, idleMs, false, err);
}

bool SerialFlush(int fd, bool output, int* err) {
  if (::tcflush(fd, output ? TCOFLUSH : TCIFLUSH) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

bool SerialAlive(int fd, int* err) {
  // Asking for the settings changes nothing on the line, which makes it usable as a probe.
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

bool SerialDeviceReplaced(int fd, const std::string& path) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  // poll reports these three conditions without being asked for them.
  if (r < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  struct stat opened {}, named {};
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return true;
  // stat follows links, so a link pointed elsewhere shows up as another node. The device number is
  // compared too, in case an inode number is used again for a new node.
  return opened.st_dev != named.st_dev || opened.st_ino != named.st_ino || opened.st_rdev != named.st_rdev;
}

bool SerialEscape(int fd, int function) {
  int bits = 0;
  switch (function) {
    case 1: return ::tcflow(fd, TCIOFF) == 0;
    case 2: return ::tcflow(fd, TCION) == 0;
    // The modem calls set or clear only the bits they are given, so changing RTS leaves DTR as it
    // was, and the other way round.
    case 3: bits = TIOCM_RTS; return ::ioctl(fd, TIOCMBIS, &bits) == 0;
    case 4: bits = TIOCM_RTS; return ::ioctl(fd, TIOCMBIC, &bits) == 0;
    case 5: bits = TIOCM_DTR; return ::ioctl(fd, TIOCMBIS, &bits) == 0;
    case 6: bits = TIOCM_DTR; return ::ioctl(fd, TIOCMBIC, &bits) == 0;
    case 8: return ::ioctl(fd, TIOCSBRK) == 0;
    case 9: return ::ioctl(fd, TIOCCBRK) == 0;
    default: return false;
  }
}

}  // namespace platform
