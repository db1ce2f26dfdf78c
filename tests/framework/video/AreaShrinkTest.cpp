// Averaging boxes of a plane before a large reduction: which box a reduction takes, and the
// averages themselves, whole boxes and the partial ones at the right and bottom edges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/video/linux/internal/AreaShrink.h"

namespace {

using morvel::video_detail::shrinkBoxFor;
using morvel::video_detail::shrinkPlane;
using morvel::video_detail::shrinkPlanePortable;
using morvel::video_detail::shrinkPlaneRows;

TEST(AreaShrink, BoxForAReduction) {
    const struct {
        int width, height, outWidth, outHeight, shiftX, shiftY, box;
    } cases[] = {
        {1920, 1080, 96, 54, 1, 1, 8},    // the analyses' pictures: 240 × 135 left to scale
        {3840, 2160, 96, 54, 1, 1, 16},   // the widest box
        {7680, 4320, 96, 54, 1, 1, 16},   // and no wider
        {1920, 1080, 320, 180, 1, 1, 2},  // a monitor's picture
        {640, 360, 320, 180, 1, 1, 1},    // twice smaller: the filter alone
        {1920, 1080, 1920, 54, 1, 1, 1},  // reduced in one direction only
        {1920, 1080, 96, 54, 2, 0, 8},    // 4:1:1 chroma, four luma samples wide
        {400, 300, 96, 54, 2, 2, 1},      // a box of two cannot average 4:1:0 chroma
        {1920, 1080, 0, 54, 1, 1, 1},     // nothing to scale to
    };
    for (const auto& c : cases)
        EXPECT_EQ(shrinkBoxFor(c.width, c.height, c.outWidth, c.outHeight, c.shiftX, c.shiftY), c.box)
            << c.width << "x" << c.height << " to " << c.outWidth << "x" << c.outHeight;
}

TEST(AreaShrink, AveragesRoundToTheNearestAndEdgeBoxesTakeWhatTheyHold) {
    // Five by three in rows eight bytes apart, into 2 × 2 boxes; the padding must not count.
    const std::vector<std::uint8_t> plane = {
        0, 10, 20, 30, 41,  99, 99, 99,  //
        1, 11, 21, 31, 50,  99, 99, 99,  //
        7, 8,  9,  10, 200, 99, 99, 99,
    };
    std::vector<std::uint8_t> out(2 * 4, 77);
    std::vector<std::uint16_t> sums;
    shrinkPlane(plane.data(), 8, 5, 3, 2, 2, out.data(), 4, sums);
    // 22/4, 102/4, 91/2 (the last column), then the last row: 15/2, 19/2 and 200 alone.
    const std::vector<std::uint8_t> expected = {6, 26, 46, 77, 8, 10, 200, 77};
    EXPECT_EQ(out, expected);
}

TEST(AreaShrink, TheLargestBoxesOfFullSamplesStayFull) {
    // A 16 × 16 box of 255 totals 65280, a 4 × 16 one 16320 (in 16-bit lanes on the way); each
    // plane is wide enough for a whole 16-byte chunk, and its edge boxes are one sample wide
    // and tall.
    for (const int boxWidth : {16, 4}) {
        SCOPED_TRACE(boxWidth);
        const int width = 16 * (boxWidth == 16 ? 2 : 1) + 1, outWidth = (width + boxWidth - 1) / boxWidth;
        const std::vector<std::uint8_t> plane(std::size_t(width) * 17, 255);
        std::vector<std::uint8_t> out(std::size_t(outWidth) * 2, 0);
        std::vector<std::uint16_t> sums;
        shrinkPlane(plane.data(), width, width, 17, boxWidth, 16, out.data(), outWidth, sums);
        EXPECT_EQ(out, std::vector<std::uint8_t>(out.size(), 255));
    }
}

TEST(AreaShrink, VectorAndBandedPathsMatchThePortableOne) {
    // Every box size, on widths around the 16-byte chunks and heights with a partial last band.
    std::mt19937 generator(39);
    std::vector<std::uint16_t> sums;
    for (const int boxWidth : {1, 2, 3, 4, 8, 16})
        for (const int boxHeight : {1, 2, 4, 5, 8, 16})
            for (const int width : {1, 15, 16, 17, 63, 64, 100})
                for (const int height : {1, boxHeight, 3 * boxHeight + 1}) {
                    SCOPED_TRACE(::testing::Message()
                                 << boxWidth << "x" << boxHeight << " boxes of " << width << "x" << height);
                    const int stride = width + 5;
                    std::vector<std::uint8_t> plane(std::size_t(stride) * std::size_t(height));
                    for (auto& sample : plane)
                        sample = std::uint8_t(generator() % 4 == 0 ? 255 : generator());
                    const int outWidth = (width + boxWidth - 1) / boxWidth,
                              outHeight = (height + boxHeight - 1) / boxHeight;
                    std::vector<std::uint8_t> vector(std::size_t(outWidth) * std::size_t(outHeight), 1),
                        portable(vector.size(), 2);
                    shrinkPlane(plane.data(), stride, width, height, boxWidth, boxHeight, vector.data(), outWidth,
                                sums);
                    shrinkPlanePortable(plane.data(), stride, width, height, boxWidth, boxHeight, portable.data(),
                                        outWidth, sums);
                    ASSERT_EQ(vector, portable);
                    // Band by band, two output rows at a time, as a decoder hands them over.
                    std::vector<std::uint8_t> banded(vector.size(), 3);
                    for (int r = 0; r < outHeight; r += 2)
                        shrinkPlaneRows(plane.data(), stride, width, height, boxWidth, boxHeight, r, r + 2,
                                        banded.data(), outWidth, sums);
                    ASSERT_EQ(banded, vector);
                }
}

}  // namespace
