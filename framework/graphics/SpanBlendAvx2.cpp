// AVX2 span kernels: eight pixels (32 bytes) at a time, the same lane arithmetic as the SSE2
// ones. This file is compiled with -mavx2 and only runs after a CPU check, so it calls no
// inline function from a header (a merged out-of-line copy could carry AVX2 code into paths
// that run on any CPU); remainders go through the scalar kernels.
#include <immintrin.h>

#include "framework/graphics/SpanBlend.h"
#include "framework/graphics/SpanBlendVariants.h"

namespace morvel::spanblend::detail {

namespace {

inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Eight mask bytes, each repeated for the four bytes of its pixel.
inline __m256i loadMask8(const std::uint8_t* mask, std::uint64_t& bits) {
    __builtin_memcpy(&bits, mask, 8);
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(bits));
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    return _mm256_shuffle_epi8(m, spread);
}

inline __m256i mul16(__m256i x, __m256i k) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, k), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

inline __m256i alphas16(__m256i x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
}

inline __m256i mulBytes(__m256i x, __m256i k) {
    const __m256i z = _mm256_setzero_si256();
    return _mm256_packus_epi16(mul16(_mm256_unpacklo_epi8(x, z), _mm256_unpacklo_epi8(k, z)),
                               mul16(_mm256_unpackhi_epi8(x, z), _mm256_unpackhi_epi8(k, z)));
}

inline __m256i over(__m256i sLo, __m256i sHi, __m256i d) {
    const __m256i z = _mm256_setzero_si256(), ff = _mm256_set1_epi16(255);
    const __m256i dLo = mul16(_mm256_unpacklo_epi8(d, z), _mm256_sub_epi16(ff, alphas16(sLo)));
    const __m256i dHi = mul16(_mm256_unpackhi_epi8(d, z), _mm256_sub_epi16(ff, alphas16(sHi)));
    return _mm256_add_epi8(_mm256_packus_epi16(sLo, sHi), _mm256_packus_epi16(dLo, dHi));
}

void fill(PixelARGB* dst, std::size_t count, PixelARGB pixel) {
    const __m256i v = _mm256_set1_epi32(int(pixel));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        store(dst + i, v);
    for (; i < count; ++i)
        dst[i] = pixel;
}

void blendSolid(PixelARGB* dst, std::size_t count, PixelARGB pixel) {
    if ((pixel >> 24) == 255) {
        fill(dst, count, pixel);
        return;
    }
    if (pixel == 0)
        return;
    const __m256i z = _mm256_setzero_si256();
    const __m256i s = _mm256_set1_epi32(int(pixel));
    const __m256i inverse = _mm256_set1_epi16(short(255 - (pixel >> 24)));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = load(dst + i);
        const __m256i r = _mm256_packus_epi16(mul16(_mm256_unpacklo_epi8(d, z), inverse),
                                              mul16(_mm256_unpackhi_epi8(d, z), inverse));
        store(dst + i, _mm256_add_epi8(s, r));
    }
    scalar::blendSolid(dst + i, count - i, pixel);
}

void blendSolidMask(PixelARGB* dst, const std::uint8_t* mask, std::size_t count, PixelARGB pixel) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i solid = _mm256_set1_epi32(int(pixel));
    const __m256i p16 = _mm256_unpacklo_epi8(solid, z);
    const bool opaque = (pixel >> 24) == 255;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t bits;
        const __m256i m = loadMask8(mask + i, bits);
        if (bits == 0)
            continue;
        if (bits == ~std::uint64_t(0) && opaque) {
            store(dst + i, solid);
            continue;
        }
        const __m256i sLo = mul16(p16, _mm256_unpacklo_epi8(m, z));
        const __m256i sHi = mul16(p16, _mm256_unpackhi_epi8(m, z));
        store(dst + i, over(sLo, sHi, load(dst + i)));
    }
    scalar::blendSolidMask(dst + i, mask + i, count - i, pixel);
}

void blendPixels(PixelARGB* dst, const PixelARGB* src, std::size_t count) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = load(src + i);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
            store(dst + i, s);
            continue;
        }
        if (_mm256_testz_si256(s, s))
            continue;
        store(dst + i, over(_mm256_unpacklo_epi8(s, z), _mm256_unpackhi_epi8(s, z), load(dst + i)));
    }
    scalar::blendPixels(dst + i, src + i, count - i);
}

void blendPixelsAlpha(PixelARGB* dst, const PixelARGB* src, std::size_t count, std::uint8_t alpha) {
    if (alpha == 255) {
        blendPixels(dst, src, count);
        return;
    }
    if (alpha == 0)
        return;
    const __m256i z = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi16(alpha);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = load(src + i);
        store(dst + i, over(mul16(_mm256_unpacklo_epi8(s, z), k), mul16(_mm256_unpackhi_epi8(s, z), k),
                            load(dst + i)));
    }
    scalar::blendPixelsAlpha(dst + i, src + i, count - i, alpha);
}

void blendPixelsMask(PixelARGB* dst, const PixelARGB* src, const std::uint8_t* mask, std::size_t count) {
    const __m256i z = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t bits;
        const __m256i m = loadMask8(mask + i, bits);
        if (bits == 0)
            continue;
        const __m256i s = load(src + i);
        const __m256i sLo = mul16(_mm256_unpacklo_epi8(s, z), _mm256_unpacklo_epi8(m, z));
        const __m256i sHi = mul16(_mm256_unpackhi_epi8(s, z), _mm256_unpackhi_epi8(m, z));
        store(dst + i, over(sLo, sHi, load(dst + i)));
    }
    scalar::blendPixelsMask(dst + i, src + i, mask + i, count - i);
}

void replaceSolidMask(PixelARGB* dst, const std::uint8_t* mask, std::size_t count, PixelARGB pixel) {
    const __m256i z = _mm256_setzero_si256(), ff = _mm256_set1_epi16(255);
    const __m256i solid = _mm256_set1_epi32(int(pixel));
    const __m256i p16 = _mm256_unpacklo_epi8(solid, z);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t bits;
        const __m256i m = loadMask8(mask + i, bits);
        if (bits == 0)
            continue;
        if (bits == ~std::uint64_t(0)) {
            store(dst + i, solid);
            continue;
        }
        const __m256i mLo = _mm256_unpacklo_epi8(m, z), mHi = _mm256_unpackhi_epi8(m, z);
        const __m256i d = load(dst + i);
        const __m256i s = _mm256_packus_epi16(mul16(p16, mLo), mul16(p16, mHi));
        const __m256i k = _mm256_packus_epi16(mul16(_mm256_unpacklo_epi8(d, z), _mm256_sub_epi16(ff, mLo)),
                                              mul16(_mm256_unpackhi_epi8(d, z), _mm256_sub_epi16(ff, mHi)));
        store(dst + i, _mm256_add_epi8(s, k));
    }
    scalar::replaceSolidMask(dst + i, mask + i, count - i, pixel);
}

void multiplyMasks(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32)
        store(dst + i, mulBytes(load(a + i), load(b + i)));
    scalar::multiplyMasks(dst + i, a + i, b + i, count - i);
}

void scaleMask(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t factor, std::size_t count) {
    const __m256i k = _mm256_set1_epi8(char(factor));
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32)
        store(dst + i, mulBytes(load(src + i), k));
    scalar::scaleMask(dst + i, src + i, factor, count - i);
}

void scalePixels(PixelARGB* dst, const PixelARGB* src, std::size_t count, std::uint8_t factor) {
    const __m256i k = _mm256_set1_epi8(char(factor));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        store(dst + i, mulBytes(load(src + i), k));
    scalar::scalePixels(dst + i, src + i, count - i, factor);
}

}  // namespace

const Kernels& avx2KernelTable() {
    static const Kernels kernels{"avx2",        fill,             blendSolid,      blendSolidMask,
                                 blendPixels,   blendPixelsAlpha, blendPixelsMask, replaceSolidMask,
                                 multiplyMasks, scaleMask,        scalePixels};
    return kernels;
}

}  // namespace morvel::spanblend::detail
