// The small analysis pictures averaged down from a reader's decoded frame, held against the
// reader's own fitted pictures, in every orientation a movie may be stored in.
#include "app/analysis/internal/ReducedFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/analysis/AnalysisTestSupport.h"

namespace ardel {
namespace {

TEST(ReducedFrame, AgreesWithTheFittedPictureTurnedOrNot) {
    ASSERT_TRUE(test::haveProgram("ffmpeg"));
    const test::TempDir dir;
    const morvel::Image still = test::photo(640, 480);
    ASSERT_FALSE(still.isNull());
    test::writeFile(dir / "photo.bgra", test::pixelBytes(still));
    const std::string plain = (dir / "plain.mp4").string();
    ASSERT_EQ(test::run({"ffmpeg",  "-hide_banner", "-loglevel", "error",     "-y",
                         "-f",      "rawvideo",     "-pix_fmt",  "bgra",      "-s",
                         "640x480", "-framerate",   "25",        "-i",        (dir / "photo.bgra").string(),
                         "-c:v",    "libx264",      "-preset",   "ultrafast", "-qp",
                         "0",       "-pix_fmt",     "yuv444p",   plain})
                  .exitCode,
              0);
    for (const int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        const std::string movie = (dir / ("turned" + std::to_string(degrees) + ".mp4")).string();
        ASSERT_EQ(test::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", plain, "-c", "copy",
                             "-metadata:s:v:0", "rotate=" + std::to_string(degrees), movie})
                      .exitCode,
                  0);
        morvel::String error;
        const auto reader = morvel::VideoReader::open(morvel::String(movie), error);
        ASSERT_NE(reader, nullptr) << error.toStdString();
        const morvel::Image fitted = reader->frameAt(0.01, 96, 54).createCopy();
        const morvel::Image reduced = detail::reducedFrameAt(*reader, 0.01, 96, 54);
        ASSERT_FALSE(reduced.isNull());
        const bool quarter = degrees % 180 != 0;
        EXPECT_EQ(reduced.getWidth(), quarter ? 41 : 72);
        EXPECT_EQ(reduced.getHeight(), 54);
        EXPECT_EQ(reduced.getWidth(), fitted.getWidth());
        EXPECT_EQ(reduced.getHeight(), fitted.getHeight());
        // Box and Lanczos filters differ a little on the photograph's detail; a picture turned
        // the wrong way would not come near.
        EXPECT_GT(test::psnr(reduced, fitted), 30);
        EXPECT_EQ(test::pixelOf(reduced, 3, 3) >> 24, 0xffu);
    }
}

TEST(ReducedFrame, SourcesWithoutDecodedFramesGiveTheirFittedPicture) {
    const morvel::Image picture = test::filledImage(96, 54, 0xff336699);
    test::MemoryVideoReader reader({picture}, 25);
    const morvel::Image reduced = detail::reducedFrameAt(reader, 0, 96, 54);
    EXPECT_EQ(reduced.getWidth(), 96);
    EXPECT_EQ(test::pixelOf(reduced, 10, 10), 0xff336699u);
    EXPECT_TRUE(detail::reducedFrameAt(reader, 5, 96, 54).isNull());
}

}  // namespace
}  // namespace ardel
