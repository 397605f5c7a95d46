#pragma once
// Waiting on one descriptor with a time-out, shared by the serial and socket code.
#include <chrono>

namespace platform {

// Milliseconds left until the deadline, 0 when it has passed.
int MsLeft(std::chrono::steady_clock::time_point deadline);

// poll() for `events` on fd for up to ms, restarted after signals.
// 1 ready (or hung up: the next call tells), 0 time-out, -1 error (*err set).
int WaitForDescriptor(int fd, short events, int ms, int* err);

}  // namespace platform
