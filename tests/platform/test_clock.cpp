// Civil-date arithmetic against the C library, local time under a real zone,
// and the replaceable clock.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "tests/common/time_zone.h"

namespace {

TEST(CivilDates, AgreeWithTimegmAndGmtimeOverFiveCenturies) {
  std::mt19937_64 rng(20261214);
  // 1700-01-01 .. 2200-12-31 in seconds, so that the century years that are
  // not leap years (1700, 1800, 1900, 2100) fall inside.
  std::uniform_int_distribution<int64_t> secs(-8520336000LL, 7289654399LL);
  for (int i = 0; i < 20000; ++i) {
    const int64_t s = secs(rng);
    const time_t tt = static_cast<time_t>(s);
    struct tm ref {};
    ASSERT_NE(gmtime_r(&tt, &ref), nullptr);
    const platform::CivilTime c = platform::CivilFromUtcMillis(s * 1000 + 999);
    ASSERT_EQ(c.year, ref.tm_year + 1900) << s;
    ASSERT_EQ(c.month, ref.tm_mon + 1) << s;
    ASSERT_EQ(c.day, ref.tm_mday) << s;
    ASSERT_EQ(c.hour, ref.tm_hour) << s;
    ASSERT_EQ(c.minute, ref.tm_min) << s;
    ASSERT_EQ(c.second, ref.tm_sec) << s;
    ASSERT_EQ(c.millisecond, 999);
    ASSERT_EQ(platform::UtcMillisFromCivil(c), s * 1000 + 999);
    ASSERT_EQ(platform::DaysFromCivil(c.year, c.month, c.day) * 86400,
              static_cast<int64_t>(timegm(&ref)) - (ref.tm_hour * 3600 + ref.tm_min * 60 + ref.tm_sec));
  }
}

TEST(CivilDates, CenturyRuleAndDaysPastTheMonthEnd) {
  struct Case {
    int y, m, d;
    int64_t days;
  } const cases[] = {
      {1970, 1, 1, 0},      {1969, 12, 31, -1},  {2000, 3, 1, 11017},
      {2000, 2, 29, 11016}, {2100, 3, 1, 47541}, {2100, 2, 29, 47541},  // no 29 Feb 2100: rolls to 1 March
      {1900, 3, 1, -25508}, {2004, 2, 30, 12478}, {2004, 13, 1, 12784},  // month 13 is January next year
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
  int y = 0, m = 0, d = 0;
  platform::CivilFromDays(47540, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 21000228);
}

TEST(LocalTime, FollowsTheZoneAcrossDaylightSavingChanges) {
  testenv::ScopedTimeZone madrid("Europe/Madrid");
  // Madrid: CET (+1) in winter, CEST (+2) from 01:00 UTC on the last Sunday of March.
  struct Case {
    const char* what;
    int64_t utcSeconds;
    bool ambiguous;  // the local time occurs twice
  } const cases[] = {
      {"winter", 1711760399, false},         // 2024-03-30 00:59:59 UTC, before the change
      {"spring change", 1711846799, false},  // 2024-03-31 00:59:59 UTC, last second of CET
      {"summer", 1711846800, false},         // 2024-03-31 01:00:00 UTC, first second of CEST
      {"autumn change", 1729990800, true},   // 2024-10-27 01:00:00 UTC, 02:00 CET again
      {"after it", 1729994400, false},       // 2024-10-27 02:00:00 UTC, 03:00 CET
      {"1950s", -400000000, false},
  };
  for (const Case& c : cases) {
    const time_t tt = static_cast<time_t>(c.utcSeconds);
    struct tm ref {};
    ASSERT_NE(localtime_r(&tt, &ref), nullptr);
    const platform::CivilTime t = platform::LocalFromUtcMillis(c.utcSeconds * 1000 + 250);
    EXPECT_EQ(t.year, ref.tm_year + 1900) << c.what;
    EXPECT_EQ(t.month, ref.tm_mon + 1) << c.what;
    EXPECT_EQ(t.day, ref.tm_mday) << c.what;
    EXPECT_EQ(t.hour, ref.tm_hour) << c.what;
    EXPECT_EQ(t.minute, ref.tm_min) << c.what;
    EXPECT_EQ(t.second, ref.tm_sec) << c.what;
    EXPECT_EQ(t.millisecond, 250) << c.what;
    EXPECT_EQ(t.utcOffsetSeconds, ref.tm_gmtoff) << c.what;
    EXPECT_EQ(t.daylight, ref.tm_isdst > 0) << c.what;
    const int64_t back = platform::UtcMillisFromLocal(t);
    if (c.ambiguous)
      EXPECT_TRUE(back == c.utcSeconds * 1000 + 250 || back == (c.utcSeconds - 3600) * 1000 + 250) << c.what;
    else
      EXPECT_EQ(back, c.utcSeconds * 1000 + 250) << c.what;
  }
  EXPECT_EQ(platform::LocalFromUtcMillis(1711846799000LL).utcOffsetSeconds, 3600);
  EXPECT_EQ(platform::LocalFromUtcMillis(1711846800000LL).utcOffsetSeconds, 7200);
}

TEST(ManualClock, MovesOnlyWhenToldAndCanRefuseToBeSet) {
  platform::ManualClock clock(1000000, 5000);
  platform::ScopedClock use(clock);
  EXPECT_EQ(platform::NowUtcMillis(), 1000000);
  EXPECT_EQ(platform::MonotonicMillis(), 5000u);
  platform::SleepMillis(1500);  // returns at once, the clock moved instead
  EXPECT_EQ(platform::NowUtcMillis(), 1001500);
  EXPECT_EQ(platform::MonotonicMillis(), 6500u);

  std::string error;
  EXPECT_TRUE(platform::CurrentClock().SetUtcMillis(42, error));
  EXPECT_EQ(platform::NowUtcMillis(), 42);
  EXPECT_EQ(platform::MonotonicMillis(), 6500u);  // the tick does not follow the wall clock
  clock.RefuseSetting(true);
  EXPECT_FALSE(platform::CurrentClock().SetUtcMillis(7, error));
  EXPECT_NE(error.find("not permitted"), std::string::npos);
  EXPECT_EQ(platform::NowUtcMillis(), 42);
}

TEST(ManualClock, InstallationIsUndoneAtScopeEnd) {
  platform::Clock* const before = &platform::CurrentClock();
  {
    platform::ManualClock clock(7);
    platform::ScopedClock use(clock);
    EXPECT_EQ(&platform::CurrentClock(), &clock);
  }
  EXPECT_EQ(&platform::CurrentClock(), before);
  EXPECT_EQ(before, &platform::SystemClock());
  const uint64_t a = platform::MonotonicMillis();
  EXPECT_GE(platform::MonotonicMillis(), a);
  EXPECT_GT(platform::NowUtcMillis(), 1700000000000LL);  // the system clock reads a plausible now
}

}  // namespace
