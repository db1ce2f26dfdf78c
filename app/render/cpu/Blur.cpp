#include "app/render/cpu/Blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/render/EffectParams.h"
#include "app/render/cpu/internal/BoxBlurKernels.h"
#include "app/render/internal/PixelMath.h"
#include "framework/core/CpuFeatures.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace boxblur {

namespace {
struct Portable {};
}  // namespace

const Kernels& portableKernels() {
    static const Kernels kernels{"portable", pass<Portable>, rowPass<Portable>};
    return kernels;
}

const Kernels* avx2Kernels() {
    static const bool supported = morvel::cpuFeatures().avx2;
    return supported ? &avx2KernelTable() : nullptr;
}

const Kernels& activeKernels() {
    static const Kernels& active = avx2Kernels() != nullptr ? *avx2Kernels() : portableKernels();
    return active;
}

}  // namespace boxblur

namespace {

using boxblur::kLanes;
constexpr std::size_t kPixelsPerStrip = kLanes / 4;
// A radius beyond a few times the longer side changes almost nothing more (every window
// already holds the whole line), and the cap keeps a keyframed "Blurriness" of any size
// from stalling a render or overflowing the sums.
constexpr double kMaxRadiusPerSide = 4;
constexpr double kMaxRadius = 1 << 22;
constexpr int kPasses = 3;

// Moves pixels between rows and samples: pixel x of row j is word j of sample x. Four rows of
// four pixels at a time are transposed in SSE2 registers; the rest goes pixel by pixel.
void transposeRows(std::uint8_t* const* rows, std::size_t count, std::size_t width, std::uint8_t* samples,
                   bool toSamples) {
    const auto movePixel = [&](std::size_t x, std::size_t row) {
        std::uint8_t* pixel = rows[row] + x * 4;
        std::uint8_t* word = samples + x * kLanes + row * 4;
        std::memcpy(toSamples ? word : pixel, toSamples ? pixel : word, 4);
    };
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        std::size_t x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128i v[4];
            for (std::size_t i = 0; i < 4; ++i)
                v[i] = toSamples
                           ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j + i] + x * 4))
                           : _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + (x + i) * kLanes + j * 4));
            const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpacklo_epi32(v[2], v[3]);
            const __m128i t2 = _mm_unpackhi_epi32(v[0], v[1]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
            const __m128i out[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                    _mm_unpackhi_epi64(t2, t3)};
            for (std::size_t i = 0; i < 4; ++i) {
                auto* to = toSamples ? samples + (x + i) * kLanes + j * 4 : rows[j + i] + x * 4;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), out[i]);
            }
        }
        for (; x < width; ++x)
            for (std::size_t i = j; i < j + 4; ++i)
                movePixel(x, i);
    }
    for (std::size_t x = 0; x < width; ++x)
        for (std::size_t i = j; i < count; ++i)
            movePixel(x, i);
}

// Groups of 16 rows, gathered so that each pixel position holds the group's 16 pixels side
// by side, blurred, and scattered to the rows of `out` (the image's own, or the copy the
// vertical pass reads).
void horizontalPass(const morvel::Image::BitmapData& bd, std::uint32_t radius, std::vector<std::uint8_t>& scratch,
                    const boxblur::Kernels& kernels, std::uint8_t* out, std::ptrdiff_t outStride) {
    const std::size_t width = std::size_t(bd.width);
    scratch.resize(2 * width * kLanes);
    std::uint8_t* gathered = scratch.data();
    std::uint8_t* blurred = scratch.data() + width * kLanes;
    std::uint8_t* rows[kPixelsPerStrip];
    for (int y0 = 0; y0 < bd.height; y0 += int(kPixelsPerStrip)) {
        const std::size_t count = std::size_t(std::min(bd.height - y0, int(kPixelsPerStrip)));
        for (std::size_t j = 0; j < count; ++j)
            rows[j] = bd.getLinePointer(y0 + int(j));
        transposeRows(rows, count, width, gathered, true);
        kernels.pass(gathered, width, radius, blurred, kLanes, kLanes);
        for (std::size_t j = 0; j < count; ++j)
            rows[j] = out + std::ptrdiff_t(y0 + int(j)) * outStride;
        transposeRows(rows, count, width, blurred, false);
    }
}

// Down the columns, row after row from a copy of the image (rows of the image's width, one
// after another), so that memory is read in order.
void verticalPass(const morvel::Image::BitmapData& bd, std::uint32_t radius, const std::vector<std::uint8_t>& copy,
                  std::vector<std::uint32_t>& sums, const boxblur::Kernels& kernels) {
    const std::size_t rowBytes = std::size_t(bd.width) * 4;
    sums.resize(rowBytes);
    kernels.rows(copy.data(), std::ptrdiff_t(rowBytes), std::size_t(bd.height), radius, bd.data, bd.lineStride,
                 rowBytes, sums.data());
}

}  // namespace

std::uint32_t blurRadius(double sigma, int width, int height) noexcept {
    if (!(sigma >= 0.5))
        return 0;
    const double cap = std::min(kMaxRadius, kMaxRadiusPerSide * double(std::max({width, height, 1})));
    return std::uint32_t(std::clamp(std::round(0.58 * sigma), 1.0, cap));
}

void blurImage(morvel::Image& image, double sigma) {
    if (!(sigma >= 0.5) || !pixel::makeARGB(image))
        return;
    const std::uint32_t radius = blurRadius(sigma, image.getWidth(), image.getHeight());
    const auto bd = image.getBitmapData();
    const boxblur::Kernels& kernels = boxblur::activeKernels();
    const std::size_t rowBytes = std::size_t(bd.width) * 4;
    // Apart, so that neither pass's resize clears the other's memory again.
    std::vector<std::uint8_t> samples, copy;
    std::vector<std::uint32_t> sums;
    for (int i = 0; i < kPasses; ++i) {
        if (bd.height < 2) {
            if (bd.width >= 2)
                horizontalPass(bd, radius, samples, kernels, bd.data, bd.lineStride);
            continue;
        }
        // The horizontal pass writes the copy that the vertical one reads.
        copy.resize(std::size_t(bd.height) * rowBytes);
        if (bd.width >= 2)
            horizontalPass(bd, radius, samples, kernels, copy.data(), std::ptrdiff_t(rowBytes));
        else
            for (int y = 0; y < bd.height; ++y)
                std::memcpy(copy.data() + std::size_t(y) * rowBytes, bd.getLinePointer(y), rowBytes);
        verticalPass(bd, radius, copy, sums, kernels);
    }
}

void applyGaussianBlur(morvel::Image& image, const Effect& effect, std::int64_t frame, double scale) {
    blurImage(image, paramAt(effect, 0, frame) * 0.5 * scale);
}

void applySharpen(morvel::Image& image, const Effect& effect, std::int64_t frame) {
    if (!pixel::makeARGB(image))
        return;
    morvel::Image blurred = image.createCopy();
    blurImage(blurred, 1.5);
    const float amount = morvel::toFloatSaturating(paramAt(effect, 0, frame)) / 100;
    const auto bd = image.getBitmapData();
    const auto soft = blurred.getBitmapDataForReading();
    for (int y = 0; y < bd.height; ++y) {
        auto* row = reinterpret_cast<morvel::PixelARGB*>(bd.getLinePointer(y));
        const auto* blurRow = reinterpret_cast<const morvel::PixelARGB*>(soft.getLinePointer(y));
        for (int x = 0; x < bd.width; ++x) {
            const morvel::PixelARGB p = row[x], q = blurRow[x];
            const std::uint32_t alpha = morvel::pixelAlpha(p);
            const auto sharpened = [&](int shift) {
                const float c = float((p >> shift) & 0xff), b = float((q >> shift) & 0xff);
                return std::min(pixel::toByte(c + (c - b) * amount), alpha);
            };
            row[x] = morvel::makePixelARGB(alpha, sharpened(16), sharpened(8), sharpened(0));
        }
    }
}

}  // namespace ardel
