// The growing block of VectorQ past half a large page: whole large pages from
// an aligned start, grown by moving pages (elements that may be moved as bytes)
// or by copying (the others), the elements kept across each step; clearing and
// removal afterwards; a larger block that cannot be had reported as error 15
// with the elements left as they were.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "core/containers.h"
#include "core/element_pool.h"
#include "core/fatal.h"

namespace {

// 24 bytes, moved as bytes.
struct PuntoPlano24 {
  double x = 0, y = 0, z = 0;
  void Pon(int i) { x = i, y = -i, z = 0.5 * i; }
  bool Es(int i) const { return x == i && y == -i && z == 0.5 * i; }
};
static_assert(sizeof(PuntoPlano24) == 24 && std::is_trivially_copyable_v<PuntoPlano24>);

// 24 bytes with a copy of its own: moved by copying; counts the live ones.
struct PuntoContado24 {
  static inline long long vivos = 0;
  long long v = 0;
  double relleno[2] = {0, 0};
  PuntoContado24() { ++vivos; }
  PuntoContado24(const PuntoContado24& o) : v(o.v) { ++vivos; }
  PuntoContado24& operator=(const PuntoContado24&) = default;
  ~PuntoContado24() { --vivos; }
  void Pon(int i) { v = i; }
  bool Es(int i) const { return v == i; }
};
static_assert(sizeof(PuntoContado24) == 24 && !std::is_trivially_copyable_v<PuntoContado24>);

bool AlineadoPaginaGrande(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % ElementPool::kLargePage == 0;
}

// Appends 200,000 elements, checking every element at each change of block.
template <class T>
std::vector<int> CapacidadesAlCrecer(VectorQ<T>& q) {
  std::vector<int> capacidades;
  for (int i = 0; i < 200000; ++i) {
    q.AppendNewGrowing()->Pon(i);
    if (capacidades.empty() || capacidades.back() != q.Capacity()) {
      capacidades.push_back(q.Capacity());
      for (int k = 0; k <= i; ++k)
        if (!q[k].Es(k)) ADD_FAILURE() << "element " << k << " lost growing to " << q.Capacity();
      if (q.Capacity() * sizeof(T) >= ElementPool::kLargeRoom)
        EXPECT_TRUE(AlineadoPaginaGrande(q.At(0))) << "capacity " << q.Capacity();
    }
  }
  return capacidades;
}

// Doubling from 16 while under 1 MB; from there whole large pages (2, 4, 8 MB
// of 24-byte elements).
const std::vector<int> kCapacidades24 = {16,   32,   64,    128,   256,   512,   1024,   2048,
                                         4096, 8192, 16384, 32768, 87381, 174762, 349525};

TEST(VectorQLargePages, AGrowingBlockFillsWholeLargePagesAndKeepsItsElements) {
  {
    VectorQ<PuntoPlano24> q;
    EXPECT_EQ(CapacidadesAlCrecer(q), kCapacidades24);
    EXPECT_TRUE(q.IsBlock());
    EXPECT_EQ(q.Count(), 200000);
  }
  PuntoContado24::vivos = 0;
  {
    VectorQ<PuntoContado24> q;
    EXPECT_EQ(CapacidadesAlCrecer(q), kCapacidades24);
    EXPECT_EQ(PuntoContado24::vivos, 200000);  // moved ones destroyed, spare room never built
  }
  EXPECT_EQ(PuntoContado24::vivos, 0);
}

TEST(VectorQLargePages, ALargeBlockClearsUnpacksAndIsReplacedLikeASmallOne) {
  VectorQ<PuntoPlano24> q;
  for (int i = 0; i < 100000; ++i) q.AppendNewGrowing()->Pon(i);
  q.Remove(0);  // any removal turns the block into separate elements
  EXPECT_FALSE(q.IsBlock());
  ASSERT_EQ(q.Count(), 99999);
  EXPECT_TRUE(q[0].Es(1));
  EXPECT_TRUE(q[99998].Es(99999));
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Capacity(), 0);
  for (int i = 0; i < 50000; ++i) q.AppendNewGrowing()->Pon(i);
  EXPECT_EQ(q.Capacity(), 87381);
  q.ReserveBlock(10, true);  // a block is replaced, even a large one by a small one
  EXPECT_TRUE(q.IsBlock());
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Capacity(), 10);
  q.AppendNewGrowing()->Pon(7);
  EXPECT_TRUE(q[0].Es(7));
}

// Grows a full 2 MB block with the address space held to 1 MB more than in use.
template <class T>
int ErrorAlCrecerSinMemoria(VectorQ<T>& q) {
  for (int k = q.Count(); k < q.Capacity(); ++k) q.AppendNewGrowing()->Pon(k);
  long long paginas = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld", &paginas) != 1) paginas = 0;
    std::fclose(f);
  }
  if (paginas <= 0) return -2;
  rlimit antes{};
  getrlimit(RLIMIT_AS, &antes);
  rlimit limite = antes;
  limite.rlim_cur = static_cast<rlim_t>(paginas) * 4096 + (rlim_t{1} << 20);
  if (setrlimit(RLIMIT_AS, &limite) != 0) return -3;
  int id = -1;
  try {
    q.AppendNewGrowing();
  } catch (const TXErrorVectoresQM& e) {
    id = e.Id();
  }
  setrlimit(RLIMIT_AS, &antes);
  return id;
}

TEST(VectorQLargePages, ALargerBlockThatCannotBeHadIsError15AndTheElementsStay) {
  VectorQ<PuntoPlano24> q;
  for (int i = 0; i < 50000; ++i) q.AppendNewGrowing()->Pon(i);
  ASSERT_EQ(q.Capacity(), 87381);
  EXPECT_EQ(ErrorAlCrecerSinMemoria(q), 15);
  EXPECT_EQ(q.Count(), 87381);
  EXPECT_EQ(q.Capacity(), 87381);
  for (int k = 0; k < q.Count(); ++k) ASSERT_TRUE(q[k].Es(k)) << k;
  q.AppendNewGrowing()->Pon(87381);  // with the memory back it grows as before
  EXPECT_EQ(q.Capacity(), 174762);
  EXPECT_TRUE(q[87381].Es(87381));
  EXPECT_TRUE(q[0].Es(0));
}

}  // namespace
