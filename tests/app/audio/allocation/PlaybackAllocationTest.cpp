// The device callback allocates nothing: playing, looping across a buffer, a mono device,
// meters, a seek and scrub grains.
#include <gtest/gtest.h>

#include "app/audio/PlaybackEngine.h"
#include "tests/app/audio/MixTestSupport.h"
#include "tests/support/FailingAllocator.h"

namespace {

using namespace ardel;
using namespace ardel::test::mix;

TEST(PlaybackAllocation, NoneOnTheCallbackPath) {
    Media media;
    media.items[1] = tone(48000 * 8);
    Sequence s = sequence(3);
    for (std::size_t t = 0; t < s.audio.size(); ++t) {
        Clip c = audioClip(int(t) + 1, 1, 0, 150);
        c.tin = {TransitionType::constantPower, 10};
        c.effects = {effect(EffectType::volume, {-3, -20})};
        s.audio[t].clips.push_back(c);
    }
    PlaybackEngine engine([] { return 0.0; });
    // Without a device, playing follows the wall clock on the engine's timer, whose ticks are
    // posted from the timer thread and would be counted with ours.
    const auto play = [&engine](double speed) {
        engine.play(speed);
        engine.stopTimer();
    };
    engine.stopTimer();
    engine.setMix(buildMix(s, media.sources(), nullptr));
    std::vector<float> l(8192), r(8192);
    float* stereo[] = {l.data(), r.data()};
    float* mono[] = {l.data()};
    play(1.0);
    engine.audioDeviceIOCallback(nullptr, 0, stereo, 2, 512);  // the chains take their buffers

    const std::size_t before = ardel::test::alloc::allocationCount();
    for (int b = 0; b < 20; ++b)
        engine.audioDeviceIOCallback(nullptr, 0, stereo, 2, 512);
    engine.setLoop(1.0, 1.2);
    for (int b = 0; b < 20; ++b)
        engine.audioDeviceIOCallback(nullptr, 0, stereo, 2, 1000);
    engine.setLoop(0, 0);
    engine.setPosition(3.0);
    engine.audioDeviceIOCallback(nullptr, 0, mono, 1, 8192);
    play(-1.0);
    engine.audioDeviceIOCallback(nullptr, 0, stereo, 2, 2048);
    engine.stop();
    engine.scrub(2.0, 0.05);
    for (int b = 0; b < 6; ++b)
        engine.audioDeviceIOCallback(nullptr, 0, stereo, 2, 512);
    EXPECT_EQ(ardel::test::alloc::allocationCount(), before);
    EXPECT_GT(engine.masterPeak(0), 0.0f);
}

}  // namespace
