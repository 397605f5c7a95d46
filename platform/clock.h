#pragma once
// Wall clock, monotonic tick and sleep, behind one replaceable clock so that code
// which waits or throttles can be tested without sleeping.
#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

// A broken-down civil time (proleptic Gregorian calendar).
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utcOffsetSeconds = 0;  // local minus UTC; 0 for a UTC time
  bool daylight = false;     // daylight-saving time in force (local times only)
};

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar
// (negative before 1970). Month 1-12; the day may run past the month's end.
int64_t DaysFromCivil(int year, int month, int day);
// The date that lies the given number of days from 1970-01-01.
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// Milliseconds since 1970-01-01 00:00:00 UTC <-> UTC civil time; no time zone involved.
int64_t UtcMillisFromCivil(const CivilTime& utc);
CivilTime CivilFromUtcMillis(int64_t utcMillis);

// The local civil time of a UTC instant under the process's time zone (TZ).
CivilTime LocalFromUtcMillis(int64_t utcMillis);
// The UTC instant of a local civil time; an ambiguous or skipped local time is
// resolved as the C library's mktime does with the daylight flag unknown.
int64_t UtcMillisFromLocal(const CivilTime& local);

// The source of "now". The process uses the system clock unless a test installs another.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UtcMillis() = 0;
  // A steadily increasing millisecond count, unaffected by changes of the wall clock.
  virtual uint64_t MonotonicMillis() = 0;
  // Blocks the calling thread for the given number of milliseconds.
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Sets the wall clock. Returns false with a reason when the system refuses.
  virtual bool SetUtcMillis(int64_t utcMillis, std::string& error) = 0;
};

// The clock of the operating system.
Clock& SystemClock();

// A clock that only moves when told to; Sleep advances it instead of blocking.
// Safe to read and advance from several threads.
class ManualClock : public Clock {
 public:
  explicit ManualClock(int64_t utcMillis = 0, uint64_t monotonicMillis = 1000000);
  int64_t UtcMillis() override;
  uint64_t MonotonicMillis() override;
  void Sleep(uint32_t milliseconds) override;
  bool SetUtcMillis(int64_t utcMillis, std::string& error) override;

  // Moves the wall clock and the monotonic count forward together.
  void Advance(int64_t milliseconds);
  // Makes SetUtcMillis fail as an unprivileged process would see it.
  void RefuseSetting(bool refuse);

 private:
  std::atomic<int64_t> utc_;
  std::atomic<uint64_t> monotonic_;
  std::atomic<bool> refuse_{false};
};

// The clock in use (the system clock unless a test installed another).
Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock); returns the one it replaces.
// The clock must outlive its installation.
Clock* InstallClock(Clock* clock);

// Convenience forms of the current clock.
int64_t NowUtcMillis();
uint64_t MonotonicMillis();
void SleepMillis(uint32_t milliseconds);

// Installs a clock for the lifetime of this object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(InstallClock(&clock)) {}
  ~ScopedClock() { InstallClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace platform
