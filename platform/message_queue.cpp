#include "platform/message_queue.h"

#include <fcntl.h>
#include <mqueue.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/clock.h"

namespace platform {

namespace {

int Refuse(const std::string& why, int fd, std::string* refusal, int* err) {
  if (fd >= 0) ::mq_close(fd);
  *refusal = why;
  *err = EACCES;
  return -1;
}

char OctalDigit(unsigned v) { return static_cast<char>('0' + (v & 7u)); }

std::string ModeText(unsigned mode) {
  return std::string{'0', OctalDigit(mode >> 6), OctalDigit(mode >> 3), OctalDigit(mode)};
}

}  // namespace

unsigned EffectiveUserId() { return ::geteuid(); }

int OpenUserQueue(const std::string& name, QueueAccess access, long maxMessages, long maxBytes,
                  std::string* refusal, int* err, bool* created) {
  if (created != nullptr) *created = false;
  const int flags = (access == QueueAccess::kRead ? O_RDONLY : O_WRONLY) | O_NONBLOCK;
  mq_attr attr{};
  attr.mq_maxmsg = maxMessages;
  attr.mq_msgsize = maxBytes;
  const mode_t old_mask = ::umask(077);
  int fd = ::mq_open(name.c_str(), flags | O_CREAT | O_EXCL, 0600, &attr);
  const int create_errno = errno;
  ::umask(old_mask);
  if (fd < 0 && create_errno != EEXIST) {
    *err = create_errno;
    *refusal = "message queue " + name + " cannot be made";
    return -1;
  }
  if (fd >= 0 && created != nullptr) *created = true;
  if (fd < 0) fd = ::mq_open(name.c_str(), flags);
  if (fd < 0) {
    *err = errno;
    *refusal = "message queue " + name + " cannot be opened";
    return -1;
  }
  // Checked on the descriptor, not the name: the name may be swapped between
  // a check and an open.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Refuse("message queue " + name + " cannot be examined", fd, refusal, err);
  if (st.st_uid != ::geteuid()) {
    return Refuse("message queue " + name + " refused: owned by user " + std::to_string(st.st_uid) + ", not by user " +
                      std::to_string(::geteuid()),
                  fd, refusal, err);
  }
  if ((st.st_mode & 077) != 0) {
    return Refuse("message queue " + name + " refused: mode " + ModeText(st.st_mode & 0777) +
                      " lets other users in",
                  fd, refusal, err);
  }
  return fd;
}

bool LockQueue(int queue, int* err) {
  for (;;) {
    if (::flock(queue, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) {
      *err = errno;
      return false;
    }
  }
}

void CloseQueue(int queue) {
  if (queue >= 0) ::mq_close(queue);
}

bool UnlinkQueue(const std::string& name, int* err) {
  if (::mq_unlink(name.c_str()) == 0) return true;
  *err = errno;
  return false;
}

long QueueMessageSize(int queue) {
  mq_attr attr{};
  return ::mq_getattr(queue, &attr) == 0 ? attr.mq_msgsize : 0;
}

bool QueueSendNow(int queue, const char* data, size_t len, int* err) {
  for (;;) {
    if (::mq_send(queue, data, len, 0) == 0) return true;
    if (errno != EINTR) {
      *err = errno;
      return false;
    }
  }
}

RateBound::RateBound(int perSecond, int burst, uint64_t nowMs)
    : tokens_(std::max(1, burst)), perSecond_(std::max(1, perSecond)), burst_(std::max(1, burst)), last_(nowMs) {}

void RateBound::Refill(uint64_t nowMs) {
  if (nowMs <= last_) return;
  tokens_ = std::min(burst_, tokens_ + static_cast<double>(nowMs - last_) * perSecond_ / 1000.0);
  last_ = nowMs;
}

bool RateBound::Take(uint64_t nowMs) {
  Refill(nowMs);
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

uint32_t RateBound::WaitMs(uint64_t nowMs) {
  Refill(nowMs);
  if (tokens_ >= 1.0) return 0;
  return static_cast<uint32_t>(std::ceil((1.0 - tokens_) * 1000.0 / perSecond_));
}

QueueReader::QueueReader(int queue, ReadBounds bounds, Deliver deliver)
    : queue_(queue),
      bounds_(bounds),
      deliver_(std::move(deliver)),
      rate_(bounds.perSecond, bounds.burst, MonotonicMillis()) {}

QueueReader::~QueueReader() { Stop(); }

bool QueueReader::Start(int* err) {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    *err = errno;
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void QueueReader::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  if (wake_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (wake_ >= 0) ::close(wake_);
  wake_ = -1;
}

void QueueReader::Done() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inFlight_.load() > 0) --inFlight_;
  }
  room_.notify_all();
}

bool QueueReader::WaitForRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_) return false;
    if (inFlight_.load() >= bounds_.inFlight) {
      room_.wait(lock);
      continue;
    }
    const uint32_t wait = rate_.WaitMs(MonotonicMillis());
    if (wait == 0) return true;
    room_.wait_for(lock, std::chrono::milliseconds(wait));
  }
}

void QueueReader::Run() {
  std::vector<char> buffer(static_cast<size_t>(std::max(1L, QueueMessageSize(queue_))));
  while (WaitForRoom()) {
    pollfd fds[2] = {{queue_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return;
    const ssize_t n = ::mq_receive(queue_, buffer.data(), buffer.size(), nullptr);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rate_.Take(MonotonicMillis());
      ++inFlight_;
    }
    deliver_(std::string(buffer.data(), static_cast<size_t>(n)));
  }
}

}  // namespace platform
