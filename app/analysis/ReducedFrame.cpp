#include "app/analysis/internal/ReducedFrame.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/analysis/internal/Upright.h"
#include "framework/video/PixelBuffer.h"

namespace ardel::detail {

namespace {

// The BGRA buffer averaged down to uw × uh, as opaque ARGB words, before turning. Each band of
// source rows is first summed down into one row of byte sums (a plain streaming add), then
// each output pixel adds up its run of that row.
// Sum is 16 bits wide while a band has at most 257 rows (257 × 255 < 2^16), twice the lanes
// of 32 bits.
template <typename Sum>
std::vector<std::uint32_t> averagedDown(const morvel::PixelBuffer& buffer, int uw, int uh) {
    const int sw = buffer.width(), sh = buffer.height();
    std::vector<int> firstColumn(static_cast<std::size_t>(uw) + 1);
    for (int i = 0; i <= uw; ++i)
        firstColumn[std::size_t(i)] = int(std::int64_t(i) * sw / uw);
    std::vector<std::uint32_t> out(std::size_t(uw) * std::size_t(uh));
    std::vector<Sum> band(std::size_t(sw) * 4);
    for (int j = 0; j < uh; ++j) {
        const int y0 = int(std::int64_t(j) * sh / uh);
        const int y1 = std::min(std::max(int(std::int64_t(j + 1) * sh / uh), y0 + 1), sh);
        std::fill(band.begin(), band.end(), Sum(0));
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = buffer.row(y);
            Sum* sum = band.data();
            for (std::size_t k = 0; k < band.size(); ++k)
                sum[k] = Sum(sum[k] + p[k]);
        }
        for (int i = 0; i < uw; ++i) {
            const int x0 = firstColumn[std::size_t(i)];
            const int x1 = std::max(firstColumn[std::size_t(i) + 1], x0 + 1);
            std::uint32_t b = 0, g = 0, r = 0;
            for (int x = x0; x < x1; ++x) {
                b += band[std::size_t(x) * 4];
                g += band[std::size_t(x) * 4 + 1];
                r += band[std::size_t(x) * 4 + 2];
            }
            const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0);
            const auto mean = [n](std::uint32_t sum) { return (sum + n / 2) / n; };
            out[std::size_t(j) * std::size_t(uw) + std::size_t(i)] =
                0xff000000u | mean(r) << 16 | mean(g) << 8 | mean(b);
        }
    }
    return out;
}

}  // namespace

morvel::Image reducedFrameAt(morvel::VideoReader& reader, double t, int boxWidth, int boxHeight) {
    const std::shared_ptr<morvel::VideoFrame> native = reader.nativeFrameAt(t);
    const morvel::PixelBuffer* buffer = native != nullptr ? native->pixelBuffer() : nullptr;
    if (buffer == nullptr || buffer->format() != morvel::PixelBuffer::bgra || buffer->width() <= 0 ||
        buffer->height() <= 0)
        return reader.frameAt(t, boxWidth, boxHeight);
    int width = 0, height = 0;
    reader.fitSize(boxWidth, boxHeight, width, height);
    const int rotation = native->rotation & 3;
    const bool quarter = (rotation & 1) != 0;
    const int uw = quarter ? height : width, uh = quarter ? width : height;  // before turning
    if (uw > buffer->width() || uh > buffer->height())
        return reader.frameAt(t, boxWidth, boxHeight);
    const int bandRows = buffer->height() / uh + 1;
    const std::vector<std::uint32_t> words = upright(
        bandRows <= 257 ? averagedDown<std::uint16_t>(*buffer, uw, uh) : averagedDown<std::uint32_t>(*buffer, uw, uh),
        uw, uh, rotation);
    morvel::Image picture(morvel::Image::ARGB, width, height, false);
    const auto bd = picture.getBitmapData();
    for (int y = 0; y < height; ++y)
        std::copy_n(words.data() + std::size_t(y) * std::size_t(width), width,
                    reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y)));
    return picture;
}

}  // namespace ardel::detail
