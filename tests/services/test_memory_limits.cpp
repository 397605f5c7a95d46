// The memory limit for maps, from its setting or the measured budget.
#include <gtest/gtest.h>

#include "core/memory_limits.h"
#include "platform/memory_status.h"
#include "tests/services/config_test_util.h"

namespace {

// Checks that a load size must stay strictly below a limit, taken from the megabyte setting when
// it is nonzero and otherwise from the byte budget. The first test switches between both sources
// by changing the settings and the global status as it goes, so its steps depend on their order.
// The second checks how physical memory becomes a budget, with fixed figures and then with the
// machine's own.
TEST(MemoryLimits, TheSettingInMegabytesOrTheBudget) {
  configtest::Stores stores("memory");
  TConfig& c = stores.Start();
  EXPECT_TRUE(FitsMemoryLimit(int64_t{1} << 40));  // no setting, no budget: no limit
  c.Maximum_MegaRAM_for_Maps.Set(16);
  EXPECT_TRUE(FitsMemoryLimit(16777215));
  EXPECT_FALSE(FitsMemoryLimit(16777216));
  EXPECT_TRUE(FitsMemoryLimit(-5));

  MemoryStatus status;
  status.estimator = [](void* context, int64_t size) -> int64_t { return size / *static_cast<int*>(context); };
  int divisor = 4;
  status.context = &divisor;
  // The estimator's result is added to the size: 13421771 + 3355442 = 16777213 fits, while
  // 13421773 + 3355443 = 16777216 reaches the limit.
  EXPECT_TRUE(status.CanLoad(13421771));   // + a quarter stays below 16 MB
  EXPECT_FALSE(status.CanLoad(13421773));

  c.Maximum_MegaRAM_for_Maps.Set(0);
  status.SetBudget(1000);
  EXPECT_TRUE(status.CanLoad(799));
  EXPECT_FALSE(status.CanLoad(800));
  GlobalMemoryStatus().SetBudget(500);
  EXPECT_FALSE(FitsMemoryLimit(500));
  GlobalMemoryStatus().SetBudget(0);
}

TEST(MemoryLimits, BudgetFromThePhysicalMemory) {
  constexpr uint64_t MB = 1048576;
  EXPECT_EQ(MemoryStatus::BudgetFor(300 * MB), 75 * MB);
  EXPECT_EQ(MemoryStatus::BudgetFor(400 * MB), 100 * MB);
  EXPECT_EQ(MemoryStatus::BudgetFor(1000 * MB), 400 * MB);
  EXPECT_EQ(MemoryStatus::BudgetFor(uint64_t{64} << 30), 0xFFFFFFFFu);  // kept within 32 bits
  platform::PhysicalMemory mem;
  ASSERT_TRUE(platform::QueryPhysicalMemory(mem));
  EXPECT_GT(mem.total, 0u);
  EXPECT_LE(mem.available, mem.total);
  const MemoryStatus measured(nullptr, nullptr);
  EXPECT_EQ(measured.Budget(), MemoryStatus::BudgetFor(mem.total + mem.available));
}

}  // namespace
