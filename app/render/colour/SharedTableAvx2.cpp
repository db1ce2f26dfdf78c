// The shared-table lookup of opaque pixels, 32 bytes at a time. Compiled with -mavx2; reached
// only after the CPU check in ColourTables.cpp.
#include <immintrin.h>

#include "app/render/colour/internal/SharedTableKernels.h"

namespace ardel::colour {

std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, const std::uint8_t* table) noexcept {
    // The table as sixteen rows of sixteen bytes, each in both halves of a register. For row h a
    // byte less 16·h is below 16 only in that row's bytes; lifted by 0x70 with saturation, those
    // keep their low nibble and every other byte has its top bit set, which the shuffle turns
    // into zero. Two groups a step share each row's load.
    __m256i rows[16];
    for (int h = 0; h < 16; ++h)
        rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i lift = _mm256_set1_epi8(0x70);
    const __m256i step = _mm256_set1_epi8(16);
    const auto opaque = [&](__m256i v) {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha)) == -1;
    };
    std::size_t done = 0;
    while (done + 8 <= count) {
        auto* at = reinterpret_cast<__m256i*>(pixels + done);
        __m256i a = _mm256_loadu_si256(at);
        if (!opaque(a))
            break;
        const bool pair = done + 16 <= count && opaque(_mm256_loadu_si256(at + 1));
        __m256i b = pair ? _mm256_loadu_si256(at + 1) : a;
        __m256i mappedA = _mm256_setzero_si256(), mappedB = _mm256_setzero_si256();
        for (int h = 0; h < 16; ++h) {
            mappedA = _mm256_or_si256(mappedA, _mm256_shuffle_epi8(rows[h], _mm256_adds_epu8(a, lift)));
            mappedB = _mm256_or_si256(mappedB, _mm256_shuffle_epi8(rows[h], _mm256_adds_epu8(b, lift)));
            a = _mm256_sub_epi8(a, step);
            b = _mm256_sub_epi8(b, step);
        }
        // Alpha went through the table too; opaque, it is 255 again.
        _mm256_storeu_si256(at, _mm256_or_si256(mappedA, alpha));
        done += 8;
        if (pair) {
            _mm256_storeu_si256(at + 1, _mm256_or_si256(mappedB, alpha));
            done += 8;
        }
    }
    return done;
}

}  // namespace ardel::colour
