// The request rate bound of a queue reader: a burst passes at once, then one
// message per refill interval, and an idle reader saves no more than a burst.
#include <gtest/gtest.h>

#include "platform/message_queue.h"

namespace {

TEST(RateBound, ABurstThenOneMessagePerIntervalAndNoMoreSavedThanABurst) {
  platform::RateBound rate(10, 3, 1000);  // 10 a second: one per 100 ms
  const struct {
    uint64_t ms;
    bool taken;
    uint32_t wait;  // WaitMs afterwards
  } pasos[] = {
      {1000, true, 0},  {1000, true, 0},   {1000, true, 100}, {1000, false, 100},
      {1050, false, 50}, {1100, true, 100}, {1100, false, 100},
      // Ten seconds idle refill the burst, not a hundred messages.
      {11100, true, 0}, {11100, true, 0}, {11100, true, 100}, {11100, false, 100},
      // A clock that goes back refills nothing.
      {11000, false, 100},
  };
  for (const auto& p : pasos) {
    EXPECT_EQ(rate.Take(p.ms), p.taken) << p.ms;
    EXPECT_EQ(rate.WaitMs(p.ms), p.wait) << p.ms;
  }
}

}  // namespace
