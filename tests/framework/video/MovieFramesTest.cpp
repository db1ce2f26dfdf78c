// Pictures out of movies: frameAt against ffmpeg's own decoding (which turns rotated movies
// too), GPU frames in both pixel formats, thumbnails, the decoder's restart rules counted
// through the reader's hook, the picture caches, and conversion into a target colour.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "framework/video/PixelBuffer.h"
#include "framework/video/VideoReader.h"
#include "framework/video/internal/HalfFloat.h"
#include "framework/video/linux/internal/LinuxVideoReader.h"
#include "tests/framework/video/VideoTestUtil.h"

namespace {

using namespace ardel::test::video;
using morvel::Image;
using morvel::PixelBuffer;
using morvel::String;
using morvel::VideoOutputOptions;
using morvel::VideoReader;
using morvel::video_detail::LinuxVideoReader;

constexpr double kNtscFrame = 1001.0 / 30000.0;

int starts(const std::unique_ptr<VideoReader>& reader) {
    return dynamic_cast<const LinuxVideoReader&>(*reader).decoderStarts();
}

bool allOpaque(const Image& image) {
    const auto data = image.getBitmapDataForReading();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelPointer(x, y)[3] != 255)
                return false;
    return true;
}

TEST(MovieFrames, FrameAtMatchesFfmpeg) {
    const struct {
        const char* fixture;
        double fps;
        std::vector<int> frames;  // in the order asked for: forward, back, far ahead
    } cases[] = {
        {"h264", 30000.0 / 1001, {0, 1, 2, 14, 15, 40, 3, 89}},
        {"rotated90", 30000.0 / 1001, {0, 20}},
        {"rotated270", 30000.0 / 1001, {5}},
        {"hlg", 25, {0, 7}},
        {"prores4444", 25, {0, 4}},
        {"vp9", 10, {0, 9}},
    };
    for (const auto& c : cases) {
        auto reader = openFixture(c.fixture);
        ASSERT_NE(reader, nullptr);
        for (int frame : c.frames) {
            SCOPED_TRACE(::testing::Message() << c.fixture << " frame " << frame);
            // Ours asks half-way into the frame; ffmpeg's -ss gives the first frame from there.
            const Image ours = reader->frameAt((frame + 0.5) / c.fps, 10000, 10000);
            const Bgra theirs = ffmpegFrame(fixture(c.fixture), (frame - 0.5 > 0 ? frame - 0.5 : 0) / c.fps);
            ASSERT_TRUE(ours.isValid());
            EXPECT_EQ(ours.getWidth(), reader->info.width);
            EXPECT_EQ(ours.getHeight(), reader->info.height);
            EXPECT_TRUE(allOpaque(ours));
            Bgra mine = bgraOf(ours);
            for (std::size_t i = 3; i < theirs.pixels.size(); i += 4)
                mine.pixels[i] = theirs.pixels[i];  // ProRes 4444 carries alpha; ours is opaque
            const int difference = maxDifference(mine, theirs);
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, 2);
        }
    }
}

TEST(MovieFrames, SmallerPicturesMatchImageMagickScalingTheFullFrame) {
    // A picture smaller than the frame is scaled within the conversion; it must come out as
    // ImageMagick's Lanczos makes it from the full-size frame (ffmpeg's, or under a target
    // colour our own), at the floor the picture sequences meet.
    const struct {
        const char* fixture;
        VideoOutputOptions options;
        int boxWidth, boxHeight, width, height;
    } cases[] = {
        {"sized", {}, 320, 320, 320, 180},
        {"sized", {}, 427, 1000, 427, 240},                   // an odd width
        {"sized", {true, std::nullopt}, 200, 200, 200, 113},  // half-float frames, 8-bit pictures
        {"sizedrotated", {}, 180, 400, 180, 320},             // scaled, then turned
        {"sizedfull", {}, 320, 320, 320, 180},                // full-range YCbCr
        {"sized10", {}, 320, 320, 320, 180},                  // 10 bits, through planar RGB
        {"sized", {false, 0}, 320, 320, 320, 180},            // through the target colour's graph
        {"sized", {}, 80, 80, 80, 45},                        // eight times smaller: boxes averaged first
        {"sized", {}, 40, 40, 40, 23},                        // sixteen times, an odd height
        {"sizedrotated", {}, 45, 80, 45, 80},                 // averaged, scaled, then turned
        {"sizedfull", {}, 80, 80, 80, 45},
    };
    constexpr int kFrame = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fixture << " into " << c.boxWidth << "x" << c.boxHeight << " target "
                                          << c.options.targetColour.value_or(-1));
        auto reader = openFixture(c.fixture);
        ASSERT_NE(reader, nullptr);
        reader->setOutputOptions(c.options);
        const double t = (kFrame + 0.5) / 25;
        const Bgra full = c.options.targetColour ? bgraOf(reader->frameAt(t, 10000, 10000))
                                                 : ffmpegFrame(fixture(c.fixture), (kFrame - 0.5) / 25);
        const Image ours = reader->frameAt(t, c.boxWidth, c.boxHeight);
        ASSERT_TRUE(ours.isValid());
        ASSERT_EQ(ours.getWidth(), c.width);
        ASSERT_EQ(ours.getHeight(), c.height);
        EXPECT_TRUE(allOpaque(ours));
        EXPECT_GT(psnr(bgraOf(ours), magickResized(full, c.width, c.height)), 40);
    }
}

TEST(MovieFrames, NativeFramesKeepTheCodedSizeAndCarryTheRotation) {
    auto reader = openFixture("rotated90");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->info.width, 48);
    EXPECT_EQ(reader->info.height, 64);
    const auto frame = reader->nativeFrameAt(10 * kNtscFrame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(frame->rotation, 1);
    EXPECT_FALSE(frame->halfFloat);
    EXPECT_NEAR(frame->time, 10 * kNtscFrame, 1e-9);
    PixelBuffer* buffer = frame->pixelBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->format(), PixelBuffer::bgra);
    EXPECT_EQ(buffer->width(), 64);
    EXPECT_EQ(buffer->height(), 48);
    EXPECT_EQ(buffer->stride() % PixelBuffer::kRowAlignment, 0);

    // The frame keeps its pixels after the reader and every other holder are gone.
    const std::shared_ptr<PixelBuffer> held = buffer->shared_from_this();
    const std::uint8_t first = held->row(0)[0];
    reader.reset();
    EXPECT_EQ(held->row(0)[0], first);
    EXPECT_EQ(frame->pixelBuffer(), held.get());
}

TEST(MovieFrames, FramesHandedToAnotherThreadStayUntouched) {
    // A render thread reads a frame while the reader decodes on; the frame's pixels never change.
    auto reader = openFixture("h264");
    ASSERT_NE(reader, nullptr);
    const auto frame = reader->nativeFrameAt(0);
    ASSERT_NE(frame, nullptr);
    auto sum = [](const PixelBuffer& buffer) {
        std::uint64_t total = 0;
        for (int y = 0; y < buffer.height(); ++y)
            for (int x = 0; x < buffer.width() * 4; ++x)
                total = total * 31 + buffer.row(y)[x];
        return total;
    };
    const std::uint64_t before = sum(*frame->pixelBuffer());
    std::atomic<bool> done{false};
    std::atomic<int> changed{0};
    std::thread render([&] {
        while (!done)
            changed += sum(*frame->pixelBuffer()) != before;
    });
    for (int i = 1; i < 40; ++i)
        EXPECT_NE(reader->nativeFrameAt(i * kNtscFrame), nullptr);
    done = true;
    render.join();
    EXPECT_EQ(changed, 0);
}

TEST(MovieFrames, HalfFloatFramesAndOptionChanges) {
    auto reader = openFixture("h264");
    ASSERT_NE(reader, nullptr);
    const double t = 20 * kNtscFrame;
    const auto bgra = reader->nativeFrameAt(t);
    ASSERT_NE(bgra, nullptr);
    EXPECT_EQ(starts(reader), 1);

    reader->setOutputOptions({});  // the same options: the decoder runs on
    EXPECT_EQ(reader->nativeFrameAt(t), bgra);
    EXPECT_EQ(starts(reader), 1);

    reader->setOutputOptions({true, std::nullopt});
    const auto half = reader->nativeFrameAt(t);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(starts(reader), 2);
    EXPECT_TRUE(half->halfFloat);
    EXPECT_EQ(half->pixelBuffer()->format(), PixelBuffer::rgha);
    EXPECT_EQ(half->time, bgra->time);

    // Against ffmpeg's 16-bit RGBA of the same frame: equal to half-float precision, alpha 1.
    const Bgra wide = ffmpegFrame(fixture("h264"), 19.5 * kNtscFrame, "rgba64le");
    const PixelBuffer& buffer = *half->pixelBuffer();
    ASSERT_EQ(wide.pixels.size(), std::size_t(buffer.width()) * buffer.height() * 8);
    double worst = 0;
    std::vector<std::uint8_t> bytes;  // ffmpeg's values rounded to 8 bits, as BGRA
    for (int y = 0; y < buffer.height(); ++y) {
        const auto* halves = reinterpret_cast<const std::uint16_t*>(buffer.row(y));
        for (int x = 0; x < buffer.width(); ++x) {
            const std::uint8_t* theirs = &wide.pixels[(std::size_t(y) * buffer.width() + x) * 8];
            double values[4];
            for (int c = 0; c < 4; ++c) {
                values[c] = (theirs[c * 2] | theirs[c * 2 + 1] << 8) / 65535.0;
                const double ours = morvel::video_detail::floatFromHalf(halves[x * 4 + c]);
                worst = std::max(worst, std::abs(ours - values[c]) / std::max(values[c], 1.0 / 1024));
            }
            for (int c : {2, 1, 0, 3})
                bytes.push_back(std::uint8_t(std::lround(values[c] * 255)));
        }
    }
    EXPECT_LE(worst, 1.0 / 2000);  // half a unit in the last place, and the float product
    // frameAt reads half-float frames too, a colour being its value × 255.
    const Image fromHalf = reader->frameAt(t, 64, 48);
    ASSERT_TRUE(fromHalf.isValid());
    EXPECT_LE(maxDifference(bgraOf(fromHalf), Bgra{64, 48, bytes}), 1);
}

TEST(MovieFrames, RestartsOnlyWhereTheRulesSay) {
    // Each step: the time asked for, the frame shown (the last one no later than the time plus
    // 0.0001 s), and how many decoder starts there have been after it. A kept frame answers
    // without the decoder; otherwise the decoder reads on from its last frame unless the time
    // lies before it, past a key frame after it, or 2 s or more past it. The movie has a key
    // frame every 15; no two steps in a row go one way by less than a second, so the reader
    // never decodes ahead here.
    const double f = kNtscFrame;
    const struct {
        const char* why;
        double t;
        int frame, starts;
    } steps[] = {
        {"first request", 10 * f, 10, 1},
        {"inside the same frame", 10.4 * f, 10, 1},
        {"the next frame", 11 * f, 11, 1},
        {"1.9 s on, past key frames: from the last of them", 12 * f + 1.9, 68, 2},
        {"a jump back", 20 * f, 20, 3},
        {"on to the frame before the next key frame", 28.5 * f, 28, 3},
        {"2.0 s past the decoder's last frame", 29 * f + 2.0 + 1e-9, 88, 4},
        {"a step back past the kept frames, decoded from its key frame", 86.5 * f, 86, 5},
        {"the next frame, within the slack", 87 * f - 0.00005, 87, 5},
        {"the last frame, kept", 89.5 * f, 89, 5},
        {"back to a frame that restart kept", 80.5 * f, 80, 5},
    };
    auto reader = openFixture("h264");
    ASSERT_NE(reader, nullptr);
    for (const auto& step : steps) {
        const auto frame = reader->nativeFrameAt(step.t);
        ASSERT_NE(frame, nullptr) << step.why;
        EXPECT_NEAR(frame->time, step.frame * f, 1e-6) << step.why;
        EXPECT_EQ(starts(reader), step.starts) << step.why;
    }
}

TEST(MovieFrames, RequestsInsideOneFrameReturnTheCachedPicture) {
    auto reader = openFixture("h264");
    ASSERT_NE(reader, nullptr);
    const Image first = reader->frameAt(30 * kNtscFrame, 32, 24);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getWidth(), 32);
    for (double within : {0.2, 0.5, 0.9})
        EXPECT_EQ(reader->frameAt((30 + within) * kNtscFrame, 32, 24).getUniqueId(), first.getUniqueId());
    EXPECT_NE(reader->frameAt(31 * kNtscFrame, 32, 24).getUniqueId(), first.getUniqueId());
    const auto frame = reader->nativeFrameAt(31.5 * kNtscFrame);
    EXPECT_EQ(reader->nativeFrameAt(31.7 * kNtscFrame), frame);
    EXPECT_EQ(starts(reader), 1);

    // Pictures still held are never written again; ones let go may be, but stay correct.
    const Image held = reader->frameAt(40 * kNtscFrame, 64, 48);
    const Bgra heldPixels = bgraOf(held);
    for (int i = 41; i < 45; ++i)
        ASSERT_TRUE(reader->frameAt(i * kNtscFrame, 64, 48).isValid());
    EXPECT_EQ(maxDifference(bgraOf(held), heldPixels), 0);
    const Bgra theirs = ffmpegFrame(fixture("h264"), 45.5 * kNtscFrame);
    EXPECT_EQ(maxDifference(bgraOf(reader->frameAt(46 * kNtscFrame, 64, 48)), theirs), 0);
}

TEST(MovieFrames, TimesOutsideTheMovieGiveNothing) {
    auto reader = openFixture("h264");
    ASSERT_NE(reader, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double t : {-0.1, nan, reader->info.duration, reader->info.duration + 5}) {
        EXPECT_TRUE(reader->frameAt(t, 64, 48).isNull()) << t;
        EXPECT_TRUE(reader->thumbnailAt(t, 64, 48).isNull()) << t;
        EXPECT_EQ(reader->nativeFrameAt(t), nullptr) << t;
    }
    EXPECT_EQ(starts(reader), 0);
    // The last frame shows up to just below the end.
    const auto last = reader->nativeFrameAt(reader->info.duration - 1e-6);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->time, 89 * kNtscFrame, 1e-6);
}

TEST(MovieFrames, PicturesBeforeALateFirstFrameShowIt) {
    // The picture track begins 0.5 s into the movie; earlier times show its first frame.
    auto reader = openFixture("late");
    ASSERT_NE(reader, nullptr);
    const auto early = reader->nativeFrameAt(0.2);
    ASSERT_NE(early, nullptr);
    EXPECT_NEAR(early->time, 0.5, 1e-6);
    const auto later = reader->nativeFrameAt(0.75);
    ASSERT_NE(later, nullptr);
    EXPECT_NEAR(later->time, 0.7, 1e-6);
}

TEST(MovieFrames, PastTheLastFrameItShowsOn) {
    // The WebM's pictures end after 1 s but the movie runs 2 s: the decoder found the end after
    // the last frame, which therefore answers for every later time without another start.
    auto reader = openFixture("vp9");
    ASSERT_NE(reader, nullptr);
    ASSERT_GT(reader->info.duration, 1.9);
    const auto last = reader->nativeFrameAt(0.95);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(starts(reader), 1);
    for (double t : {1.5, 1.99}) {
        const auto after = reader->nativeFrameAt(t);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->time, last->time);
    }
    EXPECT_EQ(starts(reader), 1);
}

TEST(MovieFrames, ThumbnailsLieWithinHalfAFrameAndLeaveTheDecoderAlone) {
    auto reader = openFixture("rotated90");
    ASSERT_NE(reader, nullptr);
    const auto current = reader->nativeFrameAt(5 * kNtscFrame);
    for (int frame : {3, 40, 12, 88}) {
        SCOPED_TRACE(frame);
        const Image thumbnail = reader->thumbnailAt(frame * kNtscFrame, 24, 24);
        ASSERT_TRUE(thumbnail.isValid());
        EXPECT_EQ(thumbnail.getWidth(), 18);
        EXPECT_EQ(thumbnail.getHeight(), 24);
        EXPECT_TRUE(allOpaque(thumbnail));
        // At a frame's own time the thumbnail is that frame, through the same conversion.
        auto fresh = openFixture("rotated90");
        EXPECT_EQ(maxDifference(bgraOf(thumbnail), bgraOf(fresh->frameAt(frame * kNtscFrame, 24, 24))), 0);
        // Half-way through a frame it is this frame or the next.
        const Image between = reader->thumbnailAt((frame + 0.5) * kNtscFrame, 24, 24);
        const int thisOne = maxDifference(bgraOf(between), bgraOf(fresh->frameAt(frame * kNtscFrame, 24, 24)));
        const int nextOne = maxDifference(bgraOf(between), bgraOf(fresh->frameAt((frame + 1) * kNtscFrame, 24, 24)));
        EXPECT_TRUE(thisOne == 0 || nextOne == 0);
    }
    EXPECT_EQ(reader->nativeFrameAt(5 * kNtscFrame), current);
    EXPECT_EQ(starts(reader), 1);
}

// The largest and smallest colour value of a frame's buffer, as fractions of full scale.
std::pair<double, double> valueRange(const PixelBuffer& buffer) {
    double low = 1e9, high = -1e9;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = buffer.format() == PixelBuffer::rgha
                                     ? morvel::video_detail::floatFromHalf(
                                           reinterpret_cast<const std::uint16_t*>(buffer.row(y))[x * 4 + c])
                                     : buffer.row(y)[x * 4 + c] / 255.0;
                low = std::min(low, v);
                high = std::max(high, v);
            }
    return {low, high};
}

TEST(MovieFrames, TargetColourConvertsTagsAndRanges) {
    // The pixels of a transfer conversion are zscale's business; what it must deliver is the
    // colour asked for, in the layout asked for, with values where that colour puts them
    // (SDR white of 100 cd/m² is about half of PQ's range, HLG keeps it below full scale).
    using morvel::ColourTags;
    const struct {
        const char* fixture;
        VideoOutputOptions options;
        ColourTags tags;
        double lowest, highestBelow, highestAbove;
    } cases[] = {
        {"h264", {true, 2}, {9, 16, 9}, 0.0, 0.56, 0.45},         {"h264", {true, 1}, {9, 18, 9}, 0.0, 1.0, 0.4},
        {"h264", {false, 0}, {1, 1, 1}, 0.0, 1.0, 0.8},           {"hlg", {false, 0}, {1, 1, 1}, 0.0, 1.0, 0.5},
        {"hlg", {true, std::nullopt}, {9, 18, 9}, 0.0, 1.0, 0.5},  // the source's own colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fixture << " to " << c.options.targetColour.value_or(-1));
        auto reader = openFixture(c.fixture);
        ASSERT_NE(reader, nullptr);
        reader->setOutputOptions(c.options);
        const auto frame = reader->nativeFrameAt(0.1);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->halfFloat, c.options.halfFloat);
        const PixelBuffer& buffer = *frame->pixelBuffer();
        EXPECT_EQ(buffer.format(), c.options.halfFloat ? PixelBuffer::rgha : PixelBuffer::bgra);
        EXPECT_EQ(buffer.colour, c.tags);
        const auto [low, high] = valueRange(buffer);
        EXPECT_GE(low, c.lowest);
        EXPECT_LE(high, c.highestBelow);
        EXPECT_GE(high, c.highestAbove);
        EXPECT_TRUE(reader->frameAt(0.1, 32, 32).isValid());
    }
}

}  // namespace
