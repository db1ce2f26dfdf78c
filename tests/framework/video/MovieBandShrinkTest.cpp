// Frames averaged while they are decoded: a reader with a plan (which averages its frames in
// the decoder's bands) gives the same bytes as one without (which averages each frame whole),
// on progressive, interlaced, damaged and MPEG-4 pictures, and uses the bands where nothing
// changes a picture after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/video/VideoReader.h"
#include "framework/video/linux/internal/LinuxVideoReader.h"
#include "tests/framework/video/VideoTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test::video;
using morvel::VideoReader;
using morvel::video_detail::LinuxVideoReader;

constexpr int kFrames = 30;  // of 1.2 s at 25 fps

double planned(std::int64_t k) {
    return (double(k) + 0.5) / 25;
}

std::vector<Bgra> pictures(VideoReader& reader, int width, int height) {
    std::vector<Bgra> out;
    for (int k = 0; k < kFrames; ++k) {
        const morvel::Image picture = reader.frameAt(planned(k), width, height);
        out.push_back(picture.isNull() ? Bgra{} : bgraOf(picture));
    }
    return out;
}

// The movie with a byte in every 1500 from a quarter in scrambled.
std::filesystem::path damaged(const std::filesystem::path& movie, const std::filesystem::path& folder) {
    std::string bytes = ardel::test::readFile(movie);
    for (std::size_t i = bytes.size() / 4; i < bytes.size(); i += 1500)
        bytes[i] = char(bytes[i] ^ 0x5a);
    const auto path = folder / "damaged.mp4";
    ardel::test::writeFile(path, bytes);
    return path;
}

TEST(MovieBandShrink, PlannedPicturesMatchThoseAveragedWhole) {
    const ardel::test::TempDir folder;
    struct Case {
        const char* name;
        std::filesystem::path movie;
        bool allBanded;  // every frame leaves the decoder averaged
    };
    const Case cases[] = {{"progressive", fixture("banded"), true},
                          {"interlaced", fixture("interlaced"), true},
                          {"mpeg-4", fixture("bandedmpeg4"), false},
                          {"damaged", damaged(fixture("banded"), folder.path()), false}};
    // 8 × 8 boxes (4 × 4 chroma) for the smaller box, 4 × 4 for the larger.
    for (const auto& [width, height] : {std::pair{64, 36}, std::pair{150, 84}})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " into " << width << "x" << height);
            morvel::String error;
            const auto plain = VideoReader::open(morvel::String(c.movie.string()), error);
            const auto ahead = VideoReader::open(morvel::String(c.movie.string()), error);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(ahead, nullptr);
            ahead->readAhead({kFrames, planned, width, height});
            const std::vector<Bgra> expected = pictures(*plain, width, height), got = pictures(*ahead, width, height);
            ahead->readAhead({});
            ASSERT_FALSE(expected.front().pixels.empty());
            for (int k = 0; k < kFrames; ++k)
                ASSERT_TRUE(got[k].pixels == expected[k].pixels) << "frame " << k;
            const std::int64_t banded = dynamic_cast<const LinuxVideoReader&>(*ahead).bandShrunkFrames();
            EXPECT_EQ(dynamic_cast<const LinuxVideoReader&>(*plain).bandShrunkFrames(), 0);
            if (c.allBanded)
                EXPECT_GE(banded, kFrames);
            else
                EXPECT_LT(banded, kFrames);
        }
}

}  // namespace
