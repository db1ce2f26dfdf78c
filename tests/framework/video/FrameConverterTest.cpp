// Converting into tightly packed rows: libswscale writes rows in blocks of pixels, so a picture
// of odd width whose rows have no room to spare must still get exactly its own bytes, and nothing
// past its last row may change.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/ffmpeg/Handles.h"
#include "framework/video/linux/internal/FrameConverter.h"

namespace {

using morvel::video_detail::FrameConverter;

// A YCbCr 4:2:0 picture whose luma rises from left to right.
morvel::ffmpeg::FramePtr ramp(int width, int height) {
    morvel::ffmpeg::FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(16 + x * 20);
    for (int p = 1; p < 3; ++p)
        std::memset(frame->data[p], 128, std::size_t(frame->linesize[p]) * std::size_t((height + 1) / 2));
    return frame;
}

TEST(FrameConverter, TightRowsOfOddWidthsGetTheirBytesAndNoMore) {
    constexpr std::uint8_t kGuard = 0xa5;
    constexpr std::size_t kGuardBytes = 256;
    for (const bool halfFloat : {false, true}) {
        for (const int width : {1, 3, 5, 7, 9, 13}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (halfFloat ? " half float" : ""));
            const int height = 4;
            const auto frame = ramp(width, height);
            const std::ptrdiff_t tight = std::ptrdiff_t(width) * (halfFloat ? 8 : 4);
            const std::ptrdiff_t roomy = 1024;
            std::vector<std::uint8_t> packed(std::size_t(tight * height) + kGuardBytes, kGuard);
            std::vector<std::uint8_t> padded(std::size_t(roomy * height), 0);
            FrameConverter a, b;
            ASSERT_TRUE(a.convertInto(*frame, {halfFloat, {}}, packed.data(), tight));
            ASSERT_TRUE(b.convertInto(*frame, {halfFloat, {}}, padded.data(), roomy));
            for (int y = 0; y < height; ++y)
                EXPECT_EQ(std::memcmp(packed.data() + y * tight, padded.data() + y * roomy, std::size_t(tight)), 0)
                    << "row " << y;
            for (std::size_t i = std::size_t(tight * height); i < packed.size(); ++i)
                ASSERT_EQ(packed[i], kGuard) << "byte " << i - std::size_t(tight * height) << " past the picture";
        }
    }
}

}  // namespace
