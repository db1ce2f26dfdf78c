// The shared table or line on opaque pixels, 32 bytes at a time. Compiled with -mavx2; reached
// only after the CPU check in ColourTables.cpp.
#include <immintrin.h>

#include "app/render/colour/internal/SharedTableKernels.h"

namespace ardel::colour {

namespace {

// Built inside the kernels, never at start-up: this file's code runs only on AVX2 machines.
__m256i alphaBytes() {
    return _mm256_set1_epi32(int(0xFF000000u));
}

bool opaque(__m256i v, __m256i alpha) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha)) == -1;
}

}  // namespace

namespace {

// The narrow line with its offset added (or taken away) with saturation; sixteen pixels a
// step where both groups are opaque, so that one test serves them.
template <bool adding>
std::size_t narrowRun(std::uint32_t* pixels, std::size_t count, NarrowLine line) noexcept {
    const __m256i alpha = alphaBytes();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i slope = _mm256_set1_epi16(std::int16_t(line.slope));
    const __m256i offset = _mm256_set1_epi16(std::int16_t(std::uint16_t(adding ? line.offset : -line.offset)));
    const auto words = [&](__m256i words) {  // each byte i as the word i·256
        const __m256i base = _mm256_mulhi_epu16(words, slope);
        return _mm256_srli_epi16(adding ? _mm256_adds_epu16(base, offset) : _mm256_subs_epu16(base, offset), 6);
    };
    // Unpacked and packed within each half, so the bytes keep their places.
    const auto mapped = [&](__m256i v) {
        const __m256i bytes =
            _mm256_packus_epi16(words(_mm256_unpacklo_epi8(zero, v)), words(_mm256_unpackhi_epi8(zero, v)));
        return _mm256_or_si256(bytes, alpha);
    };
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        auto* at = reinterpret_cast<__m256i*>(pixels + done);
        const __m256i a = _mm256_loadu_si256(at), b = _mm256_loadu_si256(at + 1);
        if (!opaque(_mm256_and_si256(a, b), alpha))
            break;
        _mm256_storeu_si256(at, mapped(a));
        _mm256_storeu_si256(at + 1, mapped(b));
    }
    if (done + 8 <= count) {
        auto* at = reinterpret_cast<__m256i*>(pixels + done);
        const __m256i a = _mm256_loadu_si256(at);
        if (opaque(a, alpha)) {
            _mm256_storeu_si256(at, mapped(a));
            done += 8;
        }
    }
    return done;
}

}  // namespace

std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, NarrowLine line) noexcept {
    return line.offset >= 0 ? narrowRun<true>(pixels, count, line) : narrowRun<false>(pixels, count, line);
}

std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, ClampedLine line) noexcept {
    const __m256i alpha = alphaBytes();
    const __m256i slope = _mm256_set1_epi32(line.slope), offset = _mm256_set1_epi32(line.offset);
    const auto mapped = [&](__m128i bytes) {
        const __m256i v = _mm256_cvtepu8_epi32(bytes);
        return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(v, slope), offset), 16);
    };
    // The packs below interleave the halves: groups of four bytes come out as 0 2 4 6 | 1 3 5 7.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::size_t done = 0;
    for (; done + 8 <= count; done += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + done);
        const __m256i v = _mm256_loadu_si256(at);
        if (!opaque(v, alpha))
            break;
        const __m128i low = _mm256_castsi256_si128(v), high = _mm256_extracti128_si256(v, 1);
        // Signed packs limit to 16 bits, the unsigned one to 0 .. 255: the line's clamp.
        const __m256i words0 = _mm256_packs_epi32(mapped(low), mapped(_mm_srli_si128(low, 8)));
        const __m256i words1 = _mm256_packs_epi32(mapped(high), mapped(_mm_srli_si128(high, 8)));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words0, words1), order);
        // Alpha went through the line too; opaque, it is 255 again.
        _mm256_storeu_si256(at, _mm256_or_si256(bytes, alpha));
    }
    return done;
}

std::size_t mapOpaqueGroupsAvx2(std::uint32_t* pixels, std::size_t count, const std::uint8_t* table) noexcept {
    // The table as sixteen rows of sixteen bytes, each in both halves of a register. For row h a
    // byte less 16·h is below 16 only in that row's bytes; lifted by 0x70 with saturation, those
    // keep their low nibble and every other byte has its top bit set, which the shuffle turns
    // into zero. Two groups a step share each row's load.
    __m256i rows[16];
    for (int h = 0; h < 16; ++h)
        rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
    const __m256i alpha = alphaBytes();
    const __m256i lift = _mm256_set1_epi8(0x70);
    const __m256i step = _mm256_set1_epi8(16);
    std::size_t done = 0;
    while (done + 8 <= count) {
        auto* at = reinterpret_cast<__m256i*>(pixels + done);
        __m256i a = _mm256_loadu_si256(at);
        if (!opaque(a, alpha))
            break;
        const bool pair = done + 16 <= count && opaque(_mm256_loadu_si256(at + 1), alpha);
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
