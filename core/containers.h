#pragma once
// The container templates. Elements are allocated one by one and the containers
// hold pointers to them, so a pointer to an element stays valid while its container
// grows. Misuse (a bad index, an empty slot, a null element, a failed allocation) is
// a programming error and raises the container error "VQMerr:<n>" (core/fatal.h):
//    1  FixedArray access: index below 0 or not below the count
//    2  FixedArray access: the array has no storage
//    6  growth is needed and the grow step is 0
//    7  At: index out of range (also Extract, Swap, Move)
//    8  At: the slot is empty
//    9  Get: index out of range
//   10  Get: the slot is empty
//   12  Vector::Add: index below the base index
//   13  VectorI::InsertNew: index below the base index
//   14  VectorI::Insert: index below the base index
//   15  an allocation failed
//   16  Insert of a null element
// Indexes given to the operations are relative to the base index (0 unless a
// container is built with another); a negative index for an insertion appends.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "core/element_pool.h"
#include "core/fatal.h"

// A base index other than 0 for a container's constructor.
struct BaseIndex {
  int value = 0;
};

// The untyped slot array under the pointer containers and its algorithms.
class VectorSlots {
 public:
  VectorSlots(const VectorSlots&) = delete;
  VectorSlots& operator=(const VectorSlots&) = delete;

  // Slots in use, empty ones included. Loops run from Base() to Base() + Count().
  int Count() const { return count_ < capacity_ ? count_ : capacity_; }
  int Capacity() const { return capacity_; }
  int Step() const { return step_; }
  int Base() const { return base_; }
  bool Owns() const { return owns_; }
  void SetOwns(bool owns) { owns_ = owns; }

  // i lies within the slots in use and its slot holds an element.
  bool IsValidIndex(int i) const;
  // Makes the count n larger with empty slots, growing the array when it is too
  // small to count + n + step + 2 slots or one and a half times its size, whichever
  // is larger. n <= 0 changes nothing.
  void Grow(int n) { GrowBy(n, step_); }
  // Exchanges two slots.
  void Swap(int i, int j);
  // Moves the element at index `from` to index `to`, shifting the slots between.
  void Move(int from, int to);
  // The index of the slot holding `element`, -1 when none does.
  int IndexOf(const void* element) const;

 protected:
  VectorSlots(int capacity, int step, bool owns, BaseIndex base);
  ~VectorSlots();

  // Grow with a given step (< 0: the container's own).
  void GrowBy(int n, int step);

  // Checked access: range_error for an index outside the slots in use, empty_error
  // for an empty slot.
  void* CheckedSlot(int i, int range_error, int empty_error) const;
  void* RawSlot(int slot) const { return slots_[slot]; }
  // The slot an insertion at index i goes to; below_base_error for i below the base.
  int InsertPosition(int i, int below_base_error) const;
  // How many slots an insertion at `slot` adds. With fill_empty an empty slot in use
  // is filled in place; otherwise the slots from `slot` on move up by one. Beyond the
  // end, empty slots pad the gap.
  int InsertGrowth(int slot, bool fill_empty) const;
  // Grows the array (not the count) to hold count + n slots, geometrically as Grow
  // says: raises 6 with a zero step, 15 when it cannot be allocated. `step` < 0
  // uses the container's own. Slots past the count are not cleared.
  void EnsureRoom(int n, int step = -1);
  // Stores an element at `slot` after EnsureRoom(growth): the count grows by
  // `growth`, and an insertion among the slots in use moves the later slots up.
  void Place(void* element, int slot, int growth);
  // Takes the element out of slot `slot`; the later slots move down.
  void* ExtractSlot(int slot);
  // The slot of index i, raising 7 when it is not in use.
  int SlotInUse(int i) const;
  // Empties every slot (the caller has deleted the elements); count 0.
  void NullAll();
  // Frees the slot array; count and capacity 0.
  void FreeArray();
  // Replaces the array by one of exactly `capacity` slots (>= count).
  void Reallocate(int capacity);
  // Sorted position of a new element: the first slot in use whose element is not
  // less than it. `less_than_new(slot element)` tells whether an element is less.
  template <class LessThanNew>
  int LowerBound(LessThanNew less_than_new) const {
    int lo = 0, hi = count_;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (less_than_new(CheckedSlot(mid + base_, 7, 8)))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // Quicksort with the middle element as pivot over slots [lo, hi].
  template <class Less>
  void QuickSort(int lo, int hi, Less less) {
    while (lo < hi) {
      void* pivot = CheckedSlot(lo + (hi - lo) / 2 + base_, 7, 8);
      int i = lo, j = hi;
      while (i <= j) {
        while (less(CheckedSlot(i + base_, 7, 8), pivot)) ++i;
        while (less(pivot, CheckedSlot(j + base_, 7, 8))) --j;
        if (i <= j) {
          void* t = slots_[i];
          slots_[i++] = slots_[j];
          slots_[j--] = t;
        }
      }
      // Recurse into the smaller part so the depth stays logarithmic.
      if (j - lo < hi - i) {
        QuickSort(lo, j, less);
        lo = i;
      } else {
        QuickSort(i, hi, less);
        hi = j;
      }
    }
  }

  void** slots_ = nullptr;
  bool owns_;
  int count_ = 0;
  int capacity_ = 0;
  int step_;
  int base_;
};

// The base container: pointers to separately allocated elements of type T.
template <class T>
class VectorI : public VectorSlots {
 public:
  explicit VectorI(int capacity = 10, int step = 10, bool owns = true, BaseIndex base = {})
      : VectorSlots(capacity, step, owns, base) {}
  // Owning containers delete their elements.
  virtual ~VectorI() { Clear(owns_); }

  // Checked access (7/8 and 9/10); never null.
  T* At(int i) const { return static_cast<T*>(CheckedSlot(i, 7, 8)); }
  T* Get(int i) const { return static_cast<T*>(CheckedSlot(i, 9, 10)); }
  T& operator[](int i) const { return *At(i); }

  // Inserts a new default element at i (-1: at the end); raises 13 below the base.
  T* InsertNew(int i = -1) {
    const int slot = InsertPosition(i, 13);
    const int growth = InsertGrowth(slot, false);
    EnsureRoom(growth);
    T* element = CheckAllocation(new (std::nothrow) T());
    Place(element, slot, growth);
    return element;
  }
  // Stores a caller-allocated element at i (-1: at the end) and gives its index. An
  // empty slot at i is filled; an occupied one moves up with those after it; an
  // index beyond the end leaves empty slots between. Raises 16 for null, 14 below
  // the base. An owning container takes the element over.
  int Insert(T* element, int i = -1) {
    if (element == nullptr) RaiseContainerError(16);
    const int slot = InsertPosition(i, 14);
    const int growth = InsertGrowth(slot, true);
    EnsureRoom(growth);
    Place(element, slot, growth);
    return slot + base_;
  }
  // Removes slot i without deleting its element (raises 7 when i is not in use).
  T* Extract(int i) { return static_cast<T*>(ExtractSlot(SlotInUse(i))); }
  // Removes slot i, deleting its element when the container owns it. An index
  // outside the slots in use does nothing.
  void RemoveAt(int i) {
    const int slot = i - base_;
    if (slot < 0 || slot >= count_) return;
    T* element = static_cast<T*>(ExtractSlot(slot));
    if (owns_) delete element;
  }
  // Empties every slot, deleting the elements when asked; the array stays.
  void Clear(bool delete_elements) {
    if (delete_elements)
      for (int s = 0; s < count_; ++s) delete static_cast<T*>(RawSlot(s));
    NullAll();
  }
  // Empties every slot, deleting the elements when the container owns them.
  void RemoveAll() { Clear(owns_); }
};

// Polymorphic elements, deleted through their virtual destructor when owned.
template <class T>
class VectorP : public VectorI<T> {
 public:
  using VectorI<T>::VectorI;
  void Delete(int i) { this->RemoveAt(i); }
};

// A VectorP kept in ascending order by a comparison of its own.
template <class T>
class VectorPO : public VectorP<T> {
 public:
  using VectorP<T>::VectorP;

  // Inserts before the first element that the new one is less than or equal to
  // (among equal elements the newest comes first); gives the index. Raises 16 for
  // null. `less(a, b)` orders two elements; the default is a < b.
  template <class Less>
  int AddSorted(T* element, Less less) {
    if (element == nullptr) RaiseContainerError(16);
    const int slot = this->LowerBound(
        [&](const void* e) { return less(*static_cast<const T*>(e), *element); });
    return this->Insert(element, slot + this->base_);
  }
  int AddSorted(T* element) { return AddSorted(element, DefaultLess); }

  // Sorts the whole container again.
  template <class Less>
  void Sort(Less less) {
    this->QuickSort(0, this->count_ - 1, [&](const void* a, const void* b) {
      return less(*static_cast<const T*>(a), *static_cast<const T*>(b));
    });
  }
  void Sort() { Sort(DefaultLess); }

 private:
  static bool DefaultLess(const T& a, const T& b) { return a < b; }
};

// A container of copies: it owns its elements and copies them in.
template <class T>
class Vector : public VectorI<T> {
 public:
  explicit Vector(int capacity = 10, int step = 10, BaseIndex base = {})
      : VectorI<T>(capacity, step, true, base) {}

  // Inserts a copy of the element at i (-1: at the end), moving the slots from i on
  // up; gives its index. Raises 12 below the base.
  virtual int Add(const T& element, int i = -1) {
    const int slot = this->InsertPosition(i, 12);
    return Store(element, slot);
  }

 protected:
  int Store(const T& element, int slot) {
    const int growth = this->InsertGrowth(slot, false);
    this->EnsureRoom(growth);
    T* copy = CheckAllocation(new (std::nothrow) T(element));
    this->Place(copy, slot, growth);
    return slot + this->base_;
  }
};

// A Vector kept in ascending order of T's operator<.
template <class T>
class VectorO : public Vector<T> {
 public:
  using Vector<T>::Vector;

  // Inserts a copy before the first element that is not less than it (among equal
  // elements the newest comes first); the index argument is ignored. Gives the index.
  int Add(const T& element, int = -1) override {
    const int slot =
        this->LowerBound([&](const void* e) { return *static_cast<const T*>(e) < element; });
    return this->Store(element, slot);
  }
};

// The point-list container. Elements are either held one by one, or, in block
// mode, in one contiguous block, which a reader that knows how many points
// follow fills with one allocation. Only the elements in use are built: the room
// reserved beyond them is raw memory, so a generous estimate costs no
// initialisation. Any insertion or removal first turns a block into separate
// elements. The container always owns its elements. Separate elements the
// container makes itself (AppendNew, InsertCopy, a block turned into elements)
// live in its own chunks (ElementPool), so a list grown element by element takes
// fresh memory in large pages; an element a caller allocated (Insert) is kept as
// it is and deleted when it goes.
template <class T>
class VectorQ {
 public:
  // Block mode is never used beyond this many bytes of elements.
  static constexpr long long kMaxBlockBytes = 300000000;
  // The most elements one block holds.
  static constexpr int kMaxBlockCount = static_cast<int>(kMaxBlockBytes / static_cast<long long>(sizeof(T)));

  // The grow step is ignored: growth without a given step adds at least 1000 slots.
  explicit VectorQ(int capacity = 0, int /*step*/ = 1000, bool block = false) {
    if (block)
      AllocateBlock(capacity);
    else
      slots_.Reserve(capacity);
  }
  virtual ~VectorQ() { Clear(); }
  VectorQ(const VectorQ&) = delete;
  VectorQ& operator=(const VectorQ&) = delete;

  int Count() const { return block_mode_ ? block_count_ : slots_.Count(); }
  int Capacity() const { return block_mode_ ? block_capacity_ : slots_.Capacity(); }
  bool IsBlock() const { return block_mode_; }

  // Checked access (7/8 and 9/10): in block mode the element's place in the block.
  T* At(int i) const { return block_mode_ ? InBlock(i, 7) : slots_.At(i); }
  T* Get(int i) const { return block_mode_ ? InBlock(i, 9) : slots_.Get(i); }
  T& operator[](int i) const { return *At(i); }
  bool IsValidIndex(int i) const {
    return block_mode_ ? (i >= 0 && i < block_count_) : slots_.IsValidIndex(i);
  }

  // Makes the count n larger; step < 0 means 1000. In block mode the new
  // elements of spare block room are default ones; a block without room is first
  // turned into separate elements, whose new slots are empty.
  void Grow(int n, int step = -1) {
    if (n <= 0) return;
    if (block_mode_) {
      if (block_count_ + static_cast<long long>(n) <= block_capacity_) {
        for (int k = 0; k < n; ++k) new (&block_[block_count_ + k]) T();
        block_count_ += n;
        return;
      }
      UnpackBlock();
    }
    slots_.GrowBy(n, step < 0 ? 1000 : step);
  }
  // Stores a caller-allocated element at i (-1: at the end), as VectorI::Insert;
  // raises 16 for null. Gives the index.
  int Insert(T* element, int i = -1) {
    if (element == nullptr) RaiseContainerError(16);
    UnpackBlock();
    return slots_.Insert(element, i);
  }
  // Stores a copy of `element` at i (-1: at the end), as Insert; gives the index.
  int InsertCopy(const T& element, int i = -1) {
    UnpackBlock();
    T* copy = Make(element);
    try {
      return slots_.Insert(copy, i);
    } catch (...) {
      Dispose(copy);
      throw;
    }
  }
  // Appends a new default element: the next free place of the block while there is
  // one, else a separate element.
  T* AppendNew() {
    if (block_mode_ && block_count_ < block_capacity_) return new (&block_[block_count_++]) T();
    UnpackBlock();
    T* element = Make();
    slots_.Insert(element);
    return element;
  }
  // AppendNew for a list built by appending: an empty container or a block stays
  // a block, a full one moving to a block twice as large, so appending element
  // after element allocates a logarithmic number of times. Past half a large
  // page the block is made of whole large pages, which the first touch backs
  // in a few large faults, and grows by moving its pages, not its contents.
  // Raises 15 when the larger block cannot be had (the elements stay).
  T* AppendNewGrowing() {
    if ((block_mode_ || Count() == 0) && block_count_ == block_capacity_ && block_capacity_ < kMaxBlockCount)
      GrowBlock(GrowingCapacity(block_capacity_));
    return AppendNew();
  }
  // The capacity a full growing block of `capacity` moves to.
  static int GrowingCapacity(int capacity) {
    long long n = std::clamp(2LL * capacity, 16LL, static_cast<long long>(kMaxBlockCount));
    const long long bytes = n * static_cast<long long>(sizeof(T));
    constexpr long long kPage = static_cast<long long>(ElementPool::kLargePage);
    if (bytes >= static_cast<long long>(ElementPool::kLargeRoom))
      n = std::min((bytes + kPage - 1) / kPage * kPage / static_cast<long long>(sizeof(T)),
                   static_cast<long long>(kMaxBlockCount));
    return static_cast<int>(n);
  }
  // Turns a block into separately allocated copies of its elements in use.
  void UnpackBlock() {
    if (!block_mode_) return;
    DeleteSlots();
    slots_.Reserve(block_count_ + 1);
    for (int s = 0; s < block_count_; ++s) slots_.Insert(Make(block_[s]));
    FreeBlock();
    block_mode_ = false;
  }
  // Makes room for n elements. With `block`, and when the container is empty or
  // already a block and n elements fit in kMaxBlockBytes, the contents are replaced
  // by one block of n default elements (count 0) unless n equals the count.
  // Otherwise the slot array grows to hold n and the count stays.
  void ReserveBlock(int n, bool block) {
    if (n < 0) n = 0;
    if (block && (block_mode_ || Count() == 0) &&
        n <= kMaxBlockBytes / static_cast<long long>(sizeof(T))) {
      if (n == Count()) return;
      Clear();
      AllocateBlock(n);
      return;
    }
    UnpackBlock();
    slots_.Reserve(n);
  }
  // ReserveBlock(n, true) for a count read from a file: false, the container
  // left empty, when n elements do not fit one block (kMaxBlockCount) or the
  // block cannot be allocated, where ReserveBlock would raise 15.
  bool TryReserveBlock(int n) {
    Clear();
    block_mode_ = true;
    if (n < 0 || n > kMaxBlockCount) return false;
    if (n == 0) return true;
    block_ = AllocateRaw(n);
    if (block_ == nullptr) return false;
    block_capacity_ = n;
    return true;
  }
  // Deletes element i and closes the gap; an index outside the count does nothing.
  void Remove(int i) {
    if (i < 0 || i >= Count()) return;
    UnpackBlock();
    Dispose(slots_.Extract(i));
  }
  // Deletes every element i for which remove(i, element) is true and closes the gaps
  // in one pass (the survivors keep their order); gives how many were removed. Any
  // removal first turns a block into separate elements.
  template <class Pred>
  int RemoveWhere(Pred remove) {
    int n = Count(), first = 0;
    while (first < n && !remove(first, *At(first))) ++first;
    if (first == n) return 0;
    UnpackBlock();
    return slots_.RemoveWhere(first, remove, [this](T* e) { Dispose(e); });
  }
  // Deletes every element (a block as a whole) and frees the storage; count 0.
  void Clear() {
    FreeBlock();
    DeleteSlots();
    pool_.reset();
  }

 private:
  // The slot array of the separate elements; the container deletes them.
  class Slots : public VectorI<T> {
   public:
    Slots() : VectorI<T>(0, 1000, false) {}
    using VectorSlots::FreeArray;
    using VectorSlots::GrowBy;
    using VectorSlots::NullAll;
    using VectorSlots::RawSlot;
    // Room for n slots; the count stays.
    void Reserve(int n) {
      if (n > this->capacity_) this->Reallocate(n);
    }
    // From slot `first` (known to go) on: hands the elements to remove to
    // `dispose` and moves the others down.
    template <class Pred, class Dispose>
    int RemoveWhere(int first, Pred remove, Dispose dispose) {
      const int n = this->count_;
      int kept = first;
      for (int s = first; s < n; ++s) {
        T* e = static_cast<T*>(this->slots_[s]);
        if (s == first || (e != nullptr && remove(s, *e))) {
          dispose(e);
        } else {
          this->slots_[kept++] = e;
        }
      }
      for (int s = kept; s < n; ++s) this->slots_[s] = nullptr;
      this->count_ = kept;
      return n - kept;
    }
  };

  // A separate element built in the container's own room from `args`.
  template <class... Args>
  T* Make(const Args&... args) {
    // Made on the first separate element: a list held in one block, as most are,
    // pays one pointer for it.
    if (pool_ == nullptr) pool_.reset(CheckAllocation(new (std::nothrow) ElementPool(sizeof(T))));
    void* room = CheckAllocation(pool_->Take());
    try {
      return new (room) T(args...);
    } catch (...) {
      pool_->Give(room);
      throw;
    }
  }
  // Destroys a separate element and frees its room (null: nothing).
  void Dispose(T* element) {
    if (element == nullptr) return;
    if (pool_ != nullptr && pool_->Holds(element)) {
      element->~T();
      pool_->Give(element);
    } else {
      delete element;
    }
  }
  // Disposes of every separate element and frees the slot array.
  void DeleteSlots() {
    for (int s = 0; s < slots_.Count(); ++s) Dispose(static_cast<T*>(slots_.RawSlot(s)));
    slots_.NullAll();
    slots_.FreeArray();
  }

  T* InBlock(int i, int range_error) const {
    if (i < 0 || i >= block_count_) RaiseContainerError(range_error);
    return &block_[i];
  }
  void AllocateBlock(int n) {
    block_mode_ = true;
    if (n <= 0) return;
    block_ = CheckAllocation(AllocateRaw(n));
    block_capacity_ = n;
  }
  // Room for n elements, none built (a large block on large pages); null when it
  // cannot be had.
  static T* AllocateRaw(int n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "block elements need plain alignment");
    return static_cast<T*>(ElementPool::AllocateRoom(sizeof(T) * static_cast<size_t>(n)));
  }
  static void FreeRaw(T* block, int n) {
    if (block != nullptr) ElementPool::FreeRoom(block, sizeof(T) * static_cast<size_t>(n));
  }
  // Moves the block (or an empty container) to a block of n > capacity
  // elements, the elements in use kept; raises 15 when it cannot be had.
  void GrowBlock(int n) {
    const size_t bytes = sizeof(T) * static_cast<size_t>(block_capacity_), new_bytes = sizeof(T) * static_cast<size_t>(n);
    T* mayor = nullptr;
    if constexpr (std::is_trivially_copyable_v<T>) mayor = static_cast<T*>(ElementPool::ResizeRoom(block_, bytes, new_bytes));
    if (mayor == nullptr) {
      mayor = CheckAllocation(AllocateRaw(n));
      std::uninitialized_move_n(block_, block_count_, mayor);
      std::destroy_n(block_, block_count_);
      FreeRaw(block_, block_capacity_);
    }
    block_ = mayor;
    block_capacity_ = n;
    block_mode_ = true;
  }
  // Destroys the block's elements in use and frees its room.
  void FreeBlock() {
    std::destroy_n(block_, block_count_);
    FreeRaw(block_, block_capacity_);
    block_ = nullptr;
    block_count_ = block_capacity_ = 0;
  }

  std::unique_ptr<ElementPool> pool_;
  Slots slots_;
  T* block_ = nullptr;
  int block_count_ = 0;
  int block_capacity_ = 0;
  bool block_mode_ = false;
};

// A plain owned array of n elements.
template <class T>
class FixedArray {
 public:
  FixedArray() = default;
  ~FixedArray() { delete[] items_; }
  FixedArray(const FixedArray&) = delete;
  FixedArray& operator=(const FixedArray&) = delete;

  int Count() const { return count_; }
  // Replaces the contents by n default elements (n < 0 counts as 0).
  void Resize(int n) {
    if (n < 0) n = 0;
    T* fresh = CheckAllocation(new (std::nothrow) T[n]());
    delete[] items_;
    items_ = fresh;
    count_ = n;
  }
  // Checked access: 2 when there is no storage, 1 for an index outside 0..count-1.
  T& operator[](int i) const {
    if (items_ == nullptr) RaiseContainerError(2);
    if (i < 0 || i >= count_) RaiseContainerError(1);
    return items_[i];
  }

 private:
  int count_ = 0;
  T* items_ = nullptr;
};
