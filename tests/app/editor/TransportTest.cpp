// The playhead and the transport, driven through the timer tick against the engine's
// device-less clock (the clock is the test's), and once on the real message loop.
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "app/audio/MixSnapshot.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/audio/MixTestSupport.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel;
using namespace ardel::test::editor;

using Calls = std::vector<std::string>;

struct TransportTest : testing::Test {
    double now = 0.0;
    std::unique_ptr<Editor> e = headlessEditor([this] { return now; });

    void SetUp() override {
        e->sequence.fps = 25.0;
        e->sequence.video[0].clips = {clip(1, ClipKind::video, 0, 40), clip(2, ClipKind::video, 40, 60)};
        e->sequence.audio[0].clips = {clip(3, ClipKind::audio, 10, 70)};
        e->rebuildMix();
    }
    // The engine's clock moves on and both ticks run, the engine's first.
    void advance(double seconds) {
        now += seconds;
        e->engine.timerCallback();
        e->timerCallback();
    }
    double at(std::int64_t frame) const { return double(frame) / e->sequence.fps; }
};

TEST_F(TransportTest, TogglePlayStartsWhereItShould) {
    struct Case {
        bool loop;
        std::int64_t in, out, playhead, start;
    };
    const Case cases[] = {
        {false, -1, -1, 99, 0},   {false, -1, -1, 40, 40}, {false, -1, -1, 150, 0}, {true, 50, 100, 99, 50},
        {true, 50, 100, 120, 50}, {true, 50, 100, 10, 50}, {true, 50, 100, 60, 60}, {true, -1, -1, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loop << " " << c.playhead);
        e->sequence.in = c.in;
        e->sequence.out = c.out;
        e->setLoopPlayback(c.loop);
        e->setPlayhead(c.playhead);
        Recorder heard(*e);
        e->togglePlay();
        EXPECT_TRUE(e->engine.isPlaying());
        EXPECT_EQ(e->playhead, c.start);
        EXPECT_DOUBLE_EQ(e->engine.position(), at(c.start));
        EXPECT_EQ(e->engine.speed(), 1.0);
        EXPECT_EQ(heard.take().back(), "playStateChanged");
        e->togglePlay();
        EXPECT_FALSE(e->engine.isPlaying());
        EXPECT_EQ(heard.take(), Calls{"playStateChanged"});
    }
}

TEST_F(TransportTest, TheTickFollowsTheEngine) {
    Recorder heard(*e);
    e->togglePlay();
    advance(0.02);  // half a frame
    EXPECT_EQ(e->getTimerInterval(), 4);
    EXPECT_EQ(heard.take(), (Calls{"playStateChanged", "playStateChanged"}));  // togglePlay, then the tick
    advance(0.98);
    EXPECT_EQ(e->playhead, 25);
    advance(0.0);  // no move, no notice
    EXPECT_EQ(heard.take(), Calls{"playheadMoved"});
    e->stopPlayback();
    e->engine.setPosition(at(30));
    advance(0.5);  // the first tick after stopping still lands on the engine's position, and is the last
    EXPECT_EQ(e->playhead, 30);
    EXPECT_FALSE(e->isTimerRunning());
    advance(0.5);
    EXPECT_EQ(e->playhead, 30);
    EXPECT_EQ(heard.take(), (Calls{"playStateChanged", "playheadMoved", "playStateChanged"}));

    // Playing to the sequence's end, the engine stops itself and the tick sees it.
    e->togglePlay();
    advance(0.5);
    advance(10.0);
    EXPECT_FALSE(e->engine.isPlaying());
    EXPECT_EQ(e->playhead, 100);
}

TEST_F(TransportTest, Shuttle) {
    const std::vector<std::pair<int, double>> presses = {{1, 1},   {1, 2},   {1, 4},   {1, 8}, {1, 8},
                                                         {-1, -1}, {-1, -2}, {-1, -4}, {2, 1}};
    e->setPlayhead(50);
    for (const auto& [direction, speed] : presses) {
        e->shuttle(direction);
        EXPECT_TRUE(e->engine.isPlaying());
        EXPECT_EQ(e->engine.speed(), speed) << direction;
    }
    e->shuttle(0);
    EXPECT_FALSE(e->engine.isPlaying());
    e->shuttle(-1);
    EXPECT_EQ(e->engine.speed(), -1.0);
    advance(1.0);
    EXPECT_EQ(e->playhead, 25);
}

TEST_F(TransportTest, TimedPlaybackStopsAndReturns) {
    struct Case {
        const char* what;
        std::int64_t in, out, playhead;
        double fps;
        std::int64_t start, stop;  // the frames it plays; -1: it does not play
        double tick;               // seconds between ticks
        std::int64_t landing;
    };
    const Case cases[] = {
        // In to Out without marks: the whole sequence; the engine stops itself at the end.
        {"in-out whole", -1, -1, 70, 25.0, 0, 100, 0.5, 99},
        {"in-out marks", 20, 50, 70, 25.0, 20, 50, 0.3, 49},
        // The tick comes late: one frame before the frame it saw.
        {"in-out late tick", 20, 50, 70, 25.0, 20, 50, 0.5, 56},
        {"in-out empty", 50, 50, 70, 25.0, -1, -1, 0.5, 70},
        {"around", -1, -1, 10, 25.0, 0, 60, 0.4, 10},
        {"around 29.97", -1, -1, 80, 29.97, 20, 100, 0.4, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e->sequence.fps = c.fps;
        e->sequence.in = c.in;
        e->sequence.out = c.out;
        e->rebuildMix();
        e->setPlayhead(c.playhead);
        if (std::string(c.what).starts_with("around"))
            e->playAround();
        else
            e->playInToOut();
        if (c.start < 0) {
            EXPECT_FALSE(e->engine.isPlaying());
            EXPECT_EQ(e->playhead, c.landing);
            continue;
        }
        EXPECT_TRUE(e->engine.isPlaying());
        EXPECT_EQ(e->playhead, c.start);
        EXPECT_EQ(e->playStopFrame, c.stop);
        for (int i = 0; i < 100 && e->engine.isPlaying(); ++i)
            advance(c.tick);
        advance(0.0);
        EXPECT_FALSE(e->engine.isPlaying());
        EXPECT_EQ(e->playhead, c.landing);
        EXPECT_EQ(e->playStopFrame, -1);
        EXPECT_NEAR(e->engine.position(), double(c.landing) / c.fps, 1e-9);
    }
    // A stop frame of 0 lands on 0.
    e->sequence.fps = 25.0;
    e->setPlayhead(0);
    e->togglePlay();
    e->playStopFrame = 0;
    advance(0.0);
    EXPECT_EQ(e->playhead, 0);
    EXPECT_FALSE(e->engine.isPlaying());
}

TEST_F(TransportTest, EditPoints) {
    e->setPlayhead(5);
    e->goToPreviousEdit();
    EXPECT_EQ(e->playhead, 0);
    const std::int64_t forward[] = {10, 40, 80, 100};
    for (const std::int64_t expected : forward) {
        e->goToNextEdit();
        EXPECT_EQ(e->playhead, expected);
    }
    e->shuttle(1);
    e->goToNextEdit();  // past the last point: nothing, playback goes on
    EXPECT_TRUE(e->engine.isPlaying());
    EXPECT_EQ(e->playhead, 100);
    e->goToPreviousEdit();
    EXPECT_FALSE(e->engine.isPlaying());
    EXPECT_EQ(e->playhead, 80);

    // Only targeted tracks count, unless all tracks are asked for.
    for (Track& t : e->sequence.video)
        t.targeted = false;
    e->setPlayhead(20);
    e->goToNextEdit();
    EXPECT_EQ(e->playhead, 80);
    e->setPlayhead(20);
    e->goToEdit(1, true);
    EXPECT_EQ(e->playhead, 40);
    e->goToEdit(-1, true);
    EXPECT_EQ(e->playhead, 10);
    e->step(-3);
    EXPECT_EQ(e->playhead, 7);
    e->step(-30);
    EXPECT_EQ(e->playhead, 0);
}

TEST_F(TransportTest, ThePlayheadAndScrubbing) {
    Recorder heard(*e);
    e->setPlayhead(-5);
    e->setPlayhead(0);
    EXPECT_EQ(e->playhead, 0);
    EXPECT_EQ(heard.take(), (Calls{"playheadMoved", "playheadMoved"}));
    e->setPlayhead(1000);  // no upper bound
    EXPECT_EQ(e->playhead, 1000);
    e->togglePlay();
    e->setPlayhead(30);  // playback goes on from there
    EXPECT_TRUE(e->engine.isPlaying());
    EXPECT_DOUBLE_EQ(e->engine.position(), at(30));
    e->stopPlayback();

    // A grain sounds only when the playhead moved and the engine stands still.
    test::mix::Media media;
    media.items[1] = test::mix::tone(48000 * 5);
    Sequence s = test::mix::sequence(1);
    s.audio[0].clips = {test::mix::audioClip(1, 1, 0, 100)};
    e->engine.setMix(buildMix(s, media.sources(), nullptr));
    const auto grainHeard = [&] {
        std::vector<float> l(4096), r(4096);
        float* out[] = {l.data(), r.data()};
        e->engine.audioDeviceIOCallback(nullptr, 0, out, 2, 4096);
        return std::any_of(l.begin(), l.end(), [](float x) { return x != 0.0f; });
    };
    EXPECT_FALSE(grainHeard());
    e->scrubTo(40);
    EXPECT_TRUE(grainHeard());
    EXPECT_FALSE(grainHeard());  // once
    e->scrubTo(40);
    EXPECT_FALSE(grainHeard());
    e->scrubAudio = false;
    e->scrubTo(41);
    EXPECT_FALSE(grainHeard());
    e->scrubAudio = true;
    e->engine.play(1.0);
    e->scrubTo(42);
    e->engine.stop();
    EXPECT_FALSE(grainHeard());
}

// The timers on the real message loop, with the engine on a Null device's thread: the
// editor writes the transport while the device thread reads it (ThreadSanitizer's case).
TEST(TransportLoop, PlaybackRunsOnTheMessageLoop) {
    goHeadless();
    morvel::nullaudio::reset();
    {
        Editor e;
        EXPECT_TRUE(e.engine.isDeviceOpen());
        e.sequence.video[0].clips = {clip(1, ClipKind::video, 0, 300)};
        e.rebuildMix();
        auto& loop = morvel::MessageLoop::getInstance();
        e.togglePlay();
        const auto until = std::chrono::steady_clock::now() + ardel::test::kPatience;
        while (e.playhead < 3 && std::chrono::steady_clock::now() < until) {
            loop.runFor(20);
            e.setLoopPlayback(!e.loopPlayback);
        }
        EXPECT_GE(e.playhead, 3);
        EXPECT_EQ(e.getTimerInterval(), 4);
        e.stopPlayback();
        // Once the device has finished a block after the stop, nothing is left to follow.
        const auto rest = std::chrono::steady_clock::now() + ardel::test::kPatience;
        while (e.isTimerRunning() && std::chrono::steady_clock::now() < rest)
            loop.runFor(20);
        EXPECT_FALSE(e.isTimerRunning());
    }
    morvel::nullaudio::setDevices({}, "", "");
}

}  // namespace
