#pragma once
// Compression of data blocks (vector-map zone sections, tiled raster cells,
// fast vector tiles) with zlib's one-shot compress and uncompress, in zlib's
// stream format. zlib is linked into the program, so it is always available.
#include <cstddef>
#include <cstdint>


// Always true: zlib is part of the program.
bool EnsureZlib();
// zlib's result codes (0 = success); dstLen gives the room and receives the
// length produced.
int ZUncompress(void* dst, uint64_t& dstLen, const void* src, uint64_t srcLen);
int ZCompress(void* dst, uint64_t& dstLen, const void* src, uint64_t srcLen);

// A new buffer (freed by the caller with std::free) holding the compressed
// block, or null. Its capacity is length x 1.1 + 20 bytes, which is always
// enough; compressedLen receives the bytes used.
unsigned char* CompressBuffer(const void* src, int64_t length, int64_t& compressedLen);
// Decompresses into dst, of dstLen bytes; on success dstLen receives the
// length produced. A destination too small, or damaged data, answers false
// and leaves dstLen as it was. The same answers as zlib's one-shot uncompress
// (bytes after the stream's end ignored), about twice as fast: libdeflate
// inflates the whole block at once.
bool UncompressBuffer(const void* src, int64_t length, void* dst, int64_t& dstLen);

// The same with a leading argument that is ignored, for readers that take a
// (de)compression function.
bool UncompressBufferCallback(void* user, const void* src, int64_t length, void* dst, int64_t& dstLen);
unsigned char* CompressBufferCallback(void* user, const void* src, int64_t length, int64_t& compressedLen);
