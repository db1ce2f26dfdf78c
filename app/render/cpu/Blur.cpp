#include "app/render/cpu/Blur.h"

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

// Down the columns, row after row from a copy of the image, so that memory is read in order.
void verticalPass(const morvel::Image::BitmapData& bd, std::uint32_t radius, std::vector<std::uint8_t>& scratch,
                  std::vector<std::uint32_t>& sums, const boxblur::Kernels& kernels) {
    const std::size_t height = std::size_t(bd.height), rowBytes = std::size_t(bd.width) * 4;
    scratch.resize(height * rowBytes);
    sums.resize(rowBytes);
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(scratch.data() + y * rowBytes, bd.getLinePointer(int(y)), rowBytes);
    kernels.rows(scratch.data(), std::ptrdiff_t(rowBytes), height, radius, bd.data, bd.lineStride, rowBytes,
                 sums.data());
}

// Groups of 16 rows, gathered so that each pixel position holds the group's 16 pixels side
// by side, blurred, and scattered back.
void horizontalPass(const morvel::Image::BitmapData& bd, std::uint32_t radius, std::vector<std::uint8_t>& scratch,
                    const boxblur::Kernels& kernels) {
    const std::size_t width = std::size_t(bd.width);
    scratch.resize(2 * width * kLanes);
    std::uint8_t* gathered = scratch.data();
    std::uint8_t* blurred = scratch.data() + width * kLanes;
    std::uint8_t* rows[kPixelsPerStrip];
    for (int y0 = 0; y0 < bd.height; y0 += int(kPixelsPerStrip)) {
        const std::size_t count = std::size_t(std::min(bd.height - y0, int(kPixelsPerStrip)));
        for (std::size_t j = 0; j < count; ++j)
            rows[j] = bd.getLinePointer(y0 + int(j));
        // Pixel position outermost: every sample of kLanes bytes is written in one sweep.
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t j = 0; j < count; ++j)
                std::memcpy(gathered + x * kLanes + j * 4, rows[j] + x * 4, 4);
        kernels.pass(gathered, width, radius, blurred, kLanes, kLanes);
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t j = 0; j < count; ++j)
                std::memcpy(rows[j] + x * 4, blurred + x * kLanes + j * 4, 4);
    }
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
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint32_t> sums;
    for (int i = 0; i < kPasses; ++i) {
        if (bd.width >= 2)
            horizontalPass(bd, radius, scratch, kernels);
        if (bd.height >= 2)
            verticalPass(bd, radius, scratch, sums, kernels);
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
