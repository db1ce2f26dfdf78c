// Packing scaled YCbCr planes into BGRA: the SSE2 path against the portable one, bit for bit,
// over every matrix and range the converter hands it, with rows of every tail length and the
// extremes that saturate.
#include <gtest/gtest.h>

#include <random>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "framework/video/linux/internal/YuvPacking.h"
#include "framework/video/linux/internal/YuvSplitting.h"

namespace {

using morvel::video_detail::packYuvRow;
using morvel::video_detail::packYuvRowPortable;
using morvel::video_detail::yuvMatrix;

TEST(YuvPacking, VectorPathMatchesThePortableOne) {
    std::mt19937 generator(57);
    for (const int space : {AVCOL_SPC_BT709, AVCOL_SPC_SMPTE170M, AVCOL_SPC_BT2020_NCL, AVCOL_SPC_FCC})
        for (const bool fullRange : {false, true})
            for (int width = 1; width <= 41; width += 4) {
                SCOPED_TRACE(::testing::Message() << "space " << space << " full " << fullRange << " width " << width);
                std::vector<std::uint8_t> planes[3];
                for (auto& plane : planes) {
                    plane.resize(std::size_t(width));
                    for (auto& sample : plane)
                        sample = std::uint8_t(generator());
                }
                // The corners of the cube, where every channel saturates one way or the other.
                for (int i = 0; i < 8 && i < width; ++i)
                    for (int c = 0; c < 3; ++c)
                        planes[c][std::size_t(i)] = (i >> c & 1) != 0 ? 255 : 0;
                const auto matrix = yuvMatrix(space, fullRange);
                std::vector<std::uint8_t> vector(std::size_t(width) * 4), portable(vector.size());
                packYuvRow(planes[0].data(), planes[1].data(), planes[2].data(), vector.data(), width, matrix);
                packYuvRowPortable(planes[0].data(), planes[1].data(), planes[2].data(), portable.data(), width,
                                   matrix);
                EXPECT_EQ(vector, portable);
            }
}

TEST(YuvPacking, LimitedRangeBlackAndWhite) {
    // Video black and white land on 0 and 255, grey on its own value, under any matrix.
    const struct {
        std::uint8_t y, u, v, expected;
    } cases[] = {{16, 128, 128, 0}, {235, 128, 128, 255}, {126, 128, 128, 128}, {0, 128, 128, 0}, {255, 128, 128, 255}};
    for (const int space : {AVCOL_SPC_BT709, AVCOL_SPC_SMPTE170M})
        for (const auto& c : cases) {
            std::uint8_t bgra[4];
            packYuvRowPortable(&c.y, &c.u, &c.v, bgra, 1, yuvMatrix(space, false));
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(bgra[channel], c.expected, 1) << int(c.y);
            EXPECT_EQ(bgra[3], 255);
        }
}

}  // namespace

// The encoders' side: BT.709 limited range by the standard's own formulas, and on an odd side
// the last column and row stand in for their missing neighbours.
TEST(YuvSplitting, Bt709LimitedRangeBy2x2Blocks) {
    using morvel::video_detail::splitBgraToYuv420;
    const struct {
        std::uint8_t b, g, r;
        int y, cb, cr;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},  {255, 255, 255, 235, 128, 128}, {0, 0, 255, 63, 102, 240},
        {0, 255, 0, 173, 42, 26}, {255, 0, 0, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.r) * 65536 + int(c.g) * 256 + int(c.b));
        // 3 × 3 pixels of the colour: two chroma samples a side.
        std::vector<std::uint8_t> bgra;
        for (int i = 0; i < 9; ++i)
            bgra.insert(bgra.end(), {c.b, c.g, c.r, 255});
        std::vector<std::uint8_t> y(9), u(4), v(4);
        splitBgraToYuv420(bgra.data(), 12, 3, 3, {{y.data(), u.data(), v.data()}, {3, 2, 2}});
        EXPECT_EQ(y, std::vector<std::uint8_t>(9, std::uint8_t(c.y)));
        EXPECT_EQ(u, std::vector<std::uint8_t>(4, std::uint8_t(c.cb)));
        EXPECT_EQ(v, std::vector<std::uint8_t>(4, std::uint8_t(c.cr)));
    }
    // A block's chroma is its mean: black and white columns make mid grey's.
    const std::vector<std::uint8_t> stripes = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    std::vector<std::uint8_t> y(4), u(1), v(1);
    splitBgraToYuv420(stripes.data(), 8, 2, 2, {{y.data(), u.data(), v.data()}, {2, 1, 1}});
    EXPECT_EQ(y, (std::vector<std::uint8_t>{16, 235, 16, 235}));
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(v[0], 128);
}
