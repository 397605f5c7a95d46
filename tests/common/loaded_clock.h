#pragma once
// A clock on which every wait overruns, as waits do on a machine loaded far
// beyond its cores: each reading of the monotonic count finds 400 ms more. A
// slow task's grace before its progress box is always past on it.
#include <cstdint>

#include "platform/clock.h"

namespace testenv {

class LoadedClock : public platform::ManualClock {
 public:
  uint64_t MonotonicMillis() override {
    Advance(400);
    return ManualClock::MonotonicMillis();
  }
};

}  // namespace testenv
