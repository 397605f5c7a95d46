#pragma once
// Waiting on one descriptor with a time-out, shared by the serial and socket code.
#include <atomic>
#include <chrono>
#include <cstddef>

namespace platform {

// Milliseconds left until the deadline, 0 when it has passed.
int MsLeft(std::chrono::steady_clock::time_point deadline);

// poll() for `events` on fd for up to ms, restarted after signals.
// 1 ready (or hung up: the next call tells), 0 time-out, -1 error (*err set).
// A `cancel` flag that becomes set ends the wait within kCancelSliceMs with -1
// and *err = ECANCELED (a program that stops need not wait out a silent peer).
inline constexpr int kCancelSliceMs = 100;
int WaitForDescriptor(int fd, short events, int ms, int* err, const std::atomic<bool>* cancel = nullptr);

// Writes every byte of a non-blocking descriptor, waiting up to idleMs whenever it
// takes nothing; false with *err set (ETIMEDOUT when it stalled). Sockets are written
// with MSG_NOSIGNAL, so a closed peer is an error and never a signal.
bool WriteAllWaiting(int fd, const char* data, size_t len, int idleMs, bool isSocket, int* err);

}  // namespace platform
