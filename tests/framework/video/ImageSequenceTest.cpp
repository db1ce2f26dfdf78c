// Numbered picture sequences made with ImageMagick: which files belong together, timing, the
// opener's failures, and the fitted picture against ImageMagick's own Lanczos resize.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/video/VideoReader.h"
#include "tests/framework/video/VideoTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::video;
using morvel::Image;
using morvel::String;
using morvel::StringArray;
using morvel::VideoReader;

// A flat picture of one colour ("red", "#0080ff", ...) made by ImageMagick.
void picture(const std::filesystem::path& path, const std::string& colour, int w = 8, int h = 6) {
    const CommandResult made =
        run({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:" + colour, path.string()}, {}, true);
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

std::vector<std::string> names(const StringArray& files) {
    std::vector<std::string> out;
    for (const String& file : files)
        out.push_back(std::filesystem::path(file.toStdString()).filename().string());
    return out;
}

TEST(ImageSequence, WhichFilesBelongTogether) {
    TempDir dir;
    for (const char* name : {"img7.png", "img8.png", "img10.png", "IMG9.png", "img001.PNG", "img002.png", "img003.jpeg",
                             "img002.jpg", "take2b.png", "0042.png", "0041.png"})
        picture(dir / name, "red");
    std::filesystem::create_directory(dir / "img11.png");  // a folder is no picture
    const struct {
        const char* given;
        std::vector<std::string> files;
    } cases[] = {
        // Numbers sort, not texts; IMG9 has another prefix; the extension's case is ignored.
        {"img8.png", {"img001.PNG", "img002.png", "img7.png", "img8.png", "img10.png"}},
        {"img001.PNG", {"img001.PNG", "img002.png", "img7.png", "img8.png", "img10.png"}},
        {"img002.jpg", {"img002.jpg"}},  // .jpeg is a sequence of its own
        {"0042.png", {"0041.png", "0042.png"}},
        {"take2b.png", {}},
        {"img8.tiff", {}},
        {"IMG9.png", {"IMG9.png"}},
        {"img1234567890123.png", {}},  // 13 digits are no frame number
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(VideoReader::imageSequenceFiles((dir / c.given).string())), c.files) << c.given;
}

TEST(ImageSequence, TimingAndInfo) {
    TempDir dir;
    picture(dir / "img7.png", "red");
    picture(dir / "img8.png", "lime");
    picture(dir / "img10.png", "blue", 16, 4);  // another size: stretched to the first's
    picture(dir / "IMG9.png", "white");
    String error = "left over";
    auto reader = VideoReader::openImageSequence((dir / "img8.png").string(), 10, error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    EXPECT_EQ(error, "");
    EXPECT_DOUBLE_EQ(reader->info.duration, 0.3);
    EXPECT_EQ(reader->info.fps, 10);
    EXPECT_EQ(reader->info.width, 8);
    EXPECT_EQ(reader->info.height, 6);
    EXPECT_EQ(reader->info.codec, "imgseq");
    EXPECT_FALSE(reader->info.hasAudio);
    EXPECT_EQ(reader->info.bitDepth, 8);
    EXPECT_EQ(reader->nativeFrameAt(0.1), nullptr);

    const struct {
        double t;
        std::uint32_t argb;  // 0 for no picture
    } cases[] = {
        {0.0, 0xFFFF0000},    {0.05, 0xFFFF0000}, {0.1, 0xFF00FF00}, {0.25, 0xFF0000FF},
        {0.2999, 0xFF0000FF}, {0.3, 0},           {-0.1, 0},         {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        const Image frame = reader->frameAt(c.t, 100, 100);
        if (c.argb == 0) {
            EXPECT_TRUE(frame.isNull()) << c.t;
            continue;
        }
        ASSERT_TRUE(frame.isValid()) << c.t;
        EXPECT_EQ(frame.getWidth(), 8);
        EXPECT_EQ(frame.getHeight(), 6);
        EXPECT_TRUE(frame.isARGB());
        EXPECT_EQ(frame.getPixelAt(3, 3).getARGB(), c.argb) << c.t;
        EXPECT_EQ(reader->thumbnailAt(c.t, 100, 100).getPixelAt(3, 3).getARGB(), c.argb) << c.t;
    }
}

TEST(ImageSequence, CachesThePictureAndItsResizedCopy) {
    TempDir dir;
    picture(dir / "a1.png", "red");
    picture(dir / "a2.png", "blue");
    String error;
    auto reader = VideoReader::openImageSequence((dir / "a1.png").string(), 5, error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    const Image full = reader->frameAt(0, 8, 6);
    EXPECT_EQ(reader->frameAt(0.1, 8, 6).getUniqueId(), full.getUniqueId());  // the decoded picture itself
    const Image small = reader->frameAt(0, 4, 4);
    EXPECT_EQ(small.getWidth(), 4);
    EXPECT_EQ(small.getHeight(), 3);
    EXPECT_EQ(reader->frameAt(0.15, 4, 4).getUniqueId(), small.getUniqueId());
    EXPECT_NE(reader->frameAt(0.2, 4, 4).getUniqueId(), small.getUniqueId());
    // A picture that disappears after opening shows nothing.
    std::filesystem::remove(dir / "a1.png");
    EXPECT_TRUE(reader->frameAt(0, 8, 6).isNull());
}

TEST(ImageSequence, OpeningFailures) {
    TempDir dir;
    picture(dir / "shot1.png", "red");
    writeFile(dir / "bad1.png", "not a picture at all");
    picture(dir / "bad2.png", "red");
    writeFile(dir / "trunc1.png", readFile(dir / "shot1.png").substr(0, 40));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::string path;
        double fps;
        const char* error;
    } cases[] = {
        {(dir / "shot1.png").string(), 0, "Invalid frame rate"},
        {(dir / "shot1.png").string(), -5, "Invalid frame rate"},
        {(dir / "shot1.png").string(), nan, "Invalid frame rate"},
        {(dir / "nowhere" / "x1.png").string(), nan, "Invalid frame rate"},  // before the folder is read
        {(dir / "shot.png").string(), 25, "Not a numbered image"},
        {(dir / "shot1234567890123.png").string(), 25, "Not a numbered image"},
        {(dir / "shot1.txt").string(), 25, "Not a numbered image"},
        {(dir / "nowhere" / "x1.png").string(), 25, "Not a numbered image"},
        {(dir / "bad2.png").string(), 25, "unknown image format"},  // the first picture decides
    };
    for (const auto& c : cases) {
        String error = "left over";
        EXPECT_EQ(VideoReader::openImageSequence(c.path, c.fps, error), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    String error;
    EXPECT_EQ(VideoReader::openImageSequence((dir / "trunc1.png").string(), 25, error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ImageSequence, FittedPictureAgainstImageMagick) {
    TempDir dir;
    const CommandResult made =
        run({"convert", "-seed", "5", "-size", "96x64", "plasma:fractal", "-blur", "0x1", (dir / "p01.png").string()},
            {}, true);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    String error;
    auto reader = VideoReader::openImageSequence((dir / "p01.png").string(), 24, error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    const Image ours = reader->frameAt(0, 40, 40);
    ASSERT_EQ(ours.getWidth(), 40);
    ASSERT_EQ(ours.getHeight(), 27);
    const CommandResult theirs = run(
        {"convert", (dir / "p01.png").string(), "-filter", "Lanczos", "-resize", "40x27!", "-depth", "8", "BGRA:-"});
    ASSERT_EQ(theirs.exitCode, 0);
    EXPECT_GT(psnr(bgraOf(ours), Bgra{40, 27, {theirs.output.begin(), theirs.output.end()}}), 40);
}

}  // namespace
