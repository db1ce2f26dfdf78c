#pragma once
// One-call deflate and inflate of whole buffers in memory, in raw (RFC 1951) and zlib (RFC 1950)
// form, for codecs such as PNG, with the CRC-32 and Adler-32 they stamp their data with. Built on
// the streaming DeflateEncoder and InflateDecoder; nothing keeps state between calls and nothing
// throws: running out of memory is reported as an empty vector or no value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvel::detail {

// The CRC-32 of zlib and PNG continued over the bytes; start from 0.
uint32_t crc32(const void* data, size_t length, uint32_t crc) noexcept;
// Adler-32 continued over the bytes; start from 1.
uint32_t adler32(const void* data, size_t length, uint32_t adler) noexcept;

// A raw deflate stream; level 0 or below (and an empty input) gives stored blocks, above 9 is 9.
// Never longer than the stored form. Empty only when memory ran out.
std::vector<uint8_t> deflateRaw(const void* data, size_t length, int level);
// The same behind the header 78 9C and followed by the Adler-32, big-endian.
std::vector<uint8_t> zlibCompress(const void* data, size_t length, int level);

// The decompressed bytes, or no value on any fault, on output beyond maxSize and when memory runs
// out. expectedSize (0: unknown) only sizes the first allocation, and never beyond what the input
// can expand to.
std::optional<std::vector<uint8_t>> inflateRaw(const void* data, size_t length, uint64_t expectedSize,
                                               uint64_t maxSize);
// The same for a zlib stream: header checks, then the deflate data between the two header bytes
// and the four trailer bytes, which must hold the output's Adler-32. The window size is ignored.
std::optional<std::vector<uint8_t>> zlibDecompress(const void* data, size_t length, uint64_t expectedSize,
                                                   uint64_t maxSize);

// Deflate data cannot expand by more than this: a 258-byte match costs at least two bits.
inline constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace morvel::detail
