#pragma once
// Inflation of a tile's zlib stream straight into its pixels, for the readers
// of tiled files that inflate many small streams on several threads.
//
// The same result as zlib's one-shot uncompress, cheaper per tile: each thread
// keeps one inflate state and resets it, the stream is inflated in one call
// with no window kept, and the stream's checksum is checked with vector
// instructions where the processor has them.
#include <cstddef>
#include <cstdint>

// Inflates the zlib stream `datos` (`largo` bytes; bytes after the stream's
// end are ignored) into `salida`, which has room for `capacidad` bytes.
// `escritos` receives the bytes produced. False for a damaged stream (a bad
// header, a preset dictionary, bad codes, a wrong checksum, an early end) and
// for a stream that would produce more than `capacidad` bytes.
bool InflaCelda(const std::uint8_t* datos, std::size_t largo, std::uint8_t* salida, std::size_t capacidad,
                std::size_t& escritos);

// The Adler-32 checksum of zlib streams: `adler` continued over `n` bytes
// (start from 1).
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n);
