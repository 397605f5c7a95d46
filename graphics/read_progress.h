#pragma once
// The progress of one image read: bytes done and bytes in all, written by the
// reader; a cancel flag that another thread may set to stop it.
#include <atomic>
#include <cstdint>

struct ReadProgress {
  std::atomic<std::int64_t> done{0};
  std::atomic<std::int64_t> total{0};
  std::atomic<bool> cancel{false};
};
