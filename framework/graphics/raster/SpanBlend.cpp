#include "framework/graphics/raster/internal/SpanBlend.h"

#include <cstring>

#include "framework/core/CpuFeatures.h"
#include "framework/graphics/raster/internal/SpanBlendVariants.h"

namespace morvel::spanblend {

namespace detail {

const Kernels& scalarKernels() {
    static const Kernels kernels{"scalar",
                                 scalar::fill,
                                 scalar::blendSolid,
                                 scalar::blendSolidMask,
                                 scalar::blendPixels,
                                 scalar::blendPixelsAlpha,
                                 scalar::blendPixelsMask,
                                 scalar::replaceSolidMask,
                                 scalar::multiplyMasks,
                                 scalar::scaleMask,
                                 scalar::scalePixels};
    return kernels;
}

const Kernels* avx2Kernels() {
    static const bool supported = cpuFeatures().avx2;
    return supported ? &avx2KernelTable() : nullptr;
}

const Kernels& activeKernels() {
    static const Kernels& active = avx2Kernels() ? *avx2Kernels() : sse2Kernels();
    return active;
}

}  // namespace detail

namespace {

// Spans shorter than this go to the scalar kernels directly (one AVX2 register's pixels).
constexpr std::size_t kShortSpan = 8;

const detail::Kernels& kernels() {
    return detail::activeKernels();
}

PixelARGB* rowAt(PixelARGB* dst, std::ptrdiff_t lineStride, std::size_t row) {
    return reinterpret_cast<PixelARGB*>(reinterpret_cast<std::uint8_t*>(dst) + std::ptrdiff_t(row) * lineStride);
}

PixelARGB over(PixelARGB s, PixelARGB d) {
    PixelARGB result = d;
    scalar::blendSolid(&result, 1, s);
    return result;
}

}  // namespace

void fill(PixelARGB* dst, std::size_t count, PixelARGB pixel) {
    kernels().fill(dst, count, pixel);
}

void blendSolid(PixelARGB* dst, std::size_t count, PixelARGB pixel) {
    kernels().blendSolid(dst, count, pixel);
}

void blendSolidMask(PixelARGB* dst, const std::uint8_t* mask, std::size_t count, PixelARGB pixel) {
    // Anti-aliased edges give mostly spans shorter than a register, which the vector
    // kernels would hand to the scalar one anyway.
    if (count < kShortSpan) {
        scalar::blendSolidMask(dst, mask, count, pixel);
        return;
    }
    kernels().blendSolidMask(dst, mask, count, pixel);
}

void blendPixels(PixelARGB* dst, const PixelARGB* src, std::size_t count) {
    kernels().blendPixels(dst, src, count);
}

void blendPixelsAlpha(PixelARGB* dst, const PixelARGB* src, std::size_t count, std::uint8_t alpha) {
    kernels().blendPixelsAlpha(dst, src, count, alpha);
}

void blendPixelsMask(PixelARGB* dst, const PixelARGB* src, const std::uint8_t* mask, std::size_t count) {
    kernels().blendPixelsMask(dst, src, mask, count);
}

void replaceSolidMask(PixelARGB* dst, const std::uint8_t* mask, std::size_t count, PixelARGB pixel) {
    kernels().replaceSolidMask(dst, mask, count, pixel);
}

void multiplyMasks(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    kernels().multiplyMasks(dst, a, b, count);
}

void scaleMask(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t factor, std::size_t count) {
    kernels().scaleMask(dst, src, factor, count);
}

void scalePixels(PixelARGB* dst, const PixelARGB* src, std::size_t count, std::uint8_t factor) {
    kernels().scalePixels(dst, src, count, factor);
}

void fillRect(PixelARGB* dst, std::ptrdiff_t lineStride, std::size_t width, std::size_t height, PixelARGB pixel) {
    if (width == 0)
        return;
    const auto& k = kernels();
    for (std::size_t y = 0; y < height; ++y) {
        PixelARGB* row = rowAt(dst, lineStride, y);
        if (width == 1)
            *row = pixel;
        else if (pixel == 0 && width >= 64)
            std::memset(row, 0, width * sizeof(PixelARGB));
        else
            k.fill(row, width, pixel);
    }
}

void blendSolidRect(PixelARGB* dst, std::ptrdiff_t lineStride, std::size_t width, std::size_t height, PixelARGB pixel) {
    if (pixel == 0 || width == 0)
        return;
    const auto& k = kernels();
    for (std::size_t y = 0; y < height; ++y)
        k.blendSolid(rowAt(dst, lineStride, y), width, pixel);
}

void fillRectWithEdges(PixelARGB* dst, std::ptrdiff_t lineStride, std::size_t width, std::size_t height,
                       PixelARGB pixel, const EdgePixel* edges, std::size_t edgeCount, bool /*allowFastPath*/) {
    // The edge columns are blended one by one in array order, so columns named twice come
    // out as the general formula says whatever the caller allows; the interior is one
    // vector run per row.
    const auto& k = kernels();
    const bool opaque = (pixel >> 24) == 255;
    for (std::size_t y = 0; y < height; ++y) {
        PixelARGB* row = rowAt(dst, lineStride, y);
        for (std::size_t e = 0; e < edgeCount; ++e)
            row[edges[e].x] = over(edges[e].pixel, row[edges[e].x]);
        if (opaque)
            k.fill(row, width, pixel);
        else
            k.blendSolid(row, width, pixel);
    }
}

}  // namespace morvel::spanblend
