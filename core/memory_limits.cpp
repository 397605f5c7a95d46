/*
 * Decides whether a size fits a byte limit, taken from the installed setting when positive and
 * otherwise from a budget. CanLoad falls back on its own object's budget, MemoryLimit on the
 * global one.
 */
#include "core/memory_limits.h"

#include <atomic>
#include <limits>

#include "platform/memory_status.h"

namespace {

int NoSetting() { return 0; }

std::atomic<MemoryLimitSource> g_source{NoSetting};

// The setting when above 0, else the budget.
int64_t LimitWith(uint32_t budget) {
  const int megabytes = g_source.load()();
  // Widened first, as 2048 megabytes in bytes would overflow an int.
  return megabytes > 0 ? static_cast<int64_t>(megabytes) * 1048576 : budget;
}

}  // namespace

void InstallMemoryLimitSource(MemoryLimitSource source) { g_source = source ? source : NoSetting; }

uint32_t MemoryStatus::BudgetFor(uint64_t t) {
  constexpr uint64_t kMB = 1048576;
  // Both branches give 100 MB at t = 400 MB, so the budget has no jump, and the subtraction cannot
  // go below zero.
  const uint64_t budget = t < 400 * kMB ? t / 4 : t / 2 - 100 * kMB;
  // The budget is a 32-bit count of bytes; larger machines get the largest one.
  return budget > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(budget);
}

MemoryStatus::MemoryStatus(void* ctx, Estimator est) : context(ctx), estimator(est) {
  platform::PhysicalMemory mem;
  // A failed query leaves the budget 0, meaning no limit.
  if (platform::QueryPhysicalMemory(mem)) budget_ = BudgetFor(mem.total + mem.available);
}

bool MemoryStatus::CanLoad(int64_t size) const {
  const int64_t extra = estimator ? estimator(context, size) : 0;
  const int64_t limit = LimitWith(budget_);
  return limit == 0 || size + extra < limit;
}

MemoryStatus& GlobalMemoryStatus() {
  static MemoryStatus status;
  return status;
}

int64_t MemoryLimit() {
  return LimitWith(GlobalMemoryStatus().Budget());
}

bool FitsMemoryLimit(int64_t size) {
  const int64_t limit = MemoryLimit();
  return limit == 0 || size < 0 || size < limit;
}
