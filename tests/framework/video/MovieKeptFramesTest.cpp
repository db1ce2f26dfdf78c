// The movie reader's kept frames and its decoding ahead: walked forward and backwards at the
// steps of shuttle play and of a ruler drag, across key frames, it gives ffmpeg's own frame for
// every time, and backwards it starts its decoder at most once a group of pictures; pictures made
// ahead are those of the request's own conversion; the kept
// frames link only frames that came out of the decoder one after the other, and stay within
// their budget, dropping what lies behind the playing direction first.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "framework/video/VideoReader.h"
#include "framework/video/linux/internal/KeptFrames.h"
#include "framework/video/linux/internal/LinuxVideoReader.h"
#include "tests/framework/video/VideoTestUtil.h"

namespace {

using namespace ardel::test::video;
using morvel::ffmpeg::FramePtr;
using morvel::video_detail::KeptFrames;
using morvel::video_detail::LinuxVideoReader;

// "gop": 25 fps, 100 frames, a key frame every 25, two B-frames between references.
constexpr int kFps = 25, kFrames = 100, kGop = 25;

// Polls a state the reader's own thread brings about, with a long deadline.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(MovieKeptFrames, EveryTimeShowsFfmpegsFrameForwardAndBackAcrossKeyFrames) {
    const std::vector<Bgra> theirs = ffmpegFrames(fixture("gop"));
    ASSERT_EQ(theirs.size(), std::size_t(kFrames));
    // The frames from `from` on, `step` at a time.
    const auto walk = [](int from, int step) {
        std::vector<int> frames;
        for (int k = from; k >= 0 && k < kFrames; k += step)
            frames.push_back(k);
        return frames;
    };
    std::vector<int> drag;  // a ruler drag: one to five frames a step, forward, then back
    for (int k = 3, i = 0; k < 90; k += 1 + i++ % 5)
        drag.push_back(k);
    for (int k = 90, i = 0; k > 0; k -= 1 + (i++ * 3) % 5)
        drag.push_back(k);
    // The frames asked for, in order; how many decoder starts for them they may take (at most one
    // a group of pictures), and how many frames all threads may decode: each group once a way,
    // give or take the frames where two meet (decoding every backward frame from its key frame
    // would take some 1,400).
    const struct {
        const char* why;
        std::vector<int> frames;
        int starts;
        int decoded;  // at most, by every thread
    } cases[] = {
        {"forward", walk(0, 1), 1, kFrames + kGop},
        {"twice as fast", walk(0, 2), 1, kFrames + kGop},
        {"four times as fast", walk(1, 4), 1, kFrames + kGop},
        {"backwards", walk(kFrames - 1, -1), kFrames / kGop, kFrames * 3 / 2},
        {"backwards twice as fast", walk(kFrames - 2, -2), kFrames / kGop, kFrames * 3 / 2},
        {"a ruler drag", drag, 1 + kFrames / kGop, kFrames * 5 / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto reader = openFixture("gop");
        ASSERT_NE(reader, nullptr);
        for (const int k : c.frames) {
            SCOPED_TRACE(::testing::Message() << "frame " << k);
            const morvel::Image ours = reader->frameAt((k + 0.5) / kFps, 10000, 10000);
            ASSERT_TRUE(ours.isValid());
            const int difference = maxDifference(bgraOf(ours), theirs[std::size_t(k)]);
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, 2);
        }
        const auto& movie = dynamic_cast<const LinuxVideoReader&>(*reader);
        EXPECT_LE(movie.decoderStarts(), c.starts);
        EXPECT_LE(movie.framesDecoded(), c.decoded);
    }
}

TEST(MovieKeptFrames, PicturesMadeAheadAreThoseOfTheRequestsOwnConversion) {
    // Played at one and two frames a step, either way, the pictures at a smaller size come from
    // the decoding-ahead thread (waited for, once playing); each must be the picture a reader
    // asked for that time alone gives.
    const struct {
        const char* why;
        int from, step;
    } cases[] = {{"forward", 0, 1}, {"forward, every other frame", 1, 2}, {"backwards", kFrames - 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto reader = openFixture("gop");
        ASSERT_NE(reader, nullptr);
        const auto& movie = dynamic_cast<const LinuxVideoReader&>(*reader);
        for (int k = c.from, asked = 0; k >= 0 && k < kFrames; k += c.step, ++asked) {
            SCOPED_TRACE(::testing::Message() << "frame " << k);
            const double t = (k + 0.5) / kFps;
            if (asked >= 3) {
                ASSERT_TRUE(waitFor([&] { return movie.pictureMadeAhead(t, 32, 24); }));
            }
            const morvel::Image ours = reader->frameAt(t, 32, 24);
            auto alone = openFixture("gop");
            const morvel::Image single = alone->frameAt(t, 32, 24);
            ASSERT_TRUE(ours.isValid());
            ASSERT_TRUE(single.isValid());
            EXPECT_EQ(maxDifference(bgraOf(ours), bgraOf(single)), 0);
        }
    }
}

// A frame of 64 × 48 YUV 4:2:0 for the store.
FramePtr frame() {
    FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 64;
    f->height = 48;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    return f;
}

TEST(MovieKeptFrames, FramesAnswerOnlyUpToTheirKnownSuccessor) {
    KeptFrames kept;
    const double slack = 0.0001;
    // A run 1, 2, 3 out of one decoder start, then 5 alone: 3's successor is not known.
    KeptFrames::Held previous;
    for (double t : {1.0, 2.0, 3.0})
        previous = kept.add(frame(), t, previous, false);
    const KeptFrames::Held alone = kept.add(frame(), 5.0, nullptr, false);
    const struct {
        double t;
        double shown;  // -1: none
    } cases[] = {
        {0.5, -1}, {1.0, 1.0}, {1.99995, 2.0}, {2.5, 2.0}, {3.0, -1}, {4.0, -1}, {5.5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const KeptFrames::Held found = kept.find(c.t, slack);
        EXPECT_EQ(found != nullptr ? found->time : -1.0, c.shown);
    }
    // The decoder goes on from 3 to 5: the runs join. The first frame answers for earlier times,
    // the last for later ones.
    EXPECT_EQ(kept.add(frame(), 5.0, previous, false), alone);
    EXPECT_EQ(kept.find(4.0, slack)->time, 3.0);
    EXPECT_EQ(kept.runStart(4.0, slack)->time, 1.0);
    EXPECT_EQ(kept.runEnd(1.5, slack)->time, 5.0);
    kept.add(frame(), 1.0, nullptr, true);
    kept.markLast(alone);
    EXPECT_EQ(kept.find(0.5, slack)->time, 1.0);
    EXPECT_EQ(kept.find(99.0, slack)->time, 5.0);
    EXPECT_EQ(kept.count(), 4u);
}

TEST(MovieKeptFrames, TheBudgetDropsWhatLiesBehindFirstThenTheFarthest) {
    const std::size_t one = KeptFrames().add(frame(), 0, nullptr, false)->bytes;
    const struct {
        const char* why;
        int direction;
        std::vector<double> left;  // kept of frames at 0.1 .. 0.9 s, decoded one by one, for a request at 0.5 s
    } cases[] = {
        {"forward", 1, {0.5, 0.6, 0.7, 0.8}},
        {"backwards", -1, {0.2, 0.3, 0.4, 0.5}},
        {"no direction", 0, {0.4, 0.5, 0.6, 0.7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        KeptFrames kept(4 * one);
        KeptFrames::Held previous;
        for (int k = 1; k <= 9; ++k) {
            previous = kept.add(frame(), k / 10.0, previous, false);
            kept.trim(0.5, c.direction);
        }
        EXPECT_LE(kept.bytes(), 4 * one);
        EXPECT_EQ(kept.times(), c.left);
    }
    // More than half a second behind the last request goes whatever the budget; without a
    // direction, more than half a second either way.
    KeptFrames kept;
    for (double t : {0.0, 1.9, 2.2, 2.9, 4.0})
        kept.add(frame(), t, nullptr, false);
    kept.trim(2.5, 1);
    EXPECT_EQ(kept.times(), (std::vector<double>{2.2, 2.9, 4.0}));
    kept.trim(2.5, 0);
    EXPECT_EQ(kept.times(), (std::vector<double>{2.2, 2.9}));
}

}  // namespace
