// Frames averaged while they are decoded: the planes a frame carries out of the decoder are
// those of the whole frame averaged once it is out, on progressive, interlaced, damaged and
// MPEG-4 pictures, and they are carried wherever nothing changed a picture after its bands; a
// reader with a plan (which uses them) gives the same pictures as one without.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "framework/video/VideoReader.h"
#include "framework/video/linux/internal/AreaShrink.h"
#include "framework/video/linux/internal/BandShrinker.h"
#include "framework/video/linux/internal/LinuxVideoReader.h"
#include "framework/video/linux/internal/MovieFile.h"
#include "framework/video/linux/internal/VideoDecoder.h"
#include "tests/framework/video/VideoTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test::video;
using namespace morvel::video_detail;
using morvel::VideoReader;

constexpr int kFrames = 30;  // of 1.2 s at 25 fps

// The movie with a byte in every 1500 from a quarter in scrambled.
std::filesystem::path damaged(const std::filesystem::path& movie, const std::filesystem::path& folder) {
    std::string bytes = ardel::test::readFile(movie);
    for (std::size_t i = bytes.size() / 4; i < bytes.size(); i += 1500)
        bytes[i] = char(bytes[i] ^ 0x5a);
    const auto path = folder / "damaged.mp4";
    ardel::test::writeFile(path, bytes);
    return path;
}

bool samePlanes(const AVFrame& a, const AVFrame& b) {
    if (a.width != b.width || a.height != b.height || a.format != b.format)
        return false;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < a.height; ++y)
            if (!std::equal(a.data[p] + std::ptrdiff_t(y) * a.linesize[p],
                            a.data[p] + std::ptrdiff_t(y) * a.linesize[p] + a.width,
                            b.data[p] + std::ptrdiff_t(y) * b.linesize[p]))
                return false;
    return true;
}

TEST(MovieBandShrink, CarriedPlanesAreThoseOfTheWholeFrame) {
    const ardel::test::TempDir folder;
    enum class Banded { all, some, none };
    struct Case {
        const char* name;
        std::filesystem::path movie;
        Banded banded;
    };
    const Case cases[] = {{"progressive", fixture("banded"), Banded::all},
                          {"interlaced", fixture("interlaced"), Banded::all},
                          {"damaged", damaged(fixture("banded"), folder.path()), Banded::some},
                          {"mpeg-4", fixture("bandedmpeg4"), Banded::none}};
    std::vector<std::uint16_t> sums;
    // 8 × 8 boxes (4 × 4 chroma) for the smaller size, 4 × 4 for the larger.
    for (const auto& [width, height] : {std::pair{64, 35}, std::pair{150, 83}})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " for " << width << "x" << height);
            auto file = MovieFile::open(morvel::String(c.movie.string()));
            ASSERT_FALSE(file.failed());
            const auto decoder = VideoDecoder::create(*file.getValue(), VideoDecoder::Threading::frames);
            ASSERT_NE(decoder, nullptr);
            decoder->shrinkInBands(width, height);
            ASSERT_TRUE(decoder->seek(0));
            morvel::ffmpeg::FramePtr frame(av_frame_alloc()), whole(av_frame_alloc());
            int frames = 0, carried = 0;
            for (double time = 0; decoder->next(*frame, time); ++frames) {
                const int box = pictureBoxFor(frame->format, frame->width, frame->height, width, height);
                ASSERT_GT(box, 1);
                const AVFrame* planes = bandShrunkPlanes(*frame, box);
                if (planes == nullptr)
                    continue;
                ++carried;
                av_frame_unref(whole.get());
                whole->format = AV_PIX_FMT_YUV444P;
                whole->width = planes->width;
                whole->height = planes->height;
                ASSERT_GE(av_frame_get_buffer(whole.get(), 0), 0);
                shrinkPictureRows(frame->data, frame->linesize, frame->format, frame->width, frame->height, box, 0,
                                  std::numeric_limits<int>::max(), *whole, sums);
                ASSERT_TRUE(samePlanes(*planes, *whole)) << "frame " << frames;
            }
            if (c.banded != Banded::some) {  // damage loses a frame or so
                EXPECT_EQ(frames, kFrames);
            }
            EXPECT_EQ(decoder->bandShrunkFrames(), carried);
            if (c.banded == Banded::all)
                EXPECT_EQ(carried, frames);
            else if (c.banded == Banded::some)
                EXPECT_TRUE(carried > 0 && carried < frames) << carried;
            else
                EXPECT_EQ(carried, 0);
        }
}

TEST(MovieBandShrink, PlannedPicturesAreThoseOfAReaderWithoutAPlan) {
    // A plan of every frame is averaged in bands; one of every fourth frame is not worth it.
    struct Case {
        const char* fixture;
        int step;
        bool banded;
    };
    for (const Case& c : {Case{"banded", 1, true}, Case{"interlaced", 1, true}, Case{"banded", 4, false}}) {
        SCOPED_TRACE(::testing::Message() << c.fixture << ", every " << c.step);
        const auto planned = [&](std::int64_t k) { return (double(k * c.step) + 0.5) / 25; };
        const int count = kFrames / c.step;
        const auto plain = openFixture(c.fixture), ahead = openFixture(c.fixture);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(ahead, nullptr);
        ahead->readAhead({count, planned, 64, 36});
        for (int k = 0; k < count; ++k) {
            const Bgra expected = bgraOf(plain->frameAt(planned(k), 64, 36));
            ASSERT_FALSE(expected.pixels.empty());
            ASSERT_TRUE(bgraOf(ahead->frameAt(planned(k), 64, 36)).pixels == expected.pixels) << "frame " << k;
        }
        ahead->readAhead({});
        const std::int64_t banded = dynamic_cast<const LinuxVideoReader&>(*ahead).bandShrunkFrames();
        if (c.banded)
            EXPECT_GE(banded, kFrames);
        else
            EXPECT_EQ(banded, 0);
        EXPECT_EQ(dynamic_cast<const LinuxVideoReader&>(*plain).bandShrunkFrames(), 0);
    }
}

}  // namespace
