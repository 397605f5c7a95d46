#include "core/element_pool.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/large_pages.h"

namespace {

static_assert(ElementPool::kLargePage == platform::kLargePageBytes);
// Until a pool holds a large chunk's worth, its chunks are of this size, and
// those of pools that went are kept (up to kCachedChunks) for the next pools: a
// list made and dropped again and again (a short recording, a copy of a track)
// takes no fresh pages each time.
constexpr size_t kSmallChunk = size_t{64} << 10;
constexpr size_t kCachedChunks = 64;

std::mutex& Cache_Mutex() {
  static std::mutex m;
  return m;
}
// Never destroyed: pools may go after the end of main.
std::vector<void*>& Cache() {
  static auto* c = new std::vector<void*>;
  return *c;
}

void* Cached_Chunk() {
  std::lock_guard<std::mutex> l(Cache_Mutex());
  if (Cache().empty()) return nullptr;
  void* p = Cache().back();
  Cache().pop_back();
  return p;
}

bool Keep_Chunk(void* p) {
  std::lock_guard<std::mutex> l(Cache_Mutex());
  if (Cache().size() >= kCachedChunks) return false;
  Cache().push_back(p);
  return true;
}

}  // namespace

ElementPool::ElementPool(size_t element_size)
    : size_((std::max(element_size, sizeof(void*)) + alignof(void*) - 1) / alignof(void*) * alignof(void*)) {}

bool ElementPool::NewChunk() {
  size_t bytes = std::max(kSmallChunk, size_);
  if (held_ * size_ >= kLargeChunk) {
    // Then each chunk as large as all before, up to kMaxChunk, filling its last large page.
    bytes = std::max(std::min(held_ * size_, kMaxChunk), size_);
    bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  }
  char* p = static_cast<char*>(bytes == kSmallChunk ? Cached_Chunk() : nullptr);
  if (p == nullptr) p = static_cast<char*>(AllocateRoom(bytes));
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
  for (const Chunk& c : chunks_)
    if (c.bytes != kSmallChunk || !Keep_Chunk(c.begin)) FreeRoom(c.begin, c.bytes);
  chunks_.clear();
  held_ = 0;
  next_ = end_ = nullptr;
  free_ = nullptr;
}

void* ElementPool::AllocateRoom(size_t bytes) {
  if (bytes < kLargeRoom) return ::operator new(bytes, std::nothrow);
  return platform::MapLargePages(bytes);
}

void ElementPool::FreeRoom(void* room, size_t bytes) {
  if (bytes < kLargeRoom)
    ::operator delete(room);
  else
    platform::UnmapLargePages(room, bytes);
}

void* ElementPool::ResizeRoom(void* room, size_t bytes, size_t new_bytes) {
  if (room == nullptr || bytes < kLargeRoom || new_bytes < kLargeRoom) return nullptr;
  return platform::RemapLargePages(room, bytes, new_bytes);
}
