#pragma once
// The Adler-32 of the compression code: sixteen-bit sums of 32 bytes at a time on CPUs with
// AVX2 (picked after a run-time check), the framework's portable adler32 elsewhere. Both give
// the same values.
#include <cstddef>
#include <cstdint>

namespace morvel::detail {

// Continues the Adler-32 value `adler` (1 for a new stream) over the bytes.
uint32_t adler32Update(uint32_t adler, const void* data, size_t count) noexcept;

}  // namespace morvel::detail
