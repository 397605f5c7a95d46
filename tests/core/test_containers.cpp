// Container templates: checked access and its error numbers, insertion and removal
// rules, sorted containers against the standard library, ownership, block mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/containers.h"
#include "core/fatal.h"

namespace {

// What a misuse raised: the container error number, -1 when nothing was thrown, -2
// when a std::exception handler caught it (the fatal error must never be one).
struct Raised {
  int id = -1;
  std::string message;
};

Raised RaiseOf(const std::function<void()>& misuse) {
  Raised r;
  std::exception_ptr thrown;
  try {
    misuse();
    return r;
  } catch (const std::exception&) {
    r.id = -2;
    return r;
  } catch (...) {
    thrown = std::current_exception();
  }
  try {
    std::rethrow_exception(thrown);
  } catch (const TXErrorVectoresQM& e) {
    r.id = e.Id();
    r.message = e.Message();
  } catch (...) {
    r.id = -3;
  }
  return r;
}

// Counts live instances; Derived checks deletion through the virtual destructor.
struct Counted {
  static int live;
  int value;
  explicit Counted(int v = 0) : value(v) { ++live; }
  Counted(const Counted& o) : value(o.value) { ++live; }
  Counted& operator=(const Counted&) = default;
  virtual ~Counted() { --live; }
};
int Counted::live = 0;

struct Derived : Counted {
  static int live_derived;
  Derived() { ++live_derived; }
  ~Derived() override { --live_derived; }
};
int Derived::live_derived = 0;

// Key plus insertion number: shows where equal keys end up.
struct Keyed {
  int key = 0;
  int seq = 0;
  bool operator<(const Keyed& o) const { return key < o.key; }
};

// A point-list record of 24 bytes.
struct Point24 {
  double x = 0, y = 0;
  float z = 0, t = 0;
};
static_assert(sizeof(Point24) == 24);

TEST(ContainerErrors, EveryMisuseRaisesItsNumberAsAFatalError) {
  struct Row {
    const char* what;
    int id;
    std::function<void()> misuse;
  };
  const std::vector<Row> rows = {
      {"FixedArray index = count", 1, [] { FixedArray<int> a; a.Resize(3); a[3]; }},
      {"FixedArray index < 0", 1, [] { FixedArray<int> a; a.Resize(3); a[-1]; }},
      {"FixedArray without storage", 2, [] { FixedArray<int> a; a[0]; }},
      {"grow a full container with step 0", 6, [] { VectorI<int> v(2, 0); v.InsertNew(); v.InsertNew(); v.Grow(1); }},
      {"InsertNew into a full container with step 0", 6, [] { Vector<int> v(1, 0); v.Add(1); v.InsertNew(); }},
      {"At(count)", 7, [] { Vector<int> v; v.Add(1); v.At(1); }},
      {"At(-1)", 7, [] { Vector<int> v; v.Add(1); v.At(-1); }},
      {"At(INT_MIN) with a base", 7, [] { Vector<int> v(10, 10, BaseIndex{1}); v.Add(1); v.At(INT_MIN); }},
      {"VectorQ At(count)", 7, [] { VectorQ<int> q; q.AppendNew(); q.At(1); }},
      {"VectorQ block At(count)", 7, [] { VectorQ<int> q; q.ReserveBlock(4, true); q.AppendNew(); q.At(1); }},
      {"Extract(count)", 7, [] { Vector<int> v; v.Add(1); v.Extract(1); }},
      {"Swap with a bad index", 7, [] { Vector<int> v; v.Add(1); v.Swap(0, 2); }},
      {"Move to a bad index", 7, [] { Vector<int> v; v.Add(1); v.Move(0, 1); }},
      {"At on an empty slot", 8, [] { int x = 0; VectorI<int> v(10, 10, false); v.Insert(&x, 5); v.At(2); }},
      {"VectorQ At on an empty slot", 8, [] { VectorQ<int> q; q.Grow(1); q.At(0); }},
      {"Get(count)", 9, [] { Vector<int> v; v.Get(0); }},
      {"VectorQ Get(count)", 9, [] { VectorQ<int> q; q.Get(0); }},
      {"Get on an empty slot", 10, [] { VectorI<int> v; v.Grow(2); v.Get(1); }},
      {"VectorQ Get on an empty slot", 10, [] { VectorQ<int> q; q.Grow(3); q.Get(2); }},
      {"Add below the base", 12, [] { Vector<int> v(10, 10, BaseIndex{2}); v.Add(7, 1); }},
      {"VectorO add below the base is an append", -1, [] { VectorO<int> v(10, 10, BaseIndex{2}); v.Add(7, 1); }},
      {"InsertNew below the base", 13, [] { VectorI<int> v(10, 10, true, BaseIndex{2}); v.InsertNew(0); }},
      {"Insert below the base", 14, [] { int x = 0; VectorI<int> v(10, 10, false, BaseIndex{2}); v.Insert(&x, 1); }},
      {"CheckAllocation(null)", 15, [] { CheckAllocation(static_cast<int*>(nullptr)); }},
      {"growth beyond any array", 15, [] { VectorI<int> v; v.InsertNew(); v.Grow(INT_MAX); }},
      {"Insert null", 16, [] { VectorI<int> v; v.Insert(nullptr); }},
      {"VectorQ Insert null", 16, [] { VectorQ<int> q; q.Insert(nullptr, 0); }},
      {"VectorPO AddSorted null", 16, [] { VectorPO<Keyed> v; v.AddSorted(nullptr); }},
      {"RemoveAt(count) is ignored", -1, [] { Vector<int> v; v.Add(1); v.RemoveAt(1); v.RemoveAt(-5); }},
      {"VectorQ Remove(count) is ignored", -1, [] { VectorQ<int> q; q.AppendNew(); q.Remove(1); q.Remove(-1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Raised r = RaiseOf(row.misuse);
    EXPECT_EQ(r.id, row.id);
    if (row.id > 0) {
      EXPECT_EQ(r.message, "VQMerr:" + std::to_string(row.id));
    }
  }
}

TEST(ContainerErrors, FailedGrowthLeavesTheContainerAsItWas) {
  Vector<int> v(2, 0);
  v.Add(10);
  v.Add(20);
  EXPECT_EQ(RaiseOf([&] { v.Add(30, 0); }).id, 6);
  EXPECT_EQ(RaiseOf([&] { v.Grow(INT_MAX); }).id, 6);
  VectorI<int> w(1, 5);
  w.InsertNew();
  EXPECT_EQ(RaiseOf([&] { w.Grow(INT_MAX); }).id, 15);
  ASSERT_EQ(v.Count(), 2);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 20);
  EXPECT_EQ(w.Count(), 1);
}

TEST(VectorI, GrowsByCountPlusStepPlusTwo) {
  VectorI<int> v(10, 10);
  for (int i = 0; i < 10; ++i) v.InsertNew(-1);
  EXPECT_EQ(v.Capacity(), 10);
  v.InsertNew(-1);
  EXPECT_EQ(v.Count(), 11);
  EXPECT_EQ(v.Capacity(), 23);
}

// Appending one at a time must not copy the array every few elements: past the
// step the array grows by half of itself, so a million appends reallocate a few
// dozen times and every slot stays as it was put.
TEST(VectorI, AppendingGrowsGeometrically) {
  VectorI<int> v(10, 10);
  int reallocations = 0, last = v.Capacity();
  for (int i = 0; i < 1000000; ++i) {
    *v.InsertNew(-1) = i;
    if (v.Capacity() != last) {
      EXPECT_GE(v.Capacity(), last + last / 2);
      last = v.Capacity();
      ++reallocations;
    }
  }
  EXPECT_LT(reallocations, 40);
  for (int i = 0; i < 1000000; i += 997) ASSERT_EQ(v[i], i);
  v.Insert(new int(7), 1000005);  // beyond the end: the gap is empty slots
  EXPECT_FALSE(v.IsValidIndex(1000002));
  EXPECT_TRUE(v.IsValidIndex(1000005));
}

TEST(VectorI, InsertFillsPadsAndShifts) {
  int a = 1, b = 2, c = 3, d = 4;
  VectorI<int> v(0, 4, false);
  EXPECT_EQ(v.Insert(&a, 5), 5);  // past the end: slots 0-4 stay empty
  EXPECT_EQ(v.Count(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(v.IsValidIndex(i)) << i;
  EXPECT_TRUE(v.IsValidIndex(5));
  EXPECT_FALSE(v.IsValidIndex(6));
  EXPECT_EQ(v.Insert(&b, 2), 2);  // an empty slot is filled in place
  EXPECT_EQ(v.Count(), 6);
  EXPECT_EQ(v.Insert(&c, 2), 2);  // an occupied one moves up with the rest
  EXPECT_EQ(v.Count(), 7);
  EXPECT_EQ(v.At(3), &b);
  EXPECT_EQ(v.At(6), &a);
  EXPECT_EQ(v.Insert(&d), 7);
  EXPECT_EQ(v.IndexOf(&a), 6);
  EXPECT_EQ(v.IndexOf(&c), 2);
  EXPECT_EQ(v.IndexOf(nullptr), -1);
}

TEST(VectorI, IndexesAreRelativeToTheBase) {
  VectorI<int> v(4, 4, true, BaseIndex{3});
  *v.InsertNew() = 30;
  *v.InsertNew() = 40;
  *v.InsertNew(3) = 20;  // before the first
  EXPECT_EQ(v.Base(), 3);
  EXPECT_EQ(v[3], 20);
  EXPECT_EQ(v[4], 30);
  EXPECT_EQ(v[5], 40);
  EXPECT_EQ(RaiseOf([&] { v.At(2); }).id, 7);
  int* taken = v.Extract(4);
  EXPECT_EQ(*taken, 30);
  delete taken;
  EXPECT_EQ(v[4], 40);
  v.Swap(3, 4);
  EXPECT_EQ(v[3], 40);
  v.RemoveAt(3);
  EXPECT_EQ(v.Count(), 1);
  EXPECT_EQ(v[3], 20);
}

TEST(VectorI, RemovingShiftsDownAndMoveReorders) {
  Vector<std::string> v(2, 2);
  for (const char* s : {"a", "b", "c", "d", "e"}) v.Add(s);
  v.Move(0, 3);  // a to the fourth place
  v.Move(4, 1);  // e to the second
  auto text = [&] {
    std::string t;
    for (int i = 0; i < v.Count(); ++i) t += v[i];
    return t;
  };
  EXPECT_EQ(text(), "becda");
  v.RemoveAt(1);
  EXPECT_EQ(text(), "bcda");
  v.Add("x", 0);
  v.Add("y", 9);  // beyond the end: padded with empty slots
  EXPECT_EQ(v.Count(), 10);
  EXPECT_EQ(v[9], "y");
  EXPECT_FALSE(v.IsValidIndex(8));
  v.RemoveAll();
  EXPECT_EQ(v.Count(), 0);
  EXPECT_GT(v.Capacity(), 0);  // the array stays
}

TEST(VectorO, EqualElementsNewestFirst) {
  VectorO<Keyed> v;
  EXPECT_EQ(v.Add({5, 1}), 0);
  EXPECT_EQ(v.Add({3, 2}), 0);
  EXPECT_EQ(v.Add({5, 3}), 1);
  ASSERT_EQ(v.Count(), 3);
  EXPECT_EQ(v[0].seq, 2);
  EXPECT_EQ(v[1].seq, 3);
  EXPECT_EQ(v[2].seq, 1);
}

// Reference order for a container fed in sequence: ascending key, and among equal
// keys the later insertion first.
std::vector<std::pair<int, int>> ReferenceOrder(const std::vector<int>& keys) {
  std::vector<std::pair<int, int>> ref;
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) ref.push_back({keys[i], -i});
  std::sort(ref.begin(), ref.end());
  for (auto& p : ref) p.second = -p.second;
  return ref;
}

TEST(SortedContainers, MatchTheStandardLibraryOnRandomData) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 20; ++round) {
    const int n = 1 + static_cast<int>(rng() % 400);
    std::uniform_int_distribution<int> key(-50, 50);  // many equal keys
    std::vector<int> keys(n);
    for (int& k : keys) k = key(rng);

    VectorO<Keyed> sorted(4, 7);
    std::multiset<int> reference;
    VectorPO<Keyed> owning(4, 7);
    for (int i = 0; i < n; ++i) {
      const int at = sorted.Add({keys[i], i});
      reference.insert(keys[i]);
      // The position is that of the first element not less than the new one.
      EXPECT_EQ(at, std::distance(reference.begin(), reference.lower_bound(keys[i])));
      owning.AddSorted(new Keyed{keys[i], i});
    }
    const auto ref = ReferenceOrder(keys);
    ASSERT_EQ(sorted.Count(), n);
    ASSERT_EQ(owning.Count(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(sorted[i].key, ref[i].first);
      EXPECT_EQ(sorted[i].seq, ref[i].second);
      EXPECT_EQ(owning[i].seq, ref[i].second);
    }

    // A full re-sort after the keys change, with a comparison of the caller's.
    for (int i = 0; i < n; ++i) owning[i].key = key(rng);
    auto descending = [](const Keyed& a, const Keyed& b) { return a.key > b.key; };
    owning.Sort(descending);
    std::vector<int> expect;
    for (int i = 0; i < n; ++i) expect.push_back(owning[i].key);
    std::sort(expect.begin(), expect.end(), std::greater<int>());
    for (int i = 0; i < n; ++i) EXPECT_EQ(owning[i].key, expect[i]);
  }
}

TEST(SortedContainers, SortHandlesSortedReversedAndConstantInput) {
  for (int pattern = 0; pattern < 3; ++pattern) {
    VectorPO<Keyed> v(0, 100);
    for (int i = 0; i < 5000; ++i)
      v.Insert(new Keyed{pattern == 0 ? i : pattern == 1 ? 5000 - i : 7, i});
    v.Sort();
    for (int i = 1; i < v.Count(); ++i) ASSERT_FALSE(v[i] < v[i - 1]) << pattern << " at " << i;
  }
}

TEST(Ownership, OwningContainersDeleteEachElementOnce) {
  Counted::live = Derived::live_derived = 0;
  {
    VectorP<Counted> v(2, 2);
    for (int i = 0; i < 5; ++i) v.Insert(i % 2 ? new Derived : new Counted(i));
    EXPECT_EQ(Counted::live, 5);
    v.Delete(0);  // through the virtual destructor
    EXPECT_EQ(Counted::live, 4);
    Counted* kept = v.Extract(0);  // a Derived, not deleted
    EXPECT_EQ(Counted::live, 4);
    delete kept;
    EXPECT_EQ(Derived::live_derived, 1);
    std::vector<Counted*> held;
    for (int i = 0; i < v.Count(); ++i) held.push_back(v.At(i));
    v.Clear(false);  // forgets the elements without deleting them
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(Counted::live, 3);
    for (Counted* c : held) v.Insert(c);
    v.Clear(true);
    EXPECT_EQ(Counted::live, 0);
    v.Insert(new Counted);
  }
  EXPECT_EQ(Counted::live, 0);

  {
    VectorP<Counted> owning(2, 2);
    VectorP<Counted> viewing(2, 2, false);
    for (int i = 0; i < 6; ++i) {
      Counted* c = i % 3 ? new Counted(i) : new Derived;
      owning.Insert(c);
      viewing.Insert(c);
    }
    viewing.RemoveAll();  // not owning: deletes nothing
    viewing.Insert(owning.At(1));
    viewing.RemoveAt(0);
    EXPECT_EQ(Counted::live, 6);
  }
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(Derived::live_derived, 0);

  {
    Vector<Counted> copies;
    Counted original(7);
    copies.Add(original);
    copies.Add(original, 0);
    EXPECT_EQ(Counted::live, 3);
    copies.RemoveAt(0);
    EXPECT_EQ(Counted::live, 2);
    EXPECT_EQ(copies[0].value, 7);
    EXPECT_NE(copies.At(0), &original);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(VectorQ, BlockModeFillsOneBlockAndUnpacksOnInsertion) {
  Counted::live = 0;
  {
    VectorQ<Counted> q(0, 1000, true);
    EXPECT_TRUE(q.IsBlock());
    EXPECT_EQ(q.Capacity(), 0);
    q.ReserveBlock(4, true);
    EXPECT_TRUE(q.IsBlock());
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Capacity(), 4);
    EXPECT_EQ(Counted::live, 0);  // the room is reserved, not built
    Counted* first = q.AppendNew();
    EXPECT_EQ(Counted::live, 1);
    for (int i = 0; i < 4; ++i) {
      Counted* c = i == 0 ? first : q.AppendNew();
      EXPECT_EQ(c, first + i);  // contiguous
      c->value = 10 * i;
    }
    EXPECT_TRUE(q.IsBlock());
    EXPECT_EQ(q.At(3), first + 3);
    EXPECT_TRUE(q.IsValidIndex(3));
    EXPECT_FALSE(q.IsValidIndex(4));

    q.AppendNew()->value = 40;  // no room left: separate elements from now on
    EXPECT_FALSE(q.IsBlock());
    EXPECT_EQ(Counted::live, 5);
    ASSERT_EQ(q.Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q[i].value, 10 * i);

    q.Insert(new Counted(-1), 0);
    q.Remove(2);
    EXPECT_EQ(Counted::live, 5);
    EXPECT_EQ(q[0].value, -1);
    EXPECT_EQ(q[1].value, 0);
    EXPECT_EQ(q[2].value, 20);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(VectorQ, InsertAndRemoveGiveUpTheBlock) {
  Counted::live = 0;
  for (int op = 0; op < 3; ++op) {
    VectorQ<Counted> q;
    q.ReserveBlock(8, true);
    for (int i = 0; i < 3; ++i) q.AppendNew()->value = i;
    if (op == 0) q.Insert(new Counted(9));
    if (op == 1) q.Remove(0);
    if (op == 2) q.UnpackBlock();
    EXPECT_FALSE(q.IsBlock()) << op;
    EXPECT_EQ(Counted::live, op == 0 ? 4 : op == 1 ? 2 : 3);
    EXPECT_EQ(q[q.Count() - 1].value, op == 0 ? 9 : 2);
    q.Clear();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(q.Count(), 0);
  }
}

// A list grown element by element (a live recording) takes its elements from a
// few large chunks of its own, not one allocation each; elements a caller
// allocated, the container's own and those given back and taken again are each
// destroyed once.
TEST(VectorQ, SeparateElementsLieInAFewChunksOfTheContainersOwn) {
  constexpr int kN = 200000;
  VectorQ<Point24> q;
  for (int i = 0; i < kN; ++i) q.AppendNew()->x = i;
  ASSERT_FALSE(q.IsBlock());
  int cortes = 0;
  for (int i = 1; i < kN; ++i) cortes += q.At(i) != q.At(i - 1) + 1;
  // Runs of at least a thousand elements (one allocation each breaks at every element).
  EXPECT_LE(cortes, kN / 1000);
  for (int i = 0; i < kN; ++i) ASSERT_EQ(q[i].x, i);

  Counted::live = 0;
  {
    VectorQ<Counted> c;
    for (int i = 0; i < 100; ++i) {
      if (i % 3 == 0)
        c.Insert(new Counted(i));
      else if (i % 3 == 1)
        c.AppendNew()->value = i;
      else
        EXPECT_EQ(c.InsertCopy(Counted(i), i / 2), i / 2);
    }
    EXPECT_EQ(Counted::live, 100);
    c.Remove(10);
    EXPECT_EQ(c.RemoveWhere([](int, const Counted& e) { return e.value % 5 == 0; }), 19);
    EXPECT_EQ(Counted::live, 80);
    // Room given back is taken again.
    Counted* nuevo = c.AppendNew();
    EXPECT_EQ(Counted::live, 81);
    nuevo->value = -1;
    EXPECT_EQ(c[c.Count() - 1].value, -1);
    c.Clear();
    EXPECT_EQ(Counted::live, 0);
    c.AppendNew();
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(VectorQ, ReservationUsesABlockOnlyWhenAllowed) {
  {  // a non-empty list of separate elements keeps them and only makes room
    VectorQ<Point24> q;
    q.AppendNew()->x = 1.5;
    q.ReserveBlock(100, true);
    EXPECT_FALSE(q.IsBlock());
    EXPECT_EQ(q.Count(), 1);
    EXPECT_GE(q.Capacity(), 100);
    EXPECT_EQ(q[0].x, 1.5);
  }
  {  // a block is replaced by a new one unless the size is the count
    VectorQ<Point24> q;
    q.ReserveBlock(3, true);
    for (int i = 0; i < 3; ++i) q.AppendNew()->x = i;
    q.ReserveBlock(3, true);
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(q[2].x, 2.0);
    q.ReserveBlock(5, true);
    EXPECT_TRUE(q.IsBlock());
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Capacity(), 5);
  }
  {  // the byte limit: 12,500,000 points of 24 bytes fit, one more does not
    static_assert(VectorQ<Point24>::kMaxBlockBytes / sizeof(Point24) == 12500000);
    VectorQ<Point24> q;
    q.ReserveBlock(20000000, true);  // 480,000,000 bytes
    EXPECT_FALSE(q.IsBlock());
    EXPECT_EQ(q.Count(), 0);
    EXPECT_GE(q.Capacity(), 20000000);
    q.Clear();
    q.ReserveBlock(1000, false);  // no block asked for
    EXPECT_FALSE(q.IsBlock());
  }
}

TEST(VectorQ, AppendingGrowingKeepsOneBlockThatDoubles) {
  Counted::live = 0;
  {
    VectorQ<Counted> q;
    std::vector<int> capacidades;
    for (int i = 0; i < 100; ++i) {
      q.AppendNewGrowing()->value = i;
      if (capacidades.empty() || capacidades.back() != q.Capacity()) capacidades.push_back(q.Capacity());
    }
    EXPECT_TRUE(q.IsBlock());
    EXPECT_EQ(capacidades, (std::vector<int>{16, 32, 64, 128}));
    EXPECT_EQ(Counted::live, 100);  // moved elements were destroyed, spare room never built
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i].value, i);
    EXPECT_EQ(q.At(99), q.At(0) + 99);
    // Separate elements stay separate: the list is not made a block again.
    q.Insert(new Counted(-1), 0);
    q.AppendNewGrowing()->value = 100;
    EXPECT_FALSE(q.IsBlock());
    EXPECT_EQ(q.Count(), 102);
    EXPECT_EQ(q[101].value, 100);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(VectorQ, GrowUsesSpareBlockRoomElseEmptySlots) {
  VectorQ<float> q(0, 0, true);
  q.ReserveBlock(4, true);
  q.Grow(2);
  EXPECT_TRUE(q.IsBlock());
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q[1], 0.0f);  // default elements of the block
  q.Grow(5);              // beyond the block
  EXPECT_FALSE(q.IsBlock());
  EXPECT_EQ(q.Count(), 7);
  EXPECT_EQ(q.Capacity(), 2 + 5 + 1000 + 2);
  EXPECT_TRUE(q.IsValidIndex(1));
  EXPECT_FALSE(q.IsValidIndex(2));
  q.Grow(1002);  // fits the room left
  EXPECT_EQ(q.Capacity(), 1009);
  q.Grow(1, 3);  // a step of the caller's, smaller than half the array
  EXPECT_EQ(q.Capacity(), 1009 + 1009 / 2);
}

TEST(FixedArray, ResizeReplacesTheElements) {
  FixedArray<double> a;
  a.Resize(3);
  a[2] = 4.5;
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a[0], 0.0);
  a.Resize(5);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a[2], 0.0);
  a.Resize(-1);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(RaiseOf([&] { a[0]; }).id, 1);
}

TEST(VectorQTest, RemoveWhereKeepsSurvivorsInOrderFromBlockOrSlots) {
  for (bool bloque : {true, false}) {
    VectorQ<int> q;
    q.ReserveBlock(bloque ? 10 : 0, bloque);
    for (int i = 0; i < 10; ++i) *q.AppendNew() = i * 10;
    EXPECT_EQ(q.RemoveWhere([](int, const int& v) { return v > 100; }), 0);
    EXPECT_EQ(q.IsBlock(), bloque);  // nothing removed, nothing unpacked
    EXPECT_EQ(q.RemoveWhere([](int i, const int& v) { return i % 3 == 0 || v == 50; }), 5);
    ASSERT_EQ(q.Count(), 5);
    const int esperado[] = {10, 20, 40, 70, 80};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q[i], esperado[i]);
    EXPECT_FALSE(q.IsBlock());
  }
}

}  // namespace
