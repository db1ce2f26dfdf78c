#include "framework/compression/Adler32Kernel.h"

#include "framework/core/Adler32.h"

namespace morvel::detail {

uint32_t adler32Avx2(uint32_t adler, const void* data, size_t count) noexcept;  // Adler32Avx2.cpp

namespace {

using Adler32Function = uint32_t (*)(uint32_t, const void*, size_t) noexcept;

Adler32Function chooseAdler32() {
    return __builtin_cpu_supports("avx2") ? adler32Avx2 : ::morvel::adler32;
}

}  // namespace

uint32_t adler32Update(uint32_t adler, const void* data, size_t count) noexcept {
    static const Adler32Function chosen = chooseAdler32();
    return chosen(adler, data, count);
}

}  // namespace morvel::detail
