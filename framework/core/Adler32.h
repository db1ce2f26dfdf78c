#pragma once
// Adler-32 of RFC 1950, the checksum of zlib streams.
#include <cstddef>
#include <cstdint>

namespace morvel {

// Continues the Adler-32 value `adler` (1 for a new stream) over the bytes.
uint32_t adler32(uint32_t adler, const void* data, size_t count) noexcept;

}  // namespace morvel
