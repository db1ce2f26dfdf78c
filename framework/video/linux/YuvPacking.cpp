#include "framework/video/linux/internal/YuvPacking.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace morvel::video_detail {

namespace {

constexpr int kFractionBits = 13;
constexpr int kHalf = 1 << (kFractionBits - 1);

std::int16_t fixed(double value) {
    return std::int16_t(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}

std::uint8_t clampByte(int value) {
    return std::uint8_t(std::clamp(value, 0, 255));
}

}  // namespace

YuvMatrix yuvMatrix(int colourSpace, bool fullRange) {
    // libswscale's table holds crv, cbu, cgu, cgv with 16 fraction bits for limited-range
    // chroma; full-range chroma is 255/224 of it, limited-range luma 219/255.
    const int* table = sws_getCoefficients(colourSpace);
    const double chroma = fullRange ? 224.0 / 255.0 : 1.0;
    const double toUnit = chroma / 65536.0;
    return {fixed(fullRange ? 1.0 : 255.0 / 219.0),
            fixed(table[0] * toUnit),
            fixed(table[2] * toUnit),
            fixed(table[3] * toUnit),
            fixed(table[1] * toUnit),
            std::int16_t(fullRange ? 0 : 16)};
}

void packYuvRowPortable(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* bgra,
                        int width, const YuvMatrix& m) {
    for (int x = 0; x < width; ++x) {
        const int luma = m.cy * (y[x] - m.yOffset) + kHalf;
        const int cb = u[x] - 128, cr = v[x] - 128;
        bgra[x * 4 + 0] = clampByte((luma + m.cbu * cb) >> kFractionBits);
        bgra[x * 4 + 1] = clampByte((luma - m.cgu * cb - m.cgv * cr) >> kFractionBits);
        bgra[x * 4 + 2] = clampByte((luma + m.crv * cr) >> kFractionBits);
        bgra[x * 4 + 3] = 255;
    }
}

void packYuvRow(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* bgra, int width,
                const YuvMatrix& m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i yOffset = _mm_set1_epi16(m.yOffset), chromaOffset = _mm_set1_epi16(128);
    const __m128i half = _mm_set1_epi32(kHalf);
    // Pairs for _mm_madd_epi16: (luma, chroma) samples against (cy, coefficient).
    const __m128i forRed = _mm_set1_epi32(int(std::uint16_t(m.cy)) | int(std::uint32_t(std::uint16_t(m.crv)) << 16));
    const __m128i forBlue = _mm_set1_epi32(int(std::uint16_t(m.cy)) | int(std::uint32_t(std::uint16_t(m.cbu)) << 16));
    const __m128i forGreen = _mm_set1_epi32(int(std::uint16_t(m.cy)) | int(std::uint32_t(std::uint16_t(-m.cgu)) << 16));
    const __m128i forGreenCr = _mm_set1_epi32(int(std::uint16_t(-m.cgv)));
    const __m128i alpha = _mm_set1_epi8(char(0xFF));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::int64_t y8, u8, v8;
        std::memcpy(&y8, y + x, 8);
        std::memcpy(&u8, u + x, 8);
        std::memcpy(&v8, v + x, 8);
        const __m128i luma = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(y8), zero), yOffset);
        const __m128i cb = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(u8), zero), chromaOffset);
        const __m128i cr = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi64_si128(v8), zero), chromaOffset);
        const auto channel = [&](__m128i low, __m128i high) {
            return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, half), kFractionBits),
                                   _mm_srai_epi32(_mm_add_epi32(high, half), kFractionBits));
        };
        const __m128i lumaCbLow = _mm_unpacklo_epi16(luma, cb), lumaCbHigh = _mm_unpackhi_epi16(luma, cb);
        const __m128i lumaCrLow = _mm_unpacklo_epi16(luma, cr), lumaCrHigh = _mm_unpackhi_epi16(luma, cr);
        const __m128i crLow = _mm_unpacklo_epi16(cr, zero), crHigh = _mm_unpackhi_epi16(cr, zero);
        const __m128i blue = channel(_mm_madd_epi16(lumaCbLow, forBlue), _mm_madd_epi16(lumaCbHigh, forBlue));
        const __m128i red = channel(_mm_madd_epi16(lumaCrLow, forRed), _mm_madd_epi16(lumaCrHigh, forRed));
        const __m128i green =
            channel(_mm_add_epi32(_mm_madd_epi16(lumaCbLow, forGreen), _mm_madd_epi16(crLow, forGreenCr)),
                    _mm_add_epi32(_mm_madd_epi16(lumaCbHigh, forGreen), _mm_madd_epi16(crHigh, forGreenCr)));
        // Saturating packs clamp each channel to 0..255, as clampByte does.
        const __m128i blueGreen = _mm_unpacklo_epi8(_mm_packus_epi16(blue, zero), _mm_packus_epi16(green, zero));
        const __m128i redAlpha = _mm_unpacklo_epi8(_mm_packus_epi16(red, zero), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + x * 4), _mm_unpacklo_epi16(blueGreen, redAlpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + x * 4 + 16), _mm_unpackhi_epi16(blueGreen, redAlpha));
    }
    packYuvRowPortable(y + x, u + x, v + x, bgra + x * 4, width - x, m);
}

}  // namespace morvel::video_detail
