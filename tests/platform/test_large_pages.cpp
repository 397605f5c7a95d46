// Large-page blocks: an aligned start, and a block that grows or shrinks keeps
// its contents and its alignment whether it grows in place or its pages have to
// move (the addresses after it taken). Memory prepared for writing.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

#include "platform/large_pages.h"
#include "platform/memory_status.h"

namespace {

bool Alineado(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % platform::kLargePageBytes == 0; }

void Rellena(unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 7 + i / 4096);
}
bool Intacto(const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<unsigned char>(i * 7 + i / 4096)) return false;
  return true;
}

TEST(LargePages, BlocksGrowAndShrinkAlignedWithTheirContents) {
  constexpr std::size_t kDos = platform::kLargePageBytes, kTres = 3 * (std::size_t{1} << 20);
  EXPECT_EQ(platform::MapLargePages(0), nullptr);
  for (bool ocupado_detras : {false, true}) {
    SCOPED_TRACE(ocupado_detras ? "the addresses after it taken" : "free addresses after it");
    auto* p = static_cast<unsigned char*>(platform::MapLargePages(kTres));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Alineado(p));
    Rellena(p, kTres);
    void* vecino = nullptr;
    if (ocupado_detras) {
      vecino = mmap(p + kTres, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      ASSERT_EQ(vecino, static_cast<void*>(p + kTres));
      std::memset(vecino, 0x5A, 4096);
    }
    auto* q = static_cast<unsigned char*>(platform::RemapLargePages(p, kTres, 4 * kDos));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(Alineado(q));
    if (ocupado_detras) EXPECT_NE(q, p);
    EXPECT_TRUE(Intacto(q, kTres));
    q[4 * kDos - 1] = 1;  // the new room is there
    auto* r = static_cast<unsigned char*>(platform::RemapLargePages(q, 4 * kDos, kDos));
    ASSERT_EQ(r, q);  // shrinking stays in place
    EXPECT_TRUE(Intacto(r, kDos));
    platform::UnmapLargePages(r, kDos);
    if (vecino != nullptr) {
      EXPECT_EQ(static_cast<unsigned char*>(vecino)[4095], 0x5A);
      munmap(vecino, 4096);
    }
  }
}

}  // namespace

// Fresh memory prepared for writing takes no fault a page when it is written
// whole (the start's pictures: each fault costs microseconds); the same
// memory unprepared takes one a page.
TEST(MemoryForWriting, APreparedBlockIsWrittenWithoutAFaultAPage) {
  constexpr std::size_t kBytes = std::size_t{1} << 20;  // 256 small pages
  const auto faults_writing = [&](bool prepared) {
    void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    if (prepared && !platform::PrepareForWrite(p, kBytes)) {
      ::munmap(p, kBytes);
      return -1L;
    }
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    std::memset(p, 0x5A, kBytes);
    ::getrusage(RUSAGE_THREAD, &after);
    ::munmap(p, kBytes);
    return after.ru_minflt - before.ru_minflt;
  };
  const long prepared = faults_writing(true);
  if (prepared < 0) GTEST_SKIP() << "this system cannot back memory in advance (MADV_POPULATE_WRITE)";
  // The sanitizer's own bookkeeping may fault a few pages of its own.
  EXPECT_LT(prepared, 64);
  EXPECT_GE(faults_writing(false), 200);
  // Small blocks are left to their faults.
  char small[4096];
  EXPECT_FALSE(platform::PrepareForWrite(small, sizeof small));
}
