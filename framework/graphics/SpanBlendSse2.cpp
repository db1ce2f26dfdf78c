// SSE2 span kernels: four pixels (sixteen bytes) at a time in 16-bit lanes; the rounding
// product t = b·k + 128, (t + (t >> 8)) >> 8 is taken as the high half of t × 257, which is
// the same integer for every t below 65536. Remainders go through the scalar kernels.
#include <emmintrin.h>

#include "framework/graphics/SpanBlend.h"
#include "framework/graphics/SpanBlendVariants.h"

namespace morvel::spanblend::detail {

namespace {

inline __m128i loadMask4(const std::uint8_t* mask, std::uint32_t& bits) {
    __builtin_memcpy(&bits, mask, 4);
    __m128i m = _mm_cvtsi32_si128(int(bits));
    m = _mm_unpacklo_epi8(m, m);
    return _mm_unpacklo_epi16(m, m);  // each mask byte repeated for the four bytes of its pixel
}

inline __m128i mul16(__m128i x, __m128i k) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, k), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Each pixel's alpha lane copied to its four lanes.
inline __m128i alphas16(__m128i x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
}

// mul on sixteen bytes by sixteen factors.
inline __m128i mulBytes(__m128i x, __m128i k) {
    const __m128i z = _mm_setzero_si128();
    return _mm_packus_epi16(mul16(_mm_unpacklo_epi8(x, z), _mm_unpacklo_epi8(k, z)),
                            mul16(_mm_unpackhi_epi8(x, z), _mm_unpackhi_epi8(k, z)));
}

// s + mul(d, 255 − alpha(s)) for four pixels given as 16-bit halves of s.
inline __m128i over(__m128i sLo, __m128i sHi, __m128i d) {
    const __m128i z = _mm_setzero_si128(), ff = _mm_set1_epi16(255);
    const __m128i dLo = mul16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(ff, alphas16(sLo)));
    const __m128i dHi = mul16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(ff, alphas16(sHi)));
    return _mm_add_epi8(_mm_packus_epi16(sLo, sHi), _mm_packus_epi16(dLo, dHi));
}

inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

void fill(PixelARGB* dst, std::size_t count, PixelARGB pixel) {
    const __m128i v = _mm_set1_epi32(int(pixel));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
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
    const __m128i z = _mm_setzero_si128();
    const __m128i s = _mm_set1_epi32(int(pixel));
    const __m128i inverse = _mm_set1_epi16(short(255 - (pixel >> 24)));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = load(dst + i);
        const __m128i r = _mm_packus_epi16(mul16(_mm_unpacklo_epi8(d, z), inverse),
                                           mul16(_mm_unpackhi_epi8(d, z), inverse));
        store(dst + i, _mm_add_epi8(s, r));
    }
    scalar::blendSolid(dst + i, count - i, pixel);
}

void blendSolidMask(PixelARGB* dst, const std::uint8_t* mask, std::size_t count, PixelARGB pixel) {
    const __m128i z = _mm_setzero_si128();
    const __m128i p16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(pixel)), z);
    const __m128i solid = _mm_set1_epi32(int(pixel));
    const bool opaque = (pixel >> 24) == 255;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t bits;
        const __m128i m = loadMask4(mask + i, bits);
        if (bits == 0)
            continue;
        if (bits == 0xFFFFFFFFu && opaque) {
            store(dst + i, solid);
            continue;
        }
        const __m128i sLo = mul16(p16, _mm_unpacklo_epi8(m, z));
        const __m128i sHi = mul16(p16, _mm_unpackhi_epi8(m, z));
        store(dst + i, over(sLo, sHi, load(dst + i)));
    }
    scalar::blendSolidMask(dst + i, mask + i, count - i, pixel);
}

void blendPixels(PixelARGB* dst, const PixelARGB* src, std::size_t count) {
    const __m128i z = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = load(src + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask)) == 0xFFFF) {
            store(dst + i, s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, z)) == 0xFFFF)
            continue;
        store(dst + i, over(_mm_unpacklo_epi8(s, z), _mm_unpackhi_epi8(s, z), load(dst + i)));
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
    const __m128i z = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(alpha);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = load(src + i);
        store(dst + i, over(mul16(_mm_unpacklo_epi8(s, z), k), mul16(_mm_unpackhi_epi8(s, z), k), load(dst + i)));
    }
    scalar::blendPixelsAlpha(dst + i, src + i, count - i, alpha);
}

void blendPixelsMask(PixelARGB* dst, const PixelARGB* src, const std::uint8_t* mask, std::size_t count) {
    const __m128i z = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t bits;
        const __m128i m = loadMask4(mask + i, bits);
        if (bits == 0)
            continue;
        const __m128i s = load(src + i);
        const __m128i sLo = mul16(_mm_unpacklo_epi8(s, z), _mm_unpacklo_epi8(m, z));
        const __m128i sHi = mul16(_mm_unpackhi_epi8(s, z), _mm_unpackhi_epi8(m, z));
        store(dst + i, over(sLo, sHi, load(dst + i)));
    }
    scalar::blendPixelsMask(dst + i, src + i, mask + i, count - i);
}

void replaceSolidMask(PixelARGB* dst, const std::uint8_t* mask, std::size_t count, PixelARGB pixel) {
    const __m128i z = _mm_setzero_si128(), ff = _mm_set1_epi16(255);
    const __m128i solid = _mm_set1_epi32(int(pixel));
    const __m128i p16 = _mm_unpacklo_epi8(solid, z);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t bits;
        const __m128i m = loadMask4(mask + i, bits);
        if (bits == 0)
            continue;
        if (bits == 0xFFFFFFFFu) {
            store(dst + i, solid);
            continue;
        }
        const __m128i mLo = _mm_unpacklo_epi8(m, z), mHi = _mm_unpackhi_epi8(m, z);
        const __m128i d = load(dst + i);
        const __m128i s = _mm_packus_epi16(mul16(p16, mLo), mul16(p16, mHi));
        const __m128i k = _mm_packus_epi16(mul16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(ff, mLo)),
                                           mul16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(ff, mHi)));
        store(dst + i, _mm_add_epi8(s, k));
    }
    scalar::replaceSolidMask(dst + i, mask + i, count - i, pixel);
}

void multiplyMasks(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        store(dst + i, mulBytes(load(a + i), load(b + i)));
    scalar::multiplyMasks(dst + i, a + i, b + i, count - i);
}

void scaleMask(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t factor, std::size_t count) {
    const __m128i k = _mm_set1_epi8(char(factor));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        store(dst + i, mulBytes(load(src + i), k));
    scalar::scaleMask(dst + i, src + i, factor, count - i);
}

void scalePixels(PixelARGB* dst, const PixelARGB* src, std::size_t count, std::uint8_t factor) {
    const __m128i k = _mm_set1_epi8(char(factor));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        store(dst + i, mulBytes(load(src + i), k));
    scalar::scalePixels(dst + i, src + i, count - i, factor);
}

}  // namespace

const Kernels& sse2Kernels() {
    static const Kernels kernels{"sse2",           fill,           blendSolid,       blendSolidMask,
                                 blendPixels,      blendPixelsAlpha, blendPixelsMask, replaceSolidMask,
                                 multiplyMasks,    scaleMask,      scalePixels};
    return kernels;
}

}  // namespace morvel::spanblend::detail
