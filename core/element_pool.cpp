#include "core/element_pool.h"

#include <algorithm>
#include <new>

#include "platform/memory_status.h"

namespace {

constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kFirstElements = 32;

}  // namespace

ElementPool::ElementPool(size_t element_size)
    : size_((std::max(element_size, sizeof(void*)) + alignof(void*) - 1) / alignof(void*) * alignof(void*)) {}

bool ElementPool::NewChunk() {
  const size_t elements = std::max(kFirstElements, held_);
  size_t bytes = std::min(elements * size_, std::max(kMaxChunk, size_));
  // A large chunk fills its last large page.
  if (bytes >= kLargeChunk) bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  char* p = static_cast<char*>(AllocateRoom(bytes));
  if (p == nullptr) return false;
  const Chunk c{p, p + bytes / size_ * size_, bytes};
  chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), c,
                                  [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; }),
                 c);
  held_ += bytes / size_;
  next_ = c.begin;
  end_ = c.end;
  return true;
}

bool ElementPool::Holds(const void* p) const {
  const char* q = static_cast<const char*>(p);
  auto it = std::upper_bound(chunks_.begin(), chunks_.end(), q, [](const char* x, const Chunk& c) { return x < c.begin; });
  return it != chunks_.begin() && q < (--it)->end;
}

void ElementPool::Release() {
  for (const Chunk& c : chunks_) FreeRoom(c.begin, c.bytes);
  chunks_.clear();
  held_ = 0;
  next_ = end_ = nullptr;
  free_ = nullptr;
}

void* ElementPool::AllocateRoom(size_t bytes) {
  if (bytes < kLargeChunk) return ::operator new(bytes, std::nothrow);
  void* p = ::operator new(bytes, std::align_val_t{kLargePage}, std::nothrow);
  // Before the first touch, so the first faults already take large pages.
  platform::HintLargePages(p, bytes);
  return p;
}

void ElementPool::FreeRoom(void* room, size_t bytes) {
  if (bytes < kLargeChunk)
    ::operator delete(room);
  else
    ::operator delete(room, std::align_val_t{kLargePage});
}
