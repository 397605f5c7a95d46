#include "core/containers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The slot of index i for a container with base index `base`, without overflow.
long long SlotOf(int i, int base) { return static_cast<long long>(i) - base; }

}  // namespace

VectorSlots::VectorSlots(int capacity, int step, bool owns, BaseIndex base)
    : owns_(owns), step_(step), base_(base.value) {
  if (capacity > 0) Reallocate(capacity);
}

VectorSlots::~VectorSlots() { std::free(static_cast<void*>(slots_)); }

bool VectorSlots::IsValidIndex(int i) const {
  const long long s = SlotOf(i, base_);
  return s >= 0 && s < count_ && slots_[s] != nullptr;
}

void VectorSlots::GrowBy(int n, int step) {
  if (n <= 0) return;
  EnsureRoom(n, step);
  // Slots past the count hold anything: the new ones are empty.
  std::memset(static_cast<void*>(slots_ + count_), 0, sizeof(void*) * n);
  count_ += n;
}

void VectorSlots::Swap(int i, int j) {
  const int a = SlotInUse(i);
  const int b = SlotInUse(j);
  void* t = slots_[a];
  slots_[a] = slots_[b];
  slots_[b] = t;
}

void VectorSlots::Move(int from, int to) {
  const int a = SlotInUse(from);
  const int b = SlotInUse(to);
  void* element = slots_[a];
  if (a < b)
    std::memmove(slots_ + a, slots_ + a + 1, sizeof(void*) * (b - a));
  else if (b < a)
    std::memmove(slots_ + b + 1, slots_ + b, sizeof(void*) * (a - b));
  slots_[b] = element;
}

int VectorSlots::IndexOf(const void* element) const {
  if (element == nullptr) return -1;
  for (int s = 0; s < count_; ++s)
    if (slots_[s] == element) return s + base_;
  return -1;
}

void* VectorSlots::CheckedSlot(int i, int range_error, int empty_error) const {
  const long long s = SlotOf(i, base_);
  if (s < 0 || s >= count_) RaiseContainerError(range_error);
  if (slots_[s] == nullptr) RaiseContainerError(empty_error);
  return slots_[s];
}

int VectorSlots::InsertPosition(int i, int below_base_error) const {
  if (i < 0) return count_;
  const long long s = SlotOf(i, base_);
  if (s < 0) RaiseContainerError(below_base_error);
  // No array can hold a slot this far out.
  if (s >= INT_MAX) RaiseContainerError(15);
  return static_cast<int>(s);
}

int VectorSlots::InsertGrowth(int slot, bool fill_empty) const {
  if (slot >= count_) return slot - count_ + 1;
  return fill_empty && slots_[slot] == nullptr ? 0 : 1;
}

void VectorSlots::EnsureRoom(int n, int step) {
  if (step < 0) step = step_;
  const long long needed = static_cast<long long>(count_) + n;
  if (needed <= capacity_) return;
  if (step == 0) RaiseContainerError(6);
  if (needed > INT_MAX) RaiseContainerError(15);
  // At least the step, and half again what the array holds, so that appending one
  // element at a time copies each slot a bounded number of times.
  long long wanted = needed + step + 2;
  const long long geometric = static_cast<long long>(capacity_) + capacity_ / 2;
  if (geometric > wanted) wanted = geometric;
  Reallocate(wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted));
}

void VectorSlots::Place(void* element, int slot, int growth) {
  const int old_count = count_;
  count_ += growth;
  if (slot < old_count && growth > 0)
    std::memmove(slots_ + slot + 1, slots_ + slot, sizeof(void*) * (old_count - slot));
  else if (slot > old_count)  // an insertion beyond the end pads the gap with empty slots
    std::memset(static_cast<void*>(slots_ + old_count), 0, sizeof(void*) * (slot - old_count));
  slots_[slot] = element;
}

void* VectorSlots::ExtractSlot(int slot) {
  void* element = slots_[slot];
  std::memmove(slots_ + slot, slots_ + slot + 1, sizeof(void*) * (count_ - slot - 1));
  slots_[--count_] = nullptr;
  return element;
}

int VectorSlots::SlotInUse(int i) const {
  const long long s = SlotOf(i, base_);
  if (s < 0 || s >= count_) RaiseContainerError(7);
  return static_cast<int>(s);
}

void VectorSlots::NullAll() {
  if (count_ > 0) std::memset(static_cast<void*>(slots_), 0, sizeof(void*) * count_);
  count_ = 0;
}

void VectorSlots::FreeArray() {
  std::free(static_cast<void*>(slots_));
  slots_ = nullptr;
  count_ = capacity_ = 0;
}

void VectorSlots::Reallocate(int capacity) {
  // realloc keeps the slots in use (often in place, for a large array without a
  // copy at all); what lies past the count is written before it is read.
  void* fresh = std::realloc(static_cast<void*>(slots_), sizeof(void*) * (capacity > 0 ? capacity : 1));
  if (fresh == nullptr) RaiseContainerError(15);
  slots_ = static_cast<void**>(fresh);
  capacity_ = capacity;
}
