#pragma once
// The two Adler-32 loops behind morvel::adler32, visible so that tests can hold one against
// the other; adler32 picks the vector one after a run-time CPU check.
#include <cstddef>
#include <cstdint>

namespace morvel::detail {

uint32_t adler32Portable(uint32_t adler, const void* data, size_t count) noexcept;
// Compiled with -mavx2: call only where the CPU has AVX2.
uint32_t adler32Avx2(uint32_t adler, const void* data, size_t count) noexcept;

}  // namespace morvel::detail
