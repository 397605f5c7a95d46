#pragma once
// Blocks of fresh memory made of whole small pages that start on a large-page
// boundary and ask for large pages: a block that fills whole large pages is
// then backed by a few large faults instead of one fault every 4 KB, and one
// that grows moves its pages instead of copying its contents.
#include <cstddef>

namespace platform {

// The size of a large page (2 MB).
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// A fresh block of at least `bytes` (rounded up to whole small pages), its start
// aligned to a large page; null when it cannot be had or bytes is 0.
void* MapLargePages(std::size_t bytes);
// Resizes a block MapLargePages gave for `bytes` to `new_bytes`, keeping the
// contents that fit; the start stays aligned to a large page. Where the system
// can, the pages are moved, not copied. Null when it cannot be done: the block
// is then left as it was.
void* RemapLargePages(void* block, std::size_t bytes, std::size_t new_bytes);
// Gives back a block of MapLargePages or RemapLargePages with its size.
void UnmapLargePages(void* block, std::size_t bytes);

}  // namespace platform
