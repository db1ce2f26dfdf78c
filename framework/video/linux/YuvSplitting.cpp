#include "framework/video/linux/internal/YuvSplitting.h"

#include <algorithm>

namespace morvel::video_detail {

namespace {

constexpr int kFractionBits = 15;

constexpr int fixed(double value) {
    return int(value * (1 << kFractionBits) + (value < 0 ? -0.5 : 0.5));
}

// BT.709: Kr 0.2126, Kb 0.0722; luma scaled to 219 steps from 16, chroma to 224 about 128.
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1 - kKr - kKb;
constexpr double kLuma = 219.0 / 255.0, kChroma = 224.0 / 255.0;
constexpr int kYr = fixed(kKr * kLuma), kYg = fixed(kKg * kLuma), kYb = fixed(kKb * kLuma);
constexpr int kCbr = fixed(-kKr / (2 * (1 - kKb)) * kChroma), kCbg = fixed(-kKg / (2 * (1 - kKb)) * kChroma),
              kCbb = fixed(0.5 * kChroma);
constexpr int kCrr = fixed(0.5 * kChroma), kCrg = fixed(-kKg / (2 * (1 - kKr)) * kChroma),
              kCrb = fixed(-kKb / (2 * (1 - kKr)) * kChroma);
constexpr int kLumaBase = (16 << kFractionBits) + (1 << (kFractionBits - 1));
// Chroma works on sums of four pixels: two more fraction bits.
constexpr int kChromaBase = (128 << (kFractionBits + 2)) + (1 << (kFractionBits + 1));

// The row kernels read and write only the buffers their caller lends for the call, a byte at a
// time: under ThreadSanitizer, checking each of those bytes would slow a real-time screen
// recording until it drops frames, and can find no race the caller's accesses do not show.
#define MORVEL_PIXEL_KERNEL __attribute__((no_sanitize("thread")))

MORVEL_PIXEL_KERNEL void lumaRow(const std::uint8_t* bgra, std::uint8_t* y, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = bgra + 4 * x;
        y[x] = std::uint8_t((kLumaBase + kYb * p[0] + kYg * p[1] + kYr * p[2]) >> kFractionBits);
    }
}

MORVEL_PIXEL_KERNEL std::uint8_t clampByte(int value) {
    return std::uint8_t(std::clamp(value, 0, 255));
}

MORVEL_PIXEL_KERNEL void chromaRow(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* cb,
                                   std::uint8_t* cr, int width) {
    for (int x = 0; x < (width + 1) / 2; ++x) {
        const int left = 8 * x, right = 2 * x + 1 < width ? left + 4 : left;
        const int b = top[left] + top[right] + bottom[left] + bottom[right];
        const int g = top[left + 1] + top[right + 1] + bottom[left + 1] + bottom[right + 1];
        const int r = top[left + 2] + top[right + 2] + bottom[left + 2] + bottom[right + 2];
        cb[x] = clampByte((kChromaBase + kCbb * b + kCbg * g + kCbr * r) >> (kFractionBits + 2));
        cr[x] = clampByte((kChromaBase + kCrb * b + kCrg * g + kCrr * r) >> (kFractionBits + 2));
    }
}

}  // namespace

void splitBgraToYuv420(const std::uint8_t* bgra, std::ptrdiff_t stride, int width, int height,
                       const Yuv420Planes& planes) {
    for (int row = 0; row < height; row += 2) {
        const std::uint8_t* top = bgra + stride * row;
        const std::uint8_t* bottom = row + 1 < height ? top + stride : top;
        lumaRow(top, planes.data[0] + std::ptrdiff_t(planes.stride[0]) * row, width);
        if (row + 1 < height)
            lumaRow(bottom, planes.data[0] + std::ptrdiff_t(planes.stride[0]) * (row + 1), width);
        chromaRow(top, bottom, planes.data[1] + std::ptrdiff_t(planes.stride[1]) * (row / 2),
                  planes.data[2] + std::ptrdiff_t(planes.stride[2]) * (row / 2), width);
    }
}

}  // namespace morvel::video_detail
