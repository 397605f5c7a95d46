#include "platform/clock.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// Day counting on 400-year eras of 146097 days, with the year taken to start on
// 1 March so that the leap day falls at the end of it.
int64_t DaysFromCivil(int year, int month, int day) {
  // In 64 bits throughout: any int fields give a count without overflow.
  const int64_t carry = FloorDiv(int64_t{month} - 1, 12);
  int64_t y = year + carry;
  const int64_t m = month - 12 * carry;  // 1-12
  if (m <= 2) --y;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;                                  // 0-399
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;       // day of year of the 1st, March based
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // 0-146096
  return era * 146097 + doe - 719468 + (int64_t{day} - 1);
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t UtcMillisFromCivil(const CivilTime& t) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  const int64_t secs = days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second;
  return secs * 1000 + t.millisecond;
}

CivilTime CivilFromUtcMillis(int64_t ms) {
  CivilTime t;
  const int64_t days = FloorDiv(ms, 86400000);
  int64_t rest = ms - days * 86400000;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  t.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

CivilTime LocalFromUtcMillis(int64_t ms) {
  const int64_t secs = FloorDiv(ms, 1000);
  const time_t tt = static_cast<time_t>(secs);
  struct tm tm {};
  CivilTime t;
  if (localtime_r(&tt, &tm) == nullptr) {
    // Out of the C library's range: keep UTC rather than invent a zone.
    return CivilFromUtcMillis(ms);
  }
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = static_cast<int>(ms - secs * 1000);
  t.utcOffsetSeconds = static_cast<int>(tm.tm_gmtoff);
  t.daylight = tm.tm_isdst > 0;
  return t;
}

int64_t UtcMillisFromLocal(const CivilTime& local) {
  struct tm tm {};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;
  const time_t tt = mktime(&tm);
  return static_cast<int64_t>(tt) * 1000 + local.millisecond;
}

namespace {

class OsClock : public Clock {
 public:
  int64_t UtcMillis() override {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  uint64_t MonotonicMillis() override {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  }
  void Sleep(uint32_t milliseconds) override {
    struct timespec req {};
    req.tv_sec = milliseconds / 1000;
    req.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    struct timespec rem {};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  }
  bool SetUtcMillis(int64_t utcMillis, std::string& error) override {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(FloorDiv(utcMillis, 1000));
    ts.tv_nsec = static_cast<long>(utcMillis - FloorDiv(utcMillis, 1000) * 1000) * 1000000L;
    if (clock_settime(CLOCK_REALTIME, &ts) == 0) return true;
    const int err = errno;
    if (err == EPERM)
      error = "The system refused to set the clock: this program is not permitted to change the system time";
    else
      error = std::string("The system refused to set the clock: ") + strerror(err);
    return false;
  }
};

std::atomic<Clock*> g_installed{nullptr};

}  // namespace

Clock& SystemClock() {
  static OsClock clock;
  return clock;
}

ManualClock::ManualClock(int64_t utcMillis, uint64_t monotonicMillis)
    : utc_(utcMillis), monotonic_(monotonicMillis) {}

int64_t ManualClock::UtcMillis() { return utc_.load(); }

uint64_t ManualClock::MonotonicMillis() { return monotonic_.load(); }

void ManualClock::Sleep(uint32_t milliseconds) { Advance(milliseconds); }

bool ManualClock::SetUtcMillis(int64_t utcMillis, std::string& error) {
  if (refuse_.load()) {
    error = "The system refused to set the clock: this program is not permitted to change the system time";
    return false;
  }
  utc_.store(utcMillis);
  return true;
}

void ManualClock::Advance(int64_t milliseconds) {
  utc_.fetch_add(milliseconds);
  monotonic_.fetch_add(static_cast<uint64_t>(milliseconds));
}

void ManualClock::RefuseSetting(bool refuse) { refuse_.store(refuse); }

Clock& CurrentClock() {
  Clock* c = g_installed.load(std::memory_order_acquire);
  return c != nullptr ? *c : SystemClock();
}

Clock* InstallClock(Clock* clock) {
  return g_installed.exchange(clock, std::memory_order_acq_rel);
}

int64_t NowUtcMillis() { return CurrentClock().UtcMillis(); }

uint64_t MonotonicMillis() { return CurrentClock().MonotonicMillis(); }

void SleepMillis(uint32_t milliseconds) { CurrentClock().Sleep(milliseconds); }

}  // namespace platform
