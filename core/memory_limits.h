#pragma once
// Whether a large file still fits the memory the user allows for maps: the
// setting "Maximum_MegaRAM_for_Maps" (megabytes, 0 = no limit) or else a budget.
#include <cstdint>

// The memory-limit setting in megabytes, read at every test through an
// installable source (the settings object installs itself; default 0).
using MemoryLimitSource = int (*)();
void InstallMemoryLimitSource(MemoryLimitSource source);

class MemoryStatus {
 public:
  // Extra bytes a load of `size` bytes will need besides the size itself.
  using Estimator = int64_t (*)(void* context, int64_t size);

  // Zeroed: no estimator, budget 0 (no limit unless the setting gives one).
  MemoryStatus() = default;
  // Measures a budget from the machine: with t = total + available physical memory,
  // t / 4 below 400 MB, else t / 2 - 100 MB.
  MemoryStatus(void* context, Estimator estimator);

  // size + the estimator's extra < the limit, or no limit.
  bool CanLoad(int64_t size) const;
  uint32_t Budget() const { return budget_; }
  void SetBudget(uint32_t bytes) { budget_ = bytes; }

  // The budget the measuring constructor takes for t bytes of physical memory.
  static uint32_t BudgetFor(uint64_t total_plus_available);

  void* context = nullptr;
  Estimator estimator = nullptr;

 private:
  uint32_t budget_ = 0;
};

// The process-wide record: zeroed, nothing fills it.
MemoryStatus& GlobalMemoryStatus();

// The limit in bytes: the setting x 1,048,576 when above 0, else the process-wide
// budget; 0 means no limit.
int64_t MemoryLimit();
// True when there is no limit, the size is negative or size < limit.
bool FitsMemoryLimit(int64_t size);
