#pragma once
// Frames for the render benchmarks: the same synthetic picture as the ffmpeg peers get, as our
// premultiplied ARGB image, and the in-place restore that keeps every iteration on fresh input.
#include <benchmark/benchmark.h>

#include <cstring>
#include <tuple>

#include "bench/support/FfmpegFilter.h"
#include "bench/support/MadeOnce.h"
#include "framework/graphics/image/Image.h"

namespace benchpeer {

inline int widthFor(int height) {
    return height * 16 / 9;
}

// Made once a process for each size and alpha (a 2160p picture takes a third of a second, which
// every run of a case would otherwise pay again); the image shares its pixels, so callers that
// draw into it take a copy first.
inline morvel::Image picture(int width, int height, int alpha = 255) {
    return madeOnce(std::tuple{width, height, alpha}, [&] {
        morvel::Image image(morvel::Image::ARGB, width, height, true);
        const auto bd = image.getBitmapData();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y));
            for (int x = 0; x < width; ++x) {
                const auto premultiply = [alpha](std::uint32_t v) { return (v * std::uint32_t(alpha) + 127) / 255; };
                row[x] = morvel::makePixelARGB(std::uint32_t(alpha), premultiply(pictureLevel(x, y, 0, width, height)),
                                               premultiply(pictureLevel(x, y, 1, width, height)),
                                               premultiply(pictureLevel(x, y, 2, width, height)));
            }
        }
        return image;
    });
}

// Copies the source's pixels back into the work image, outside the timed region.
inline void restore(benchmark::State& state, const morvel::Image& source, const morvel::Image& work) {
    state.PauseTiming();
    const auto from = source.getBitmapDataForReading();
    const auto to = work.getBitmapData();
    std::memcpy(to.data, from.data, std::size_t(from.lineStride) * std::size_t(from.height));
    state.ResumeTiming();
}

}  // namespace benchpeer
