#pragma once
// Room for many elements of one size, taken from a few chunks instead of one
// allocation each: a container that grows element by element (a track recorded
// fix after fix) then touches fresh memory in large runs, which the system backs
// with large pages, instead of a fresh 4 KB page every few elements. Freed room
// is kept for the next element; the chunks go with the pool or with Release
// (the small ones to the next pools).
#include <cstddef>
#include <vector>

class ElementPool {
 public:
  // Chunks from this size on are aligned to a large page and hinted for large pages.
  static constexpr size_t kLargeChunk = size_t{4} << 20;
  // The largest chunk (chunks grow once the pool holds kLargeChunk).
  static constexpr size_t kMaxChunk = size_t{32} << 20;

  explicit ElementPool(size_t element_size);
  ~ElementPool() { Release(); }
  ElementPool(const ElementPool&) = delete;
  ElementPool& operator=(const ElementPool&) = delete;

  // Room for one element (not built); null when no chunk can be had.
  void* Take() {
    if (free_ != nullptr) {
      void* p = free_;
      free_ = *static_cast<void**>(p);
      return p;
    }
    if (next_ == end_ && !NewChunk()) return nullptr;
    void* p = next_;
    next_ += size_;
    return p;
  }
  // Gives back room Take gave (its element already destroyed).
  void Give(void* p) {
    *static_cast<void**>(p) = free_;
    free_ = p;
  }
  // `p` lies in one of the pool's chunks.
  bool Holds(const void* p) const;
  // Frees every chunk: no element may be left in them.
  void Release();

  // Rooms from this size on are mapped apart, aligned to a large page and
  // hinted for large pages before their first touch.
  static constexpr size_t kLargeRoom = size_t{1} << 20;
  // A large page: a growing room past kLargeRoom is best made of whole ones.
  static constexpr size_t kLargePage = size_t{2} << 20;

  // Raw room of `bytes` (null when it cannot be had). Freed with FreeRoom and
  // the same size.
  static void* AllocateRoom(size_t bytes);
  static void FreeRoom(void* room, size_t bytes);
  // A room of `bytes` made `new_bytes` long, the contents that fit kept, when
  // both sizes are large rooms: its pages move instead of being copied where
  // the system can. Null otherwise or when it cannot be done, the room then
  // left as it was (the caller copies into a new room).
  static void* ResizeRoom(void* room, size_t bytes, size_t new_bytes);

 private:
  struct Chunk {
    char* begin;
    char* end;
    size_t bytes;
  };
  bool NewChunk();

  size_t size_;
  size_t held_ = 0;  // elements all chunks hold
  std::vector<Chunk> chunks_;  // in address order
  char* next_ = nullptr;
  char* end_ = nullptr;
  void* free_ = nullptr;
};
